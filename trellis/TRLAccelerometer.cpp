/*
 * Plugin serving the page's acceleration polls from the shared device accelerometer, which has a
 * single delegate. start makes this plugin that delegate. Each sample is stored and time-stamped,
 * and the sensor is switched off when a sample arrives more than timeout_ milliseconds after the
 * last poll. A poll starts the sensor if needed and answers the stored values converted to m/s².
 */
#include "trellis/TRLAccelerometer.h"

#include "platform/foundation/RunLoop.h"
#include "trellis/TRLPluginResult.h"

#include <cmath>

namespace {

// Read from the main run loop's clock, so a virtual clock governs both timestamps and the timeout.
double nowInMilliseconds() { return platform::millisecondsSince1970(platform::RunLoop::main()->clock()); }

// Without a leading text argument there is no callback identifier, and the actions answer nothing.
std::optional<std::string> callbackIdIn(const platform::Array& arguments) {
    if (arguments.empty() || !arguments[0].isText())
        return std::nullopt;
    return *arguments[0].text();
}

} // namespace

TRLAccelerometer::~TRLAccelerometer() {
    // Our own weak pointer has expired by now: an empty delegate is this plugin.
    auto& accelerometer = platform::Accelerometer::sharedAccelerometer();
    // When no delegate is set at all, clearing it again changes nothing.
    if (running_ && !accelerometer.delegate())
        accelerometer.setDelegate(nullptr);
}

void TRLAccelerometer::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLAccelerometer>("TRLAccelerometer");
}

const TRLPlugin::ActionTable& TRLAccelerometer::actionTable() {
    // Built once, from the base plugin's actions plus these three selectors.
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("getAcceleration:withDict:", &TRLAccelerometer::getAcceleration);
        actions.add("getTimeout:withDict:", &TRLAccelerometer::getTimeout);
        actions.add("setTimeout:withDict:", &TRLAccelerometer::setTimeout);
        return actions;
    }();
    return table;
}

void TRLAccelerometer::start() {
    auto& accelerometer = platform::Accelerometer::sharedAccelerometer();
    // The update interval is reapplied on every start, but the delegate is taken only once.
    accelerometer.setUpdateInterval(UpdateInterval);
    if (running_)
        return;
    // shared_from_this requires that this plugin be owned by a shared_ptr.
    accelerometer.setDelegate(std::dynamic_pointer_cast<TRLAccelerometer>(shared_from_this()));
    running_ = true;
}

void TRLAccelerometer::stop() {
    auto& accelerometer = platform::Accelerometer::sharedAccelerometer();
    // Another plugin instance may drive the sensor now; leave it alone.
    if (accelerometer.delegate().get() == this)
        accelerometer.setDelegate(nullptr);
    running_ = false;
}

void TRLAccelerometer::accelerometer_didAccelerate(
    platform::Accelerometer&, const platform::Acceleration& acceleration) {
    // A sample arriving after stop is ignored.
    if (!running_)
        return;
    x_ = acceleration.x;
    y_ = acceleration.y;
    z_ = acceleration.z;
    timestamp_ = nowInMilliseconds();
    // For example, with the timeout at 30000, a last poll at 1000 ms and a sample at 31001 ms, the
    // gap is 30001 and the sensor stops; the next poll starts it again.
    if (timestamp_ - lastAccessTime_ > timeout_)
        stop();
}

platform::Dictionary TRLAccelerometer::accelerationMessage() const {
    // Converts from g and flips the sign: x = 0.5 gives -4.905.
    return platform::Dictionary {
        {"x", x_ * -StandardGravity},
        {"y", y_ * -StandardGravity},
        {"z", z_ * -StandardGravity},
        {"timestamp", timestamp_},
    };
}

void TRLAccelerometer::getAcceleration(platform::Array& arguments, platform::Dictionary&) {
    // A poll that starts the sensor answers the values stored earlier (zeros at first), since the
    // new sample comes later.
    if (!running_)
        start();
    lastAccessTime_ = nowInMilliseconds();
    if (auto callbackId = callbackIdIn(arguments))
        success_callbackId(
            *TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok, accelerationMessage()),
            *callbackId);
}

void TRLAccelerometer::getTimeout(platform::Array& arguments, platform::Dictionary&) {
    if (auto callbackId = callbackIdIn(arguments))
        success_callbackId(
            *TRLPluginResult::resultWithStatus_messageAsDouble(TRLResultStatus::Ok, timeout_), *callbackId);
}

void TRLAccelerometer::setTimeout(platform::Array& arguments, platform::Dictionary&) {
    // A missing, non-numeric or non-finite value leaves the timeout unchanged, yet the caller is
    // still answered OK.
    if (arguments.size() > 1 && (arguments[1].isInteger() || arguments[1].isDouble())) {
        double timeout = *arguments[1].number();
        if (std::isfinite(timeout))
            timeout_ = static_cast<float>(timeout);
    }
    if (auto callbackId = callbackIdIn(arguments))
        success_callbackId(*TRLPluginResult::resultWithStatus(TRLResultStatus::Ok), *callbackId);
}
