#pragma once
// platform::sim::DeviceProfile — what the simulated phone is: kind, model,
// system, name, locale, screen, orientation, multitasking, network, the URL
// schemes other apps handle, which optional platform classes exist, the
// game-service account, what the accelerometer and battery read, the location
// settings with the first fix and heading, scripted tracks of fixes, headings
// and acceleration samples over app time, and the people the address book
// starts with.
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
#include "platform/services/AddressBookPerson.h"
#include "platform/sensors/LocationManager.h"
#include "platform/services/GameService.h"
#include "platform/services/ImagePickerController.h"
#include "platform/ui/BannerAdView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Orientation.h"

#include <map>
#include <optional>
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
    // The device's unique identifier (Device::uniqueIdentifier), never the host machine's.
    std::string uniqueIdentifier = "7a3f9c21e4b84d0c9f1e2d3c4b5a69788f7e6d5c";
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
    // How the platform's banner ads (ADBannerView) load: filled or failing,
    // and every how many seconds.
    BannerAdView::Simulation bannerAds;
    // What the ad network SDK's banners get: an answer of its ad server, or
    // a forced outcome for runs without a server.
    enum class AdNetworkSDKResult { Server, Fill, NoFill, Error };
    AdNetworkSDKResult adNetworkSDK = AdNetworkSDKResult::Server;
    // The people the device's address book holds when it is first made.
    std::vector<AddressBookPerson> contacts;
    // Location services, the app's authorisation, the compass, and the fix and
    // heading the device has at launch (none: no fix or heading yet).
    struct LocationSettings {
        bool servicesEnabled = true;
        AuthorizationStatus authorization = AuthorizationStatus::NotDetermined;
        bool headingAvailable = true;
        std::optional<Location> fix;
        std::optional<double> heading;
        friend bool operator==(const LocationSettings&, const LocationSettings&) = default;
    };
    LocationSettings location;
    // A change at a time of app time, in seconds from launch.
    template <typename T>
    struct Timed {
        double at = 0;
        T value;
        friend bool operator==(const Timed&, const Timed&) = default;
    };
    std::vector<Timed<Location>> locationTrack;
    std::vector<Timed<double>> headingTrack;
    std::vector<Timed<Accelerometer::Reading>> accelerationTrack;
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
    // readings, the location hardware, schedules the tracks (ScriptedTrack,
    // replacing those of an earlier profile), and removes the optional
    // platform classes the profile leaves out from the class registry.
    // Remembered as current().
    void apply() const;
    // The profile applied last; the built-in phone before any.
    static const DeviceProfile& current();

    // A fix from its JSON form: "latitude" (-90 to 90) and "longitude" (-180 to
    // 180) with optional "altitude", "accuracy", "altitudeAccuracy", "speed"
    // and "course", all finite numbers; a key equal to extraKey is skipped.
    // Errors name the fields under path.
    static ErrorOr<Location> locationFromValue(
        const Value& value, const std::string& path, std::string_view extraKey = {});

    // A battery level the device can report: 0 to 1, or -1 for unknown.
    static bool isBatteryLevel(double level);

    static NetworkConditions::Interface interfaceFor(Network network);

    friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;

private:
    void applyLocationAndTracks() const;
};

} // namespace platform::sim
