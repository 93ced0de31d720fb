/*
 * Tests device profiles: loading the shipped JSON files, filling fields left out with phone
 * values, reporting errors that name the faulty field path, and round-tripping through JSONText().
 * Automation::startDevice applies a profile to the shared platform objects: screen, device,
 * locale, URL schemes, class registry, game service, network, sensors, location, audio and image
 * picker. Most tests make a SimulatedDevice first and then start another profile on top of it.
 * Starting the phone profile afterwards shows which settings are reset, and tracks still pending
 * from the earlier profile do not play.
 */
#include "platform/core/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/sensors/LocationHardware.h"
#include "platform/services/AddressBook.h"
#include "platform/sim/DeviceProfile.h"
#include "platform/sim/ScriptedTrack.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

using platform::sim::DeviceProfile;

namespace {

// Registered under "ADBannerView" in the applying test, which then checks that the class
// disappears when the profile's platformClasses leave that name out.
class BannerStandIn : public platform::Object {};

} // namespace

TEST(DeviceProfile, the_shipped_profiles_are_the_built_in_ones_and_round_trip) {
    // TW_SOURCE_DIR is a path given by the build. The files there must equal the built-in phone()
    // and tablet() values, and the JSON text is printed on a mismatch.
    auto phone = DeviceProfile::fromFile(TW_SOURCE_DIR "/profiles/phone.json");
    ASSERT_TRUE(phone.hasValue()) << phone.error().description();
    EXPECT_TRUE(phone.value() == DeviceProfile::phone()) << phone.value().JSONText();
    auto tablet = DeviceProfile::fromFile(TW_SOURCE_DIR "/profiles/tablet.json");
    ASSERT_TRUE(tablet.hasValue()) << tablet.error().description();
    EXPECT_TRUE(tablet.value() == DeviceProfile::tablet()) << tablet.value().JSONText();

    // Serialising the tablet profile and reading it back gives an equal profile.
    auto reread = DeviceProfile::fromJSON(DeviceProfile::tablet().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == DeviceProfile::tablet());
}

