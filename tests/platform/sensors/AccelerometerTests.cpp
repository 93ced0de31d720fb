/*
 * Drives the shared accelerometer on a virtual main loop. A reading set by the test reaches the
 * delegate once per update interval, delivery stops when the delegate is cleared or released, and
 * intervals below the fastest rate are raised to it. The shared instance is reset before and after
 * each test, so settings do not leak between tests.
 */
#include "platform/sensors/Accelerometer.h"

#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <limits>

#include <vector>

namespace {

using platform::Acceleration;
using platform::Accelerometer;

class Recorder : public platform::AccelerometerDelegate {
public:
    void accelerometer_didAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) override {
        samples.push_back(acceleration);
        // The delegate is cleared from inside its own callback. A stopAfter of 0 never matches,
        // because the size is at least 1 after the push.
        if (samples.size() == stopAfter)
            accelerometer.setDelegate(nullptr);
    }
    std::vector<Acceleration> samples;
    std::size_t stopAfter = 0;
};

class AccelerometerTest : public ::testing::Test {
protected:
    AccelerometerTest() { accelerometer.reset(); }
    ~AccelerometerTest() override { accelerometer.reset(); }

    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop main;
    Accelerometer& accelerometer = Accelerometer::sharedAccelerometer();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(AccelerometerTest, delivers_the_reading_every_interval_while_it_has_a_delegate) {
    accelerometer.setUpdateInterval(0.5);
    accelerometer.setReading({0.25, -0.5, -1});
    accelerometer.setDelegate(recorder);
    // With a 0.5 s interval, 1.2 s of virtual time holds ticks at 0.5 and 1.0, giving two samples
    // with those timestamps.
    main.loop->runFor(platform::seconds(1.2));
    ASSERT_EQ(recorder->samples.size(), 2U);
    EXPECT_DOUBLE_EQ(recorder->samples[0].timestamp, 0.5);
    EXPECT_DOUBLE_EQ(recorder->samples[1].timestamp, 1.0);
    EXPECT_DOUBLE_EQ(recorder->samples[1].x, 0.25);
    EXPECT_DOUBLE_EQ(recorder->samples[1].y, -0.5);
    EXPECT_DOUBLE_EQ(recorder->samples[1].z, -1);
}

TEST_F(AccelerometerTest, stops_without_a_delegate) {
    recorder->stopAfter = 3;
    accelerometer.setDelegate(recorder);
    // Only three samples arrive however long the loop runs, because the recorder clears the
    // delegate after the third and the accelerometer then stops.
    main.loop->runFor(platform::seconds(5));
    EXPECT_EQ(recorder->samples.size(), 3U);
    EXPECT_FALSE(accelerometer.isRunning());

    auto gone = std::make_shared<Recorder>();
    accelerometer.setDelegate(gone);
    // Once released, the delegate must not keep the accelerometer running.
    gone.reset();
    main.loop->runFor(platform::seconds(1));
    EXPECT_FALSE(accelerometer.isRunning());
}

TEST_F(AccelerometerTest, takes_the_fastest_rate_for_intervals_below_it) {
    // Zero, negative, below-fastest and NaN are all raised to FastestInterval; NaN needs its own
    // case because every comparison with it is false.
    for (double interval : {0.0, -1.0, 0.001, std::numeric_limits<double>::quiet_NaN()}) {
        accelerometer.setUpdateInterval(interval);
        EXPECT_DOUBLE_EQ(accelerometer.updateInterval(), Accelerometer::FastestInterval) << interval;
    }
}

} // namespace
