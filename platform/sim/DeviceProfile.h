#pragma once
// platform::sim::DeviceProfile — what the simulated phone is: kind, model,
// system, name, locale, screen, orientation, multitasking, network, the URL
// schemes other apps handle, which optional platform classes exist, the
// game-service account, and what the accelerometer and battery read.
// docs/device-profile.md describes the JSON form field by field; the shipped
// profiles are profiles/phone.json and profiles/tablet.json.
//
// Reading is strict: text that is not a JSON object, an unknown field, a
// field of the wrong kind or a value out of range gives an error naming the
// field (nested fields as "screen.scale"). Fields left out keep the built-in
// phone's values. apply() makes the platform this device. Main thread.

#include "platform/core/ErrorOr.h"
#include "platform/graphics/Geometry.h"
#include "platform/media/AudioSession.h"
#include "platform/net/NetworkConditions.h"
#include "platform/sensors/Accelerometer.h"
#include "platform/sensors/Battery.h"
#include "platform/services/GameService.h"
#include "platform/services/ImagePickerController.h"
#include "platform/ui/Device.h"
#include "platform/ui/Orientation.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sim {

class DeviceProfile {
public:
    static constexpr std::string_view ErrorDomain = "DeviceProfileErrorDomain";
    enum ErrorCode : std::int64_t { NotAnObject = 1, UnknownField = 2, WrongKind = 3, BadValue = 4, Unreadable = 5 };

    enum class Network { WiFi, Cellular, None };

    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    std::string model = "iPhone";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "5.1";
    std::string name = "Tamberwhisk Phone";
    std::string locale = "en_US";
    Size screenSize {320, 480};
    double screenScale = 2;
    DeviceOrientation orientation = DeviceOrientation::Portrait;
    bool multitasking = true;
    Network network = Network::WiFi;
    // Hosts (lower case) whose reachability differs from the network's.
    std::map<std::string, NetworkConditions::HostCondition> hostReachability;
    std::vector<std::string> urlSchemes {"mailto", "tel", "sms", "http", "https"};
    std::vector<std::string> platformClasses = optionalPlatformClasses();
    // The device's game-service account: whether it is signed in, and as whom.
    struct GameServiceAccount {
        bool signedIn = true;
        std::string player {GameService::DefaultPlayerAlias};
        friend bool operator==(const GameServiceAccount&, const GameServiceAccount&) = default;
    };
    GameServiceAccount gameService;
    // The accelerometer's reading in g (lying flat face up) and the battery.
    Accelerometer::Reading acceleration;
    Battery::Reading battery;
    // The microphone (and what it hears) and whether audio activation is refused.
    AudioSession::Hardware audio;
    // The image picker's sources: camera (and whether it films), library, saved album.
    ImagePickerController::Hardware imagePicker;

    // The platform classes a device may lack; all present unless the profile says otherwise.
    static const std::vector<std::string>& optionalPlatformClasses();

    static DeviceProfile phone() { return {}; }
    static DeviceProfile tablet();
    static ErrorOr<DeviceProfile> fromJSON(std::string_view text);
    static ErrorOr<DeviceProfile> fromFile(const std::string& path);
    // The JSON form, every field written.
    std::string JSONText() const;

    // Sets the screen, the device's identity and orientation, the locale, the
    // network conditions, the schemes other apps handle and the game-service
    // account (no player authenticated yet), the accelerometer's and battery's
    // readings, and removes the optional platform classes the profile leaves
    // out from the class registry. Remembered as current().
    void apply() const;
    // The profile applied last; the built-in phone before any.
    static const DeviceProfile& current();

    // A battery level the device can report: 0 to 1, or -1 for unknown.
    static bool isBatteryLevel(double level);

    static NetworkConditions::Interface interfaceFor(Network network);

    friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;
};

} // namespace platform::sim