TEST(DeviceProfile, fields_left_out_keep_the_phone_values) {
    // The expected value is a default-constructed profile with two fields changed. Equality shows
    // that fields absent from the JSON, including the screen fields other than scale, keep their
    // default values.
    auto profile = DeviceProfile::fromJSON(R"({"name": "Ada's Phone", "screen": {"scale": 1}})");
    ASSERT_TRUE(profile.hasValue());
    DeviceProfile expected;
    expected.name = "Ada's Phone";
    expected.screenScale = 1;
    EXPECT_TRUE(profile.value() == expected) << profile.value().JSONText();

    // Setting only gameService.signedIn leaves the player alias at
    // GameService::DefaultPlayerAlias.
    auto signedOut = DeviceProfile::fromJSON(R"({"gameService": {"signedIn": false}})");
    ASSERT_TRUE(signedOut.hasValue());
    EXPECT_FALSE(signedOut.value().gameService.signedIn);
    EXPECT_EQ(signedOut.value().gameService.player, platform::GameService::DefaultPlayerAlias);
}

TEST(DeviceProfile, errors_name_the_field_at_fault) {
    // One invalid JSON text with its expected error code and exact message.
    struct Row {
        const char* json;
        std::int64_t code;
        const char* description;
    };
    // Paths in messages join object keys with dots, use [n] for array items, and append host names
    // as they are, so "hostReachability.a.example" means the key "a.example". NotAnObject covers
    // unparseable text and a non-object top level. UnknownField covers extra keys, WrongKind a
    // JSON type mismatch, and BadValue a right type with an unacceptable value. For example,
    // orientation 2.0 is WrongKind because an integer is required, while 7 is BadValue.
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
        {R"({"uniqueIdentifier": ""})", DeviceProfile::BadValue,
            R"(device profile: field "uniqueIdentifier" must be a non-empty text)"},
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
        {R"({"audio": {"microphoneInput": ""}})", DeviceProfile::BadValue,
            R"(device profile: field "audio.microphoneInput" must be a non-empty path)"},
        {R"({"audio": {"microphone": 0}})", DeviceProfile::WrongKind,
            R"(device profile: field "audio.microphone" must be true or false)"},
        {R"({"imagePicker": {"flash": true}})", DeviceProfile::UnknownField,
            R"(device profile: unknown field "imagePicker.flash")"},
        {R"({"battery": {"level": -0.5}})", DeviceProfile::BadValue,
            R"(device profile: field "battery.level" must be from 0 to 1, or -1)"},
        {R"({"battery": {"state": "full"}})", DeviceProfile::WrongKind,
            R"(device profile: field "battery.state" must be an integer)"},
        {R"({"bannerAds": {"result": "maybe"}})", DeviceProfile::BadValue,
            R"(device profile: field "bannerAds.result" must be "fill", "noFill" or "error")"},
        {R"({"bannerAds": {"refreshInterval": 0}})", DeviceProfile::BadValue,
            R"(device profile: field "bannerAds.refreshInterval" must be greater than 0)"},
        {R"({"adNetworkSDK": "always"})", DeviceProfile::BadValue,
            R"(device profile: field "adNetworkSDK" must be "server", "fill", "noFill" or "error")"},
        {R"({"contacts": {}})", DeviceProfile::WrongKind,
            R"(device profile: field "contacts" must be an array of contact objects)"},
        {R"({"contacts": [{"firstName": "A"}, {"nickname": 3}]})", DeviceProfile::WrongKind,
            R"(device profile: field "contacts[1].nickname" must be a text)"},
        {R"({"contacts": [{"phones": [{"value": "1"}]}]})", DeviceProfile::WrongKind,
            R"(device profile: field "contacts[0].phones" must be an array of {"label": text, "value": text})"},
        {R"({"location": {"authorization": "maybe"}})", DeviceProfile::BadValue,
            R"(device profile: field "location.authorization" must be "notDetermined", "restricted", "denied" or "authorized")"},
        {R"({"location": {"servicesEnabled": 1}})", DeviceProfile::WrongKind,
            R"(device profile: field "location.servicesEnabled" must be true or false)"},
        {R"({"location": {"fix": {"latitude": 1}}})", DeviceProfile::WrongKind,
            R"(device profile: field "location.fix" must be an object with "latitude" and "longitude")"},
        {R"({"location": {"fix": {"latitude": 91, "longitude": 0}}})", DeviceProfile::BadValue,
            R"(device profile: field "location.fix.latitude" must be from -90 to 90)"},
        {R"({"location": {"fix": {"latitude": 1, "longitude": 2, "floor": 3}}})", DeviceProfile::UnknownField,
            R"(device profile: unknown field "location.fix.floor")"},
        {R"({"locationTrack": [{"latitude": 1, "longitude": 2}]})", DeviceProfile::WrongKind,
            R"(device profile: field "locationTrack[0].at" must be a number)"},
        {R"({"headingTrack": [{"at": 1, "heading": 2}, {"at": -1, "heading": 2}]})", DeviceProfile::BadValue,
            R"(device profile: field "headingTrack[1].at" must be a number of seconds, 0 or more)"},
        {R"({"headingTrack": [{"at": 1, "heading": "north"}]})", DeviceProfile::WrongKind,
            R"(device profile: field "headingTrack[0].heading" must be a number)"},
        {R"({"accelerationTrack": [{"at": 1, "acceleration": [0, 0]}]})", DeviceProfile::WrongKind,
            R"(device profile: field "accelerationTrack[0].acceleration" must be an array of three numbers)"},
        {R"({"accelerationTrack": [{"at": 1, "acceleration": [0, 0, 1], "battery": 1}]})", DeviceProfile::UnknownField,
            R"(device profile: unknown field "accelerationTrack[0].battery")"},
    };
    // Every row must be rejected, and both the code and localizedDescription are compared, so any
    // change of wording breaks this table. A wrong-length acceleration array and one with a text
    // element give the same message. battery.level allows 0 to 1 or exactly -1, so -0.5 fails.
    for (const Row& row : rows) {
        auto profile = DeviceProfile::fromJSON(row.json);
        ASSERT_TRUE(profile.isError()) << row.json;
        EXPECT_EQ(profile.error().code(), row.code) << row.json;
        EXPECT_EQ(profile.error().localizedDescription(), row.description) << row.json;
    }
    // A missing file fails with Unreadable, a code separate from the parsing errors.
    auto missing = DeviceProfile::fromFile("/nonexistent/profile.json");
    ASSERT_TRUE(missing.isError());
    EXPECT_EQ(missing.error().code(), DeviceProfile::Unreadable);
}

