#pragma once
// platform::Accelerometer — the device's shared accelerometer. While it has a
// delegate, a sample of the current reading arrives every update interval on
// the main run loop (on a virtual clock, as app time passes); without one the
// sensor is off and no timer runs. The delegate is observed, not owned: once
// it is gone the sensor switches off at its next sample.
//
// The update interval is in seconds; values below the hardware's fastest rate
// (100 Hz) or not finite are taken as that rate. Changing it while samples
// arrive restarts the period from now.
//
// The simulated hardware (device profile, automation API) sets the reading,
// in g along the device's axes; a device lying flat face up reads (0, 0, -1).
// Main thread only.

#include "platform/foundation/Clock.h"

#include <memory>

namespace platform {

class Accelerometer;
class Timer;

struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    // Uptime of the sample, in seconds.
    double timestamp = 0;
};

class AccelerometerDelegate {
public:
    virtual ~AccelerometerDelegate() = default;
    virtual void accelerometer_didAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) = 0;
};

class Accelerometer {
public:
    static constexpr double FastestInterval = 0.01;
    static constexpr double DefaultInterval = 0.1;

    struct Reading {
        double x = 0;
        double y = 0;
        double z = -1;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    static Accelerometer& sharedAccelerometer();

    double updateInterval() const { return updateInterval_; }
    void setUpdateInterval(double seconds);

    std::shared_ptr<AccelerometerDelegate> delegate() const { return delegate_.lock(); }
    // An empty pointer switches the sensor off.
    void setDelegate(const std::shared_ptr<AccelerometerDelegate>& delegate);
    // True while samples are being delivered.
    bool isRunning() const;

    // The simulated hardware: what the next samples read.
    void setReading(Reading reading) { reading_ = reading; }
    const Reading& reading() const { return reading_; }
    // No delegate, the default interval, the sensor off.
    void reset();

private:
    Accelerometer() = default;
    void restart();
    void stop();
    void sample();

    double updateInterval_ = DefaultInterval;
    std::weak_ptr<AccelerometerDelegate> delegate_;
    Reading reading_;
    std::shared_ptr<Timer> timer_;
};

} // namespace platform
