/*
 * Holds the single device's identity, its orientation and a count of requests for orientation
 * notifications. setOrientation tells the application first, then posts
 * OrientationDidChangeNotification while the count is above zero. The first begin also posts one
 * on a later turn of the main loop. Features newer than the device's system version answer none
 * instead of a value.
 */
#include "platform/ui/Device.h"

#include "platform/core/NumericCompare.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

void postOrientationNotification() {
    NotificationCenter::defaultCenter().post(std::string(Device::OrientationDidChangeNotification));
}

} // namespace

Device& Device::currentDevice() {
    static Device device;
    return device;
}

bool Device::systemIsAtLeast(std::string_view version) const {
    // True when the system version equals or is above version.
    return compareNumerically(identity_.systemVersion, version) != std::strong_ordering::less;
}

std::optional<UserInterfaceIdiom> Device::userInterfaceIdiom() const {
    // Systems older than 3.2 give none rather than a default idiom.
    if (!systemIsAtLeast("3.2"))
        return std::nullopt;
    return identity_.idiom;
}

std::optional<bool> Device::isMultitaskingSupported() const {
    if (!systemIsAtLeast("4.0"))
        return std::nullopt;
    return identity_.multitaskingSupported;
}

void Device::beginGeneratingDeviceOrientationNotifications() {
    // Nested begins only add to the count; just the first one schedules the initial post.
    if (generatingNotifications_++ > 0)
        return;
    RunLoop::main()->dispatch([] {
        // Checked again when it runs, so an end before that turn cancels the initial post.
        if (Device::currentDevice().isGeneratingDeviceOrientationNotifications())
            postOrientationNotification();
    });
}

void Device::endGeneratingDeviceOrientationNotifications() {
    // Extra ends stop at zero.
    if (generatingNotifications_ > 0)
        --generatingNotifications_;
}

void Device::setOrientation(DeviceOrientation orientation) {
    // Setting the same orientation does nothing: the application is not told and nothing is
    // posted.
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    // The application is told before observers get the notification.
    Application::sharedApplication().deviceOrientationChanged();
    if (isGeneratingDeviceOrientationNotifications())
        postOrientationNotification();
}

void Device::reset() {
    orientation_ = DeviceOrientation::Portrait;
    // Clears every outstanding begin; a pending initial post then finds the count at zero and
    // posts nothing.
    generatingNotifications_ = 0;
}

} // namespace platform