TEST(DeviceProfile, applying_makes_the_platform_that_device) {
    // SimulatedDevice starts the phone first; the tablet-based profile started below replaces it.
    tw::test::SimulatedDevice phone;
    // Registers a class under "ADBannerView" before the profile is applied. The profile's
    // platformClasses lacks that name, and afterwards the registry no longer has it.
    platform::ClassRegistry::shared().registerClass<BannerStandIn>("ADBannerView");
    DeviceProfile profile = DeviceProfile::tablet();
    profile.locale = "de_DE";
    profile.orientation = platform::DeviceOrientation::LandscapeLeft;
    profile.urlSchemes = {"tel"};
    profile.platformClasses = {"UIPopoverController"};
    // The account is signed out with the alias "Ada", and both are read back from GameService
    // below.
    profile.gameService = {false, "Ada"};
    profile.uniqueIdentifier = "ada-tablet-0001";
    profile.network = DeviceProfile::Network::Cellular;
    profile.hostReachability = {{"config.example", platform::NetworkConditions::HostCondition::Unresolvable}};
    platform::sim::Automation::startDevice(profile);

    auto& device = platform::Device::currentDevice();
    // Tablet values: 768 by 1024 points at scale 1.
    EXPECT_EQ(platform::Screen::mainScreen().bounds(), platform::Rect(0, 0, 768, 1024));
    EXPECT_EQ(platform::Screen::mainScreen().scale(), 1);
    EXPECT_EQ(device.model(), "iPad");
    EXPECT_EQ(device.uniqueIdentifier(), "ada-tablet-0001");
    EXPECT_EQ(device.userInterfaceIdiom(), platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(device.orientation(), platform::DeviceOrientation::LandscapeLeft);
    // The country code comes from the profile's locale, "de_DE".
    EXPECT_EQ(platform::Locale::currentLocale().countryCode(), "DE");
    auto& application = platform::Application::sharedApplication();
    // Only the schemes listed in urlSchemes can be opened.
    EXPECT_TRUE(application.canOpenURL(*platform::URL::URLWithString("tel:123")));
    EXPECT_FALSE(application.canOpenURL(*platform::URL::URLWithString("mailto:a@b.c")));
    EXPECT_FALSE(platform::ClassRegistry::shared().hasClass("ADBannerView"));
    auto& gameService = platform::GameService::shared();
    EXPECT_FALSE(gameService.isAccountSignedIn());
    EXPECT_EQ(gameService.playerAlias(), "Ada");
    auto& network = platform::NetworkConditions::shared();
    EXPECT_EQ(network.interface(), platform::NetworkConditions::Interface::Cellular);
    // Host lookup ignores case, and an Unresolvable host reports no flags at all.
    EXPECT_EQ(network.flagsForHost("CONFIG.example"), 0u);
    // A host with no condition gets the flags for the cellular interface: reachable, WWAN and
    // transient connection.
    EXPECT_EQ(network.flagsForHost("other.example"),
        platform::ReachabilityReachable | platform::ReachabilityIsWWAN | platform::ReachabilityTransientConnection);
    // current() returns a profile equal to the one passed to startDevice.
    EXPECT_TRUE(DeviceProfile::current() == profile);
}

TEST(DeviceProfile, host_reachability_reads_in_lower_case_and_round_trips) {
    // Host names are stored lower-cased, so "Ads.Example" becomes "ads.example".
    auto profile = DeviceProfile::fromJSON(
        R"({"network": "none", "hostReachability": {"Ads.Example": "connectionOnTraffic", "b.example": "unresolvable"}})");
    ASSERT_TRUE(profile.hasValue()) << profile.error().localizedDescription();
    using Condition = platform::NetworkConditions::HostCondition;
    EXPECT_EQ(profile.value().hostReachability,
        (std::map<std::string, Condition> {
            {"ads.example", Condition::ConnectionOnTraffic}, {"b.example", Condition::Unresolvable}}));
    // The lower-cased keys survive writing and reading again.
    auto reread = DeviceProfile::fromJSON(profile.value().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == profile.value());
}

TEST(DeviceProfile, the_seed_contacts_round_trip_and_seed_the_address_book) {
    // A birthday of 0 is accepted, and the addresses and ims entries take objects as values rather
    // than text.
    auto profile = DeviceProfile::fromJSON(R"({"contacts": [{"firstName": "Ada", "birthday": 0,
        "addresses": [{"label": "home", "value": {"City": "London"}}], "ims": [{"label": "x", "value": {"username": "ada"}}]}]})");
    ASSERT_TRUE(profile.hasValue()) << profile.error().localizedDescription();
    ASSERT_EQ(profile.value().contacts.size(), 1u);
    auto reread = DeviceProfile::fromJSON(profile.value().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == profile.value());

    // The device is seeded from this profile and an app container is created, after which the
    // address book holds that one contact.
    tw::test::SimulatedDevice phone(profile.value());
    tw::test::CurrentAppContainer container;
    auto people = platform::AddressBook::deviceAddressBook()->allPeople().valueOr({});
    ASSERT_EQ(people.size(), 1u);
    // The seeded contact gets record ID 1, and its composite name is just "Ada" since no other
    // name parts are given.
    EXPECT_EQ(people[0].recordID, 1);
    EXPECT_EQ(people[0].compositeName(), "Ada");
}

