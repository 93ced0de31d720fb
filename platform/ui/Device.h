#pragma once
// platform::Device — what the app can learn about the device: model, system
// name and version, user-visible name, interface idiom, multitasking support,
// its unique identifier and the physical orientation, with the orientation
// notification.
//
// Main thread only. The simulated device profile sets every value; the
// automation API turns the device (setOrientation). A change of orientation
// first lets the interface follow (Application), then posts
// OrientationDidChangeNotification while notifications are being generated.
// Starting to generate them posts one notification on a later turn of the
// main loop, as the hardware reports its first reading.
//
// Operations that the system's version predates answer none: the interface
// idiom before "3.2", multitasking support before "4.0".

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Orientation.h"

namespace platform {

enum class UserInterfaceIdiom : int { Phone = 0, Pad = 1 };

class Device {
public:
    static constexpr std::string_view OrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

    struct Identity {
        std::string model = "iPhone";
        std::string systemName = "iPhone OS";
        std::string systemVersion = "5.1";
        std::string name = "Tamberwhisk Phone";
        UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
        bool multitaskingSupported = true;
        // The simulated device's own; the host machine's is never used.
        std::string uniqueIdentifier = "7a3f9c21e4b84d0c9f1e2d3c4b5a69788f7e6d5c";
    };

    static Device& currentDevice();

    const std::string& model() const { return identity_.model; }
    const std::string& systemName() const { return identity_.systemName; }
    const std::string& systemVersion() const { return identity_.systemVersion; }
    const std::string& name() const { return identity_.name; }
    const std::string& uniqueIdentifier() const { return identity_.uniqueIdentifier; }
    std::optional<UserInterfaceIdiom> userInterfaceIdiom() const;
    std::optional<bool> isMultitaskingSupported() const;
    // The idiom whatever the system version, for the platform's own decisions.
    bool isPad() const { return identity_.idiom == UserInterfaceIdiom::Pad; }

    DeviceOrientation orientation() const { return orientation_; }

    void beginGeneratingDeviceOrientationNotifications();
    void endGeneratingDeviceOrientationNotifications();
    bool isGeneratingDeviceOrientationNotifications() const { return generatingNotifications_ > 0; }

    // The simulated hardware.
    void setIdentity(Identity identity) { identity_ = std::move(identity); }
    const Identity& identity() const { return identity_; }
    // Turns the device; nothing happens when it is already in orientation.
    void setOrientation(DeviceOrientation orientation);
    // Back to portrait, with no notifications being generated.
    void reset();

private:
    Device() = default;
    bool systemIsAtLeast(std::string_view version) const;

    Identity identity_;
    DeviceOrientation orientation_ = DeviceOrientation::Portrait;
    int generatingNotifications_ = 0;
};

} // namespace platform
