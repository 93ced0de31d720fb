#include "platform/core/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/sim/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

using platform::sim::DeviceProfile;

namespace {

class BannerStandIn : public platform::Object {};

} // namespace

TEST(DeviceProfile, the_shipped_profiles_are_the_built_in_ones_and_round_trip) {
    auto phone = DeviceProfile::fromFile(TW_SOURCE_DIR "/profiles/phone.json");
    ASSERT_TRUE(phone.hasValue()) << phone.error().description();
    EXPECT_TRUE(phone.value() == DeviceProfile::phone()) << phone.value().JSONText();
    auto tablet = DeviceProfile::fromFile(TW_SOURCE_DIR "/profiles/tablet.json");
    ASSERT_TRUE(tablet.hasValue()) << tablet.error().description();
    EXPECT_TRUE(tablet.value() == DeviceProfile::tablet()) << tablet.value().JSONText();

    auto reread = DeviceProfile::fromJSON(DeviceProfile::tablet().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == DeviceProfile::tablet());
}

TEST(DeviceProfile, fields_left_out_keep_the_phone_values) {
    auto profile = DeviceProfile::fromJSON(R"({"name": "Ada's Phone", "screen": {"scale": 1}})");
    ASSERT_TRUE(profile.hasValue());
    DeviceProfile expected;
    expected.name = "Ada's Phone";
    expected.screenScale = 1;
    EXPECT_TRUE(profile.value() == expected) << profile.value().JSONText();

    auto signedOut = DeviceProfile::fromJSON(R"({"gameService": {"signedIn": false}})");
    ASSERT_TRUE(signedOut.hasValue());
    EXPECT_FALSE(signedOut.value().gameService.signedIn);
    EXPECT_EQ(signedOut.value().gameService.player, platform::GameService::DefaultPlayerAlias);
}

TEST(DeviceProfile, errors_name_the_field_at_fault) {
    struct Row {
        const char* json;
        std::int64_t code;
        const char* description;
    };
    const Row rows[] = {
        {"{", DeviceProfile::NotAnObject, "device profile: not a JSON object"},
        {"[]", DeviceProfile::NotAnObject, "device profile: not a JSON object"},
        {R"({"colour": 1})", DeviceProfile::UnknownField, R"(device profile: unknown field "colour")"},
        {R"({"screen": {"depth": 24}})", DeviceProfile::UnknownField,
            R"(device profile: unknown field "screen.depth")"},
        {R"({"multitasking": 1})", DeviceProfile::WrongKind,
            R"(device profile: field "multitasking" must be true or false)"},
        {R"({"screen": {"scale": true}})", DeviceProfile::WrongKind,
            R"(device profile: field "screen.scale" must be a number)"},
        {R"({"screen": 3})", DeviceProfile::WrongKind, R"(device profile: field "screen" must be an object)"},
        {R"({"model": null})", DeviceProfile::WrongKind, R"(device profile: field "model" must be a text)"},
        {R"({"urlSchemes": ["tel", 1]})", DeviceProfile::WrongKind,
            R"(device profile: field "urlSchemes" must be an array of texts)"},
        {R"({"orientation": 2.0})", DeviceProfile::WrongKind,
            R"(device profile: field "orientation" must be an integer)"},
        {R"({"orientation": 7})", DeviceProfile::BadValue, R"(device profile: field "orientation" must be 0 to 6)"},
        {R"({"screen": {"width": 0}})", DeviceProfile::BadValue,
            R"(device profile: field "screen.width" must be greater than 0)"},
        {R"({"idiom": "watch"})", DeviceProfile::BadValue, R"(device profile: field "idiom" must be "phone" or "pad")"},
        {R"({"network": "5g"})", DeviceProfile::BadValue,
            R"(device profile: field "network" must be "wifi", "cellular" or "none")"},
        {R"({"gameService": {"signedIn": "no"}})", DeviceProfile::WrongKind,
            R"(device profile: field "gameService.signedIn" must be true or false)"},
        {R"({"gameService": {"player": ""}})", DeviceProfile::BadValue,
            R"(device profile: field "gameService.player" must be a non-empty text)"},
        {R"({"gameService": {"friends": []}})", DeviceProfile::UnknownField,
            R"(device profile: unknown field "gameService.friends")"},
        {R"({"hostReachability": ["a.example"]})", DeviceProfile::WrongKind,
            R"(device profile: field "hostReachability" must be an object)"},
        {R"({"hostReachability": {"a.example": 0}})", DeviceProfile::WrongKind,
            R"(device profile: field "hostReachability.a.example" must be a text)"},
        {R"({"hostReachability": {"a.example": "down"}})", DeviceProfile::BadValue,
            R"(device profile: field "hostReachability.a.example" must be "unresolvable", "connectionRequired", )"
            R"("connectionOnTraffic" or "interventionRequired")"},
        {R"({"acceleration": [0, 1]})", DeviceProfile::WrongKind,
            R"(device profile: field "acceleration" must be an array of three numbers)"},
        {R"({"acceleration": [0, "1", 0]})", DeviceProfile::WrongKind,
            R"(device profile: field "acceleration" must be an array of three numbers)"},
        {R"({"battery": {"state": 4}})", DeviceProfile::BadValue,
            R"(device profile: field "battery.state" must be 0, 1, 2 or 3)"},
        {R"({"battery": {"level": 1.5}})", DeviceProfile::BadValue,
            R"(device profile: field "battery.level" must be from 0 to 1, or -1)"},
        {R"({"battery": {"level": -0.5}})", DeviceProfile::BadValue,
            R"(device profile: field "battery.level" must be from 0 to 1, or -1)"},
        {R"({"battery": {"state": "full"}})", DeviceProfile::WrongKind,
            R"(device profile: field "battery.state" must be an integer)"},
        {R"({"audio": {"microphoneInput": ""}})", DeviceProfile::BadValue,
            R"(device profile: field "audio.microphoneInput" must be a non-empty path)"},
        {R"({"audio": {"microphone": 0}})", DeviceProfile::WrongKind,
            R"(device profile: field "audio.microphone" must be true or false)"},
        {R"({"imagePicker": {"flash": true}})", DeviceProfile::UnknownField,
            R"(device profile: unknown field "imagePicker.flash")"},
    };
    for (const Row& row : rows) {
        auto profile = DeviceProfile::fromJSON(row.json);
        ASSERT_TRUE(profile.isError()) << row.json;
        EXPECT_EQ(profile.error().code(), row.code) << row.json;
        EXPECT_EQ(profile.error().localizedDescription(), row.description) << row.json;
    }
    auto missing = DeviceProfile::fromFile("/nonexistent/profile.json");
    ASSERT_TRUE(missing.isError());
    EXPECT_EQ(missing.error().code(), DeviceProfile::Unreadable);
}

TEST(DeviceProfile, applying_makes_the_platform_that_device) {
    tw::test::SimulatedDevice phone;
    platform::ClassRegistry::shared().registerClass<BannerStandIn>("ADBannerView");
    DeviceProfile profile = DeviceProfile::tablet();
    profile.locale = "de_DE";
    profile.orientation = platform::DeviceOrientation::LandscapeLeft;
    profile.urlSchemes = {"tel"};
    profile.platformClasses = {"UIPopoverController"};
    profile.gameService = {false, "Ada"};
    profile.network = DeviceProfile::Network::Cellular;
    profile.hostReachability = {{"config.example", platform::NetworkConditions::HostCondition::Unresolvable}};
    platform::sim::Automation::startDevice(profile);

    auto& device = platform::Device::currentDevice();
    EXPECT_EQ(platform::Screen::mainScreen().bounds(), platform::Rect(0, 0, 768, 1024));
    EXPECT_EQ(platform::Screen::mainScreen().scale(), 1);
    EXPECT_EQ(device.model(), "iPad");
    EXPECT_EQ(device.userInterfaceIdiom(), platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(device.orientation(), platform::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(platform::Locale::currentLocale().countryCode(), "DE");
    auto& application = platform::Application::sharedApplication();
    EXPECT_TRUE(application.canOpenURL(*platform::URL::URLWithString("tel:123")));
    EXPECT_FALSE(application.canOpenURL(*platform::URL::URLWithString("mailto:a@b.c")));
    EXPECT_FALSE(platform::ClassRegistry::shared().hasClass("ADBannerView"));
    auto& gameService = platform::GameService::shared();
    EXPECT_FALSE(gameService.isAccountSignedIn());
    EXPECT_EQ(gameService.playerAlias(), "Ada");
    auto& network = platform::NetworkConditions::shared();
    EXPECT_EQ(network.interface(), platform::NetworkConditions::Interface::Cellular);
    EXPECT_EQ(network.flagsForHost("CONFIG.example"), 0u);
    EXPECT_EQ(network.flagsForHost("other.example"),
        platform::ReachabilityReachable | platform::ReachabilityIsWWAN | platform::ReachabilityTransientConnection);
    EXPECT_TRUE(DeviceProfile::current() == profile);
}

TEST(DeviceProfile, host_reachability_reads_in_lower_case_and_round_trips) {
    auto profile = DeviceProfile::fromJSON(
        R"({"network": "none", "hostReachability": {"Ads.Example": "connectionOnTraffic", "b.example": "unresolvable"}})");
    ASSERT_TRUE(profile.hasValue()) << profile.error().localizedDescription();
    using Condition = platform::NetworkConditions::HostCondition;
    EXPECT_EQ(profile.value().hostReachability,
        (std::map<std::string, Condition> {
            {"ads.example", Condition::ConnectionOnTraffic}, {"b.example", Condition::Unresolvable}}));
    auto reread = DeviceProfile::fromJSON(profile.value().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == profile.value());
}

TEST(DeviceProfile, the_sensor_readings_round_trip_and_apply) {
    tw::test::SimulatedDevice phone;
    auto profile = DeviceProfile::fromJSON(R"({"acceleration": [0.5, -1, 0], "battery": {"state": 2, "level": 0.25}})");
    ASSERT_TRUE(profile.hasValue()) << profile.error().localizedDescription();
    EXPECT_EQ(profile.value().acceleration, (platform::Accelerometer::Reading {0.5, -1, 0}));
    EXPECT_EQ(profile.value().battery, (platform::Battery::Reading {platform::BatteryState::Charging, 0.25}));
    auto reread = DeviceProfile::fromJSON(profile.value().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == profile.value());

    platform::sim::Automation::startDevice(profile.value());
    EXPECT_EQ(platform::Accelerometer::sharedAccelerometer().reading(), profile.value().acceleration);
    auto& battery = platform::Battery::shared();
    EXPECT_FALSE(battery.isMonitoringEnabled());
    battery.setMonitoringEnabled(true);
    EXPECT_EQ(battery.state(), platform::BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery.level(), 0.25);
    platform::sim::Automation::startDevice(DeviceProfile::phone());
    EXPECT_FALSE(battery.isMonitoringEnabled());
}

TEST(DeviceProfile, audio_and_picker_hardware_round_trip_and_apply) {
    tw::test::SimulatedDevice phone;
    auto profile = DeviceProfile::fromJSON(R"({"audio": {"microphone": false, "microphoneInput": "/tmp/voice.wav",
        "refusesActivation": true}, "imagePicker": {"cameraMovies": false, "savedPhotosAlbum": false}})");
    ASSERT_TRUE(profile.hasValue()) << profile.error().localizedDescription();
    auto reread = DeviceProfile::fromJSON(profile.value().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == profile.value());

    platform::sim::Automation::startDevice(profile.value());
    const auto& audio = platform::AudioSession::sharedInstance().hardware();
    EXPECT_FALSE(audio.microphone);
    EXPECT_EQ(audio.microphoneInput, std::optional<std::string>("/tmp/voice.wav"));
    EXPECT_TRUE(audio.refusesActivation);
    using Picker = platform::ImagePickerController;
    EXPECT_EQ(Picker::availableMediaTypesForSourceType(Picker::SourceType::Camera),
        std::vector<std::string> {"public.image"});
    EXPECT_FALSE(Picker::isSourceTypeAvailable(Picker::SourceType::SavedPhotosAlbum));
    platform::sim::Automation::startDevice(DeviceProfile::phone());
    EXPECT_TRUE(platform::AudioSession::sharedInstance().hardware().microphone);
    EXPECT_TRUE(Picker::isSourceTypeAvailable(Picker::SourceType::SavedPhotosAlbum));
}