TEST(DeviceProfile, the_sensor_readings_round_trip_and_apply) {
    tw::test::SimulatedDevice phone;
    // Battery state 2 reads back as Charging, and acceleration is an [x, y, z] triple.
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
    // Monitoring is off right after startDevice, and the profile's state and level show once it is
    // turned on.
    EXPECT_FALSE(battery.isMonitoringEnabled());
    battery.setMonitoringEnabled(true);
    EXPECT_EQ(battery.state(), platform::BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery.level(), 0.25);
    // Starting another device turns monitoring off again.
    platform::sim::Automation::startDevice(DeviceProfile::phone());
    EXPECT_FALSE(battery.isMonitoringEnabled());
}

TEST(DeviceProfile, banner_ads_and_the_ad_network_sdk_are_read_and_applied) {
    tw::test::SimulatedDevice phone;
    // The phone profile has ADBannerView registered.
    EXPECT_TRUE(platform::ClassRegistry::shared().hasClass("ADBannerView")) << "the phone has platform banner ads";
    auto profile = DeviceProfile::fromJSON(
        R"({"bannerAds": {"result": "noFill", "refreshInterval": 12.5}, "adNetworkSDK": "error"})");
    ASSERT_TRUE(profile.hasValue());
    EXPECT_EQ(profile.value().bannerAds,
        (platform::BannerAdView::Simulation {platform::BannerAdView::Simulation::Result::NoFill, 12.5}));
    EXPECT_EQ(profile.value().adNetworkSDK, DeviceProfile::AdNetworkSDKResult::Error);
    auto reread = DeviceProfile::fromJSON(profile.value().JSONText());
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value() == profile.value());

    // Clearing platformClasses before applying removes ADBannerView even though the phone had it.
    // bannerAds is passed to BannerAdView::simulation() unchanged.
    profile.value().platformClasses = {};
    platform::sim::Automation::startDevice(profile.value());
    EXPECT_EQ(platform::BannerAdView::simulation(), profile.value().bannerAds);
    EXPECT_FALSE(platform::ClassRegistry::shared().hasClass("ADBannerView"));
    // Automation can register the class again while the device runs.
    phone.automation.setBannerAdsAvailable(true);
    EXPECT_TRUE(platform::ClassRegistry::shared().hasClass("ADBannerView"));
}

