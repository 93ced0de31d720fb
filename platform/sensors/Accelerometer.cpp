/*
 * Runs one repeating main-run-loop timer per update interval, and at each tick passes the stored
 * reading, stamped with the clock's uptime, to a weakly held delegate. The timer exists only while
 * the sensor runs, and restart always stops the old timer first, so two never run at once.
 */
#include "platform/sensors/Accelerometer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <cmath>

namespace platform {

Accelerometer& Accelerometer::sharedAccelerometer() {
    static Accelerometer accelerometer;
    return accelerometer;
}

void Accelerometer::setUpdateInterval(double seconds) {
    // A value that is not finite, or is at most 0.01 s, becomes 0.01: both 0.005 and NaN give
    // 0.01.
    updateInterval_ = std::isfinite(seconds) && seconds > FastestInterval ? seconds : FastestInterval;
    if (isRunning())
        restart();
}

void Accelerometer::setDelegate(const std::shared_ptr<AccelerometerDelegate>& delegate) {
    delegate_ = delegate;
    // A new delegate while samples arrive keeps the timer's phase; only an idle sensor is started.
    if (!delegate)
        stop();
    else if (!isRunning())
        restart();
}

bool Accelerometer::isRunning() const { return timer_ && timer_->isValid(); }

void Accelerometer::reset() {
    stop();
    delegate_.reset();
    updateInterval_ = DefaultInterval;
    reading_ = {};
}

void Accelerometer::restart() {
    stop();
    timer_ = RunLoop::main()->startRepeating(platform::seconds(updateInterval_), [this] { sample(); });
}

void Accelerometer::stop() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void Accelerometer::sample() {
    auto delegate = delegate_.lock();
    if (!delegate) {
        stop();
        return;
    }
    Acceleration acceleration {reading_.x, reading_.y, reading_.z, toSeconds(RunLoop::main()->clock().uptime())};
    delegate->accelerometer_didAccelerate(*this, acceleration);
}

} // namespace platform
