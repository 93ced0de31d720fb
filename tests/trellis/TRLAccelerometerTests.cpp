/*
 * Tests the accelerometer plugin through the shipped bridge page. The shared accelerometer is
 * reset around each test, and the virtual loop's clock stands in for time. poll asks for a reading
 * and pushes each answer into results. advance runs the loop so that the sensor's samples and the
 * plugin's timeout happen on virtual time.
 */
#include "platform/sensors/Accelerometer.h"
#include "tests/trellis/BridgeFixture.h"

#include <gtest/gtest.h>

namespace {

using platform::Accelerometer;

class AccelerometerPluginTest : public tw::test::BridgeTest {
protected:
    AccelerometerPluginTest() {
        // The accelerometer is one shared object, so it is reset before and after each test, the
        // second time once the plugin is gone.
        accelerometer.reset();
        // Replaces the base fixture's map, so "Accelerometer" names the plugin.
        host->setPluginsMap(
            TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"Accelerometer", "TRLAccelerometer"}}));
        loadBridgePage();
        evaluate("function poll() { trellis.exec('Accelerometer', 'getAcceleration', [], {},"
                 " function (a) { results.push(a); }); }");
    }
    ~AccelerometerPluginTest() override {
        host->dropPlugins();
        accelerometer.reset();
    }

    void advance(double seconds) { mainLoop.loop->runFor(platform::seconds(seconds)); }
    double pageNumber(const std::string& expression) { return std::stod(evaluate("String(" + expression + ")")); }
    // Milliseconds from the virtual clock, which the answer's timestamp is compared with.
    double nowInMilliseconds() { return platform::millisecondsSince1970(*mainLoop.clock); }

    Accelerometer& accelerometer = Accelerometer::sharedAccelerometer();
};

TEST_F(AccelerometerPluginTest, the_first_poll_answers_zeros_and_starts_the_sensor_later_polls_answer_m_per_s2) {
    accelerometer.setReading({0.5, 0, -1});
    evaluate("poll()");
    runDueWork();
    // The sensor has no sample yet, so the first answer is all zeros, timestamp included.
    EXPECT_EQ(
        evaluate("JSON.stringify([results[0].x, results[0].y, results[0].z, results[0].timestamp])"), "[0,0,0,0]");
    EXPECT_TRUE(accelerometer.isRunning());
    EXPECT_DOUBLE_EQ(accelerometer.updateInterval(), 0.1);

    advance(0.1);
    double sampled = nowInMilliseconds();
    evaluate("poll()");
    runDueWork();
    // Readings are scaled by -9.81: x 0.5 gives -4.905 and z -1 gives 9.81.
    EXPECT_DOUBLE_EQ(pageNumber("results[1].x"), -4.905);
    EXPECT_DOUBLE_EQ(pageNumber("results[1].y"), 0);
    EXPECT_DOUBLE_EQ(pageNumber("results[1].z"), 9.81);
    EXPECT_DOUBLE_EQ(pageNumber("results[1].timestamp"), sampled);
}

TEST_F(AccelerometerPluginTest, the_sensor_stops_at_the_first_sample_past_the_timeout_after_the_last_poll) {
    evaluate("trellis.exec('Accelerometer', 'getTimeout', [], {}, function (t) { results.push(t); });"
             "trellis.exec('Accelerometer', 'setTimeout', [1000], {}, function (m) { results.push(m); });"
             "trellis.exec('Accelerometer', 'getTimeout', [], {}, function (t) { results.push(t); });");
    runDueWork();
    // The default timeout is 30000; setTimeout answers "OK", and getTimeout then gives the new
    // 1000.
    EXPECT_EQ(evaluate("JSON.stringify(results)"), R"([30000,"OK",1000])");

    evaluate("poll()");
    advance(0.95);
    EXPECT_TRUE(accelerometer.isRunning());
    // With samples every 0.1 s the sensor is still on at 0.95 s and off by 1.15 s, the first
    // sample past 1000 ms after the poll.
    advance(0.2);
    EXPECT_FALSE(accelerometer.isRunning());
    // A new poll starts it again.
    evaluate("poll()");
    // The poll's drain runs inside evaluate, so the sensor is on again without running the loop.
    EXPECT_TRUE(accelerometer.isRunning());
}

TEST_F(AccelerometerPluginTest, hostile_arguments_change_nothing_and_a_poll_without_callback_is_not_answered) {
    evaluate("trellis.exec('Accelerometer', 'setTimeout', [null], {});"
             "trellis.exec('Accelerometer', 'setTimeout', ['soon'], {});"
             "trellis.exec('Accelerometer', 'setTimeout', [], {});"
             "trellis.send('Accelerometer', 'getTimeout', []);"
             "trellis.send('Accelerometer', 'getAcceleration', [null]);"
             "trellis.exec('Accelerometer', 'getTimeout', [], {}, function (t) { results.push(t); });");
    runDueWork();
    // Null, text and missing timeouts leave it at 30000.
    EXPECT_EQ(evaluate("JSON.stringify(results)"), "[30000]");
    // The send without a callback still started the sensor, though nothing was pushed to results.
    EXPECT_TRUE(accelerometer.isRunning());
}

} // namespace