TEST(DeviceProfile, the_location_settings_and_tracks_round_trip_and_play_over_app_time) {
    tw::test::SimulatedDevice phone;
    // Each track entry has an "at" time in seconds and replaces the current reading once app time
    // passes it.
    auto profile = DeviceProfile::fromJSON(R"({
        "location": {"servicesEnabled": true, "authorization": "authorized", "headingAvailable": false,
                     "fix": {"latitude": 48.85, "longitude": 2.35, "accuracy": 20}, "heading": 45},
        "locationTrack": [{"at": 2, "latitude": 48.86, "longitude": 2.36, "speed": 1.5}],
        "headingTrack": [{"at": 1, "heading": 90}],
        "accelerationTrack": [{"at": 3, "acceleration": [0, -1, 0]}]})");
    ASSERT_TRUE(profile.hasValue()) << profile.error().localizedDescription();
    auto reread = DeviceProfile::fromJSON(profile.value().JSONText());
    ASSERT_TRUE(reread.hasValue()) << reread.error().localizedDescription();
    EXPECT_TRUE(reread.value() == profile.value()) << profile.value().JSONText();

    platform::sim::Automation::startDevice(profile.value());
    auto& hardware = platform::LocationHardware::shared();
    EXPECT_EQ(hardware.authorizationStatus(), platform::AuthorizationStatus::Authorized);
    EXPECT_FALSE(hardware.headingAvailable());
    // Before any time passes, the location and heading come from the "location" object: accuracy
    // 20 and heading 45.
    ASSERT_TRUE(hardware.currentLocation());
    EXPECT_EQ(hardware.currentLocation()->horizontalAccuracy, 20);
    EXPECT_EQ(hardware.currentHeading()->magneticHeading, 45);

    // At 1.5 s the heading entry at 1 s has played, giving 90. The location entry at 2 s has not,
    // so the latitude stays 48.85.
    phone.automation.advance(platform::seconds(1.5));
    EXPECT_EQ(hardware.currentHeading()->magneticHeading, 90);
    EXPECT_EQ(hardware.currentLocation()->latitude, 48.85);
    // At 3.5 s both the location entry at 2 s (latitude 48.86, speed 1.5) and the acceleration
    // entry at 3 s have played.
    phone.automation.advance(platform::seconds(2));
    EXPECT_EQ(hardware.currentLocation()->latitude, 48.86);
    EXPECT_EQ(hardware.currentLocation()->speed, 1.5);
    EXPECT_EQ(platform::Accelerometer::sharedAccelerometer().reading(), (platform::Accelerometer::Reading {0, -1, 0}));

    // Another profile cancels what the first had not played yet.
    platform::sim::Automation::startDevice(profile.value());
    // The phone profile has no starting location, and after five seconds nothing from the earlier
    // tracks has played.
    platform::sim::Automation::startDevice(DeviceProfile::phone());
    phone.automation.advance(platform::seconds(5));
    EXPECT_FALSE(hardware.currentLocation());
    EXPECT_EQ(platform::sim::ScriptedTrack::shared().pendingCount(), 0U);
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
    // hardware() exposes the audio settings applied from the profile.
    const auto& audio = platform::AudioSession::sharedInstance().hardware();
    EXPECT_FALSE(audio.microphone);
    EXPECT_EQ(audio.microphoneInput, std::optional<std::string>("/tmp/voice.wav"));
    EXPECT_TRUE(audio.refusesActivation);
    using Picker = platform::ImagePickerController;
    // With cameraMovies false, the camera offers only still images, "public.image".
    EXPECT_EQ(Picker::availableMediaTypesForSourceType(Picker::SourceType::Camera),
        std::vector<std::string> {"public.image"});
    // savedPhotosAlbum false makes that source unavailable.
    EXPECT_FALSE(Picker::isSourceTypeAvailable(Picker::SourceType::SavedPhotosAlbum));
    // Starting the phone profile brings back the microphone and the saved photos album.
    platform::sim::Automation::startDevice(DeviceProfile::phone());
    EXPECT_TRUE(platform::AudioSession::sharedInstance().hardware().microphone);
    EXPECT_TRUE(Picker::isSourceTypeAvailable(Picker::SourceType::SavedPhotosAlbum));
}
