#pragma once
// TRLAccelerometer — answers the page's polls for the current acceleration
// in m/s² (the platform's g times -9.81) with the time of the sample, and
// switches the sensor off by itself once `timeout` milliseconds (30000 at
// first) pass between a sample and the last poll. The first poll starts the
// sensor (update interval 0.1 s) and answers the values stored before, zeros
// at first. Destruction switches the sensor off when this plugin drives it.
// Actions "getAcceleration:withDict:", "getTimeout:withDict:" and
// "setTimeout:withDict:"; a missing callback identifier gets no answer.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/sensors/Accelerometer.h"
#include "trellis/TRLPlugin.h"

class TRLAccelerometer final : public TRLPlugin, public platform::AccelerometerDelegate {
public:
    static constexpr double DefaultTimeout = 30000;
    static constexpr double UpdateInterval = 0.1;
    static constexpr double StandardGravity = 9.81;

    ~TRLAccelerometer() override;
    // Name "TRLAccelerometer".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void getAcceleration(platform::Array& arguments, platform::Dictionary& options);
    void getTimeout(platform::Array& arguments, platform::Dictionary& options);
    void setTimeout(platform::Array& arguments, platform::Dictionary& options);

    void start();
    void stop();
    bool isRunning() const { return running_; }
    void accelerometer_didAccelerate(
        platform::Accelerometer& accelerometer, const platform::Acceleration& acceleration) override;

private:
    platform::Dictionary accelerationMessage() const;

    double x_ = 0;
    double y_ = 0;
    double z_ = 0;
    double timestamp_ = 0;
    double lastAccessTime_ = 0;
    double timeout_ = DefaultTimeout;
    bool running_ = false;
};
