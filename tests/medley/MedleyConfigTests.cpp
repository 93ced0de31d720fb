/*
 * Tests how MedleyConfig turns server JSON into ad network entries, display settings and errors.
 * It covers both the dictionary form with "extra" and "rations" and the legacy array form. Each
 * test builds a config around one shared registry of built-in adapters, feeds it JSON text as raw
 * bytes, and compares the entry descriptions, flags and captured log lines with tables of expected
 * results. RecordingDelegate appends each callback to a vector owned by the test, so tests can
 * check the order of notifications. Other tests cover delegate bookkeeping, the config URL,
 * description() and a sweep over an external JSON test suite.
 */
#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/internal/MedleyConfig.h"
#include "medley/internal/MedleyError.h"
#include "platform/core/Format.h"
#include "tests/support/LogCapture.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

// The built-in adapters on a device without the platform banner class.
std::shared_ptr<MedleyAdNetworkRegistry> builtInRegistry() {
    // The lambda runs once, so every config gets the same registry pointer; the first test checks
    // adNetworkRegistry() by pointer equality. The class registry is a fresh empty one and is
    // discarded once the adapters are registered.
    static auto registry = [] {
        auto adapters = std::make_shared<MedleyAdNetworkRegistry>();
        platform::ClassRegistry classes;
        registerBuiltInAdapters(*adapters, classes);
        return adapters;
    }();
    return registry;
}

// The registry must be set before parsing, because it decides which ration types become entries.
// In these tests, types 2, 10, 13, 14 and 19 are skipped with "no adapter found".
std::shared_ptr<MedleyConfig> makeConfig(const std::shared_ptr<MedleyConfigDelegate>& delegate = nullptr) {
    auto config = std::make_shared<MedleyConfig>("0123456789abcdef0123456789abcdef", delegate);
    config->setAdNetworkRegistry(builtInRegistry());
    return config;
}

// Returns a view over the caller's characters without copying, so the text must outlive the parse
// call. At the call with a temporary from platform::format, the temporary lives until the end of
// the full expression, which covers the call.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// If the text does not parse, the failure is recorded with the text, and a default Value is
// returned so the test can go on.
platform::Value json(std::string_view text) {
    auto value = json::objectFromJSONString(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(platform::Value());
}

// Keeps the order of adNetworkConfigs(), so a mismatch in order also fails the comparison.
std::vector<std::string> entryDescriptions(const MedleyConfig& config) {
    std::vector<std::string> descriptions;
    for (auto& entry : config.adNetworkConfigs())
        descriptions.push_back(entry->description());
    return descriptions;
}

// The warning for a record that makes no entry.
std::string skipped(std::string_view record, std::string_view reason) {
    // The record is parsed and formatted through %@, so the expected text follows the code's own
    // formatting of values rather than the raw JSON spelling.
    return platform::format("Cannot create ad network config from %@: %@", json(record), reason);
}

// Rations with a wrong-kind or out-of-range field, such as priority 0, a numeric nid or an array
// type, get Invalid. Rations missing a required field get Incomplete; weight is not one of the
// required fields.
constexpr std::string_view Invalid = "Ad network config has invalid network type, network id, network name or priority";
constexpr std::string_view Incomplete = "Ad network config has no network type, network id, network name, or priority";

// The defaults reproduce the starting display settings. cycle is passed as text because the
// description prints it with six decimals, e.g. 60 becomes "60.000000".
std::string displaySettings(int location = 1, std::string_view text = "UIDeviceRGBColorSpace 1 1 1 1",
    std::string_view background = "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", std::string_view cycle = "60.000000",
    int transition = 8) {
    return platform::format("location_access:%d fg_color:%@ bg_color:%@ cycle_time:%@ transition:%d", location, text,
        background, cycle, transition);
}

// entries and log are both compared in order; log holds the expected messages before they are
// turned into single log lines.
struct DocumentCase {
    std::string_view name;
    std::string document;
    std::vector<std::string> entries;
    bool adsAreOff;
    std::vector<std::string> log;
};

// ASSERT_TRUE ends only this helper, so the calling loop still checks the remaining rows. The
// capture is installed before the config is made, so every warning from the parse is caught.
void expectDocument(const DocumentCase& row, bool legacy) {
    SCOPED_TRACE(row.name);
    tw::test::LogCapture log;
    auto config = makeConfig();
    // Starts empty with code 0, so that on a failed parse the printed description shows what the
    // parser put there.
    platform::Error error("", 0);
    ASSERT_TRUE(config->parseConfig_error(bytes(row.document), &error)) << error.description();
    EXPECT_TRUE(config->hasConfig());
    EXPECT_EQ(config->legacy(), legacy);
    EXPECT_EQ(entryDescriptions(*config), row.entries);
    EXPECT_EQ(config->adsAreOff(), row.adsAreOff);
    // Each message is one log line, its line breaks written as "\n".
    std::vector<std::string> lines;
    for (const auto& message : row.log)
        lines.push_back(platform::oneLogLine(message));
    EXPECT_EQ(log.lines(), lines);
}

// events_ is a reference to a vector owned by the test, so that vector must outlive the delegate.
// onReceive runs after the event is recorded, which lets a test remove the delegate during a
// notification.
class RecordingDelegate final : public MedleyConfigDelegate {
public:
    RecordingDelegate(std::string name, std::vector<std::string>& events) : name_(std::move(name)), events_(events) {}
    void medleyConfigDidReceiveConfig(MedleyConfig&) override {
        events_.push_back(name_ + " received");
        if (onReceive)
            onReceive();
    }
    void medleyConfigDidFail_error(MedleyConfig&, const platform::Error& error) override {
        // The code is printed with %ld, giving for example "first failed 10".
        events_.push_back(platform::format("%@ failed %ld", name_, error.code()));
    }
    // With no url set, the config falls back to its default base, as the URL test's first case
    // shows.
    std::optional<platform::URL> medleyConfigURL() override { return url; }

    std::function<void()> onReceive;
    std::optional<platform::URL> url;

private:
    std::string name_;
    std::vector<std::string>& events_;
};

} // namespace

// Before any parse, the config reports the same values that a successful parse keeps when "extra"
// is empty, plus full-screen limits of 60 and 2.
TEST(MedleyConfig, starts_with_the_default_display_settings_and_no_networks) {
    auto config = makeConfig();
    EXPECT_FALSE(config->hasConfig());
    EXPECT_FALSE(config->adsAreOff());
    EXPECT_EQ(config->displaySettingsDescription(), displaySettings());
    EXPECT_EQ(config->fullscreenWaitInterval(), 60);
    EXPECT_EQ(config->fullscreenMaxAds(), 2);
    EXPECT_EQ(config->adNetworkRegistry(), builtInRegistry());
}

TEST(MedleyConfig, current_form_makes_an_entry_of_each_valid_ration) {
    // Kept as a std::string so it can be appended to the raw string literal of the
    // malformed-rations row, leaving exactly one valid ration to survive there.
    const std::string customRation = R"({"type":9,"nid":"c","nname":"custom","priority":1,"weight":1})";
    // Numbers are read from the leading numeric part of text ("12abc" gives 12, "40.5kg" gives
    // 40.5) and truncated from floats (16.9 gives 16). true counts as 1, while arrays and
    // infinities count as 0. A string key becomes the credentials, a dictionary with "pubid" gives
    // that value, and a number gives {}. adsAreOff is set when the weights add up to zero, and the
    // entries are kept.
    const DocumentCase cases[] = {
        {"empty rations", R"({"extra":{},"rations":[]})", {}, true, {}},
        {"no extra and no rations", "{}", {}, true,
            {"No extra info dict in ad network config", "No rations array in ad network config"}},
        {"extra and rations of the wrong kind", R"({"extra":[1],"rations":{"type":9}})", {}, true,
            {"No extra info dict in ad network config", "No rations array in ad network config"}},
        {"absent and zero weights turn ads off but keep the entries",
            R"({"extra":{},"rations":[{"type":1,"nid":"a","nname":"admob","priority":1},
                {"type":9,"nid":"c","nname":"custom","priority":2,"weight":0}]})",
            {"name:admob type:1 nid:a weight:0.000000 priority:1 creds:{}",
                "name:custom type:9 nid:c weight:0.000000 priority:2 creds:{}"},
            true, {}},
        {"numbers from texts and other kinds, credentials of every kind",
            R"({"extra":{},"rations":[
                {"type":"12abc","nid":"m","nname":"mdotm","priority":"2x","weight":"40.5kg","key":"pub-7"},
                {"type":16.9,"nid":"g","nname":"generic","priority":true,"weight":[3],"key":{"b":2,"a":"x"}},
                {"type":9,"nid":"c","nname":"custom","priority":3,"weight":1,"key":{"pubid":"p","z":1}},
                {"type":1,"nid":"a","nname":"admob","priority":4,"weight":2,"key":7}]})",
            {"name:mdotm type:12 nid:m weight:40.500000 priority:2 creds:pub-7",
                "name:generic type:16 nid:g weight:0.000000 priority:1 creds:{b:2 a:x }",
                "name:custom type:9 nid:c weight:1.000000 priority:3 creds:p",
                "name:admob type:1 nid:a weight:2.000000 priority:4 creds:{}"},
            false, {}},
        {"malformed rations are skipped, the others kept",
            R"({"extra":{},"rations":[5,
                {"type":1,"nid":"a","nname":"admob","priority":0,"weight":1},
                {"type":1,"nid":7,"nname":"admob","priority":1,"weight":1},
                {"type":[1],"nid":"a","nname":"admob","priority":1,"weight":1},
                {"type":1,"nid":"a","priority":1},
                {"type":2,"nid":"j","nname":"jumptap","priority":1,"weight":1},
                {"type":19,"nid":"i","nname":"iad","priority":1,"weight":1},)"
                + customRation + "]}",
            {"name:custom type:9 nid:c weight:1.000000 priority:1 creds:{}"}, false,
            {"Element in rations array is not a dictionary 5 in ad network config",
                skipped(R"({"type":1,"nid":"a","nname":"admob","priority":0,"weight":1})", Invalid),
                skipped(R"({"type":1,"nid":7,"nname":"admob","priority":1,"weight":1})", Invalid),
                skipped(R"({"type":[1],"nid":"a","nname":"admob","priority":1,"weight":1})", Invalid),
                skipped(R"({"type":1,"nid":"a","priority":1})", Incomplete),
                skipped(R"({"type":2,"nid":"j","nname":"jumptap","priority":1,"weight":1})",
                    "Ad network type 2 not supported, no adapter found"),
                skipped(R"({"type":19,"nid":"i","nname":"iad","priority":1,"weight":1})",
                    "Ad network type 19 not supported, no adapter found")}},
        {"an infinite weight counts as nothing",
            R"({"extra":{},"rations":[{"type":9,"nid":"c","nname":"custom","priority":1,"weight":"1e999"}]})",
            {"name:custom type:9 nid:c weight:0.000000 priority:1 creds:{}"}, true, {}},
    };
    // Every row here is expected to be in the dictionary form, so legacy() must be false.
    for (auto& row : cases)
        expectDocument(row, false);
}

TEST(MedleyConfig, display_settings_come_from_extra) {
    struct Case {
        std::string_view extra;
        std::string settings;
    };
    // A refresh_interval of 29999 is kept but 30000 or 1e12 gives 0, and it wins over cycle_time.
    // A null refresh_interval leaves the defaults even with a cycle_time present. transition wins
    // over banner_animation_type, and -1 keeps 8. Colour parts are divided by 255 (128 gives
    // 0.501961). A missing or non-numeric part gives "(null)", and an alpha of "7" gives 1.
    const Case cases[] = {
        {"{}", displaySettings()},
        {R"({"refresh_interval":29999})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "29999.000000")},
        {R"({"refresh_interval":30000})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "0.000000")},
        {R"({"refresh_interval":1e12})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "0.000000")},
        {R"({"cycle_time":"45s"})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "45.000000")},
        {R"({"refresh_interval":20,"cycle_time":45})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "20.000000")},
        {R"({"refresh_interval":null,"cycle_time":45})", displaySettings()},
        {R"({"transition":9,"banner_animation_type":3})", displaySettings()},
        {R"({"banner_animation_type":3})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "60.000000", 3)},
        {R"({"transition":"0"})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "60.000000", 0)},
        {R"({"transition":-1})", displaySettings()},
        {R"({"location_on":0})", displaySettings(0)},
        {R"({"location_on":"yes"})", displaySettings(0)},
        {R"({"location_on":{}})", displaySettings(1)},
        {R"({"background_color_rgb":{"red":255,"green":0}})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "(null)")},
        {R"({"background_color_rgb":{"red":51,"green":102,"blue":[1]}})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 1 1 1", "(null)")},
        {R"({"background_color_rgb":"red","text_color_rgb":[]})", displaySettings()},
        {R"({"text_color_rgb":{"red":"255","green":0,"blue":128,"alpha":0.5}})",
            displaySettings(1, "UIDeviceRGBColorSpace 1 0 0.501961 0.5")},
        {R"({"text_color_rgb":{"red":0,"green":0,"blue":0,"alpha":"7"}})",
            displaySettings(1, "UIDeviceRGBColorSpace 0 0 0 1")},
    };
    for (auto& [extra, settings] : cases) {
        SCOPED_TRACE(extra);
        auto config = makeConfig();
        // The extra text is wrapped in a dictionary document with empty rations. A null error
        // pointer is accepted.
        ASSERT_TRUE(config->parseConfig_error(bytes(platform::format(R"({"extra":%@,"rations":[]})", extra)), nullptr));
        EXPECT_EQ(config->displaySettingsDescription(), settings);
    }
}

TEST(MedleyConfig, location_use_yields_to_disabled_location_services_and_full_screen_limits_are_kept) {
    // The query is a static hook shared by all configs, so it is cleared straight after the parse
    // and before any assertion that could leave the test early.
    MedleyConfig::setLocationServicesEnabledQuery([] { return false; });
    auto config = makeConfig();
    bool parsed = config->parseConfig_error(
        bytes(R"({"extra":{"location_on":1,"fullscreen_wait_interval":"90","fullscreen_max_ads":5},"rations":[]})"),
        nullptr);
    MedleyConfig::setLocationServicesEnabledQuery(nullptr);
    ASSERT_TRUE(parsed);
    // location_on is 1 in the document, but the hook reports location services off, so
    // locationOn() is false. The string "90" is read as 90.
    EXPECT_FALSE(config->locationOn());
    EXPECT_EQ(config->fullscreenWaitInterval(), 90);
    EXPECT_EQ(config->fullscreenMaxAds(), 5);
}

TEST(MedleyConfig, legacy_form_gathers_networks_from_their_keys) {
    // Keys split at the last underscore into a network name and a value name, which may itself
    // contain underscores. The value names ration, key and priority map to weight, key and
    // priority, while nid and type come from the network name, so "admob_nid" is ignored. A medley
    // weight of 7 shared by three medley_ networks gives each 2. The total is truncated after each
    // addition: 0.5 becomes 0, then 0 + 0.4 becomes 0, which turns ads off.
    const DocumentCase cases[] = {
        {"keys split at the last underscore; value names map to entry keys",
            R"([{"google_adsense_ration":30,"google_adsense_key":"ca-pub","google_adsense_priority":2,
                "admob_ration":70,"admob_key":"a14","admob_priority":1,"admob_nid":"ignored"},{},{}])",
            {"name:admob type:1 nid:1 weight:70.000000 priority:1 creds:a14"}, false,
            {skipped(R"({"weight":30,"key":"ca-pub","priority":2,"nname":"google_adsense","nid":"14","type":14})",
                "Ad network type 14 not supported, no adapter found")}},
        {"empty_ration 100 ends the reading with ads off",
            R"([{"admob_ration":100,"admob_priority":1,"empty_ration":"100","bad":1},5])", {}, true, {}},
        {"empty_ration 50 is the network empty", R"([{"empty_ration":50,"admob_ration":50,"admob_priority":1}])",
            {"name:admob type:1 nid:1 weight:50.000000 priority:1 creds:{}"}, false,
            {"Unrecognized ad network 'empty' in legacy config, ignored"}},
        {"the total weight is truncated after each addition",
            R"([{"admob_ration":0.5,"admob_priority":1,"custom_ration":0.4,"custom_priority":2}])",
            {"name:admob type:1 nid:1 weight:0.500000 priority:1 creds:{}",
                "name:custom type:9 nid:9 weight:0.400000 priority:2 creds:{}"},
            true, {}},
        {"medley shares its weight and key among the medley_ networks",
            R"([{"medley_ration":"7","medley_key":"mk","medley_12_priority":1,"medley_13_priority":2,
                "dontcare_ration":50,"medley_10_priority":3},{"custom_ration":0,"custom_priority":4}])",
            {"name:medley_12 type:12 nid:12 weight:2.000000 priority:1 creds:mk",
                "name:custom type:9 nid:9 weight:0.000000 priority:4 creds:{}"},
            false,
            {skipped(R"({"priority":2,"weight":2,"key":"mk","nname":"medley_13","nid":"13","type":13})",
                 "Ad network type 13 not supported, no adapter found"),
                skipped(R"({"priority":3,"weight":2,"key":"mk","nname":"medley_10","nid":"10","type":10})",
                    "Ad network type 10 not supported, no adapter found")}},
        {"a negative medley weight gives no share", R"([{"medley_ration":-10,"medley_12_priority":1}])",
            {"name:medley_12 type:12 nid:12 weight:0.000000 priority:1 creds:{}"}, true, {}},
        {"elements from index 4 are ignored", R"([{},{},{},{},{"a":1},{"b_c":2}])", {}, true,
            {"Ignoring element at index 4 in legacy config", "Ignoring element at index 5 in legacy config"}},
        {"the networks without a legacy name are unrecognised", R"([{"event_ration":5,"iad_ration":5}])", {}, true,
            {"Unrecognized ad network 'event' in legacy config, ignored",
                "Unrecognized ad network 'iad' in legacy config, ignored"}},
        {"an empty array switches ads off", "[]", {}, true, {}},
    };
    // Every row here is in the legacy form, so legacy() must be true.
    for (auto& row : cases)
        expectDocument(row, true);
}

// In the legacy array, elements 1 and 2 are left empty here, and the display settings come from
// element 3 only.
TEST(MedleyConfig, legacy_display_settings_are_element_3) {
    auto config = makeConfig();
    ASSERT_TRUE(config->parseConfig_error(
        bytes(R"([{"custom_ration":100,"custom_priority":1},{},{},{"transition":2,"cycle_time":90,"location_on":0}])"),
        nullptr));
    EXPECT_EQ(config->displaySettingsDescription(),
        displaySettings(0, "UIDeviceRGBColorSpace 1 1 1 1", "UIDeviceRGBColorSpace 0.3 0.3 0.3 1", "90.000000", 2));
}

TEST(MedleyConfig, failed_documents_report_their_code_and_change_nothing) {
    struct Case {
        std::string_view document;
        std::int64_t code;
        std::string_view description;
    };
    // Code 20 covers text that is not one valid JSON value, including trailing data and bytes that
    // do not decode. Code 30 covers valid JSON of the wrong shape. A non-dictionary element fails
    // even at index 4, where a dictionary would only have been ignored with a log line. "__"
    // splits at its last underscore, so its value name is reported as empty.
    const Case cases[] = {
        {"", 20, "Error parsing config JSON from server"},
        {R"({"extra":)", 20, "Error parsing config JSON from server"},
        {"{} {}", 20, "Error parsing config JSON from server"},
        {"\xFF\xFE", 20, "Error parsing config JSON from server"},
        {"42", 30, "Expected top-level dictionary in config data"},
        {"null", 30, "Expected top-level dictionary in config data"},
        {R"("rations")", 30, "Expected top-level dictionary in config data"},
        {"[3]", 30, "Expected dictionary in config data"},
        {R"([{"custom_ration":5},{},{},{"transition":2,"refresh_interval":5},[]])", 30,
            "Expected dictionary in config data"},
        {R"([{"admob":1}])", 30, "Expected underscore delimiter in key 'admob'"},
        {R"([{"_ration":1}])", 30, "Empty ad network name in key '_ration'"},
        {R"([{"admob_":1}])", 30, "Empty value name in key 'admob_'"},
        {R"([{},{"a_b":1,"__":1}])", 30, "Empty value name in key '__'"},
    };
    for (auto& [document, code, description] : cases) {
        SCOPED_TRACE(document);
        std::vector<std::string> events;
        auto delegate = std::make_shared<RecordingDelegate>("d", events);
        auto config = makeConfig(delegate);
        platform::Error error("", 0);
        EXPECT_FALSE(config->parseConfig_error(bytes(document), &error));
        EXPECT_EQ(error.domain(), "com.medley.sdk.ErrorDomain");
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.localizedDescription(), description);
        // Only JSON syntax failures carry an underlying error.
        EXPECT_EQ(error.underlyingError() != nullptr, code == 20);

        EXPECT_FALSE(config->hasConfig());
        EXPECT_FALSE(config->legacy());
        EXPECT_FALSE(config->adsAreOff());
        EXPECT_TRUE(config->adNetworkConfigs().empty());
        EXPECT_EQ(config->displaySettingsDescription(), displaySettings());
        // A failed parse leaves every observable value at its starting state and does not call the
        // delegate.
        EXPECT_TRUE(events.empty());

        tw::test::LogCapture log;
        // Failures are reported through the return value and the error only; nothing is logged,
        // even with a null error pointer.
        EXPECT_FALSE(config->parseConfig_error(bytes(document), nullptr));
        EXPECT_TRUE(log.lines().empty());
        // Accepting a valid document after the failures shows that no partial config was stored,
        // because a config refuses a second document.
        EXPECT_TRUE(config->parseConfig_error(bytes(R"({"extra":{},"rations":[]})"), nullptr));
    }
}

TEST(MedleyConfig, a_second_document_is_refused_and_the_first_kept) {
    std::vector<std::string> events;
    auto delegate = std::make_shared<RecordingDelegate>("d", events);
    auto config = makeConfig(delegate);
    ASSERT_TRUE(config->parseConfig_error(
        bytes(R"({"extra":{},"rations":[{"type":9,"nid":"c","nname":"custom","priority":1,"weight":5}]})"), nullptr));

    platform::Error error("", 0);
    // This is code 30 even though the second document is well-formed legacy JSON.
    EXPECT_FALSE(config->parseConfig_error(bytes(R"([{"admob_ration":100,"admob_priority":1}])"), &error));
    EXPECT_EQ(error.code(), 30);
    EXPECT_EQ(error.localizedDescription(), "Already has config, will not parse");
    EXPECT_FALSE(config->legacy());
    EXPECT_EQ(entryDescriptions(*config),
        (std::vector<std::string> {"name:custom type:9 nid:c weight:5.000000 priority:1 creds:{}"}));
    // Only the first, successful parse notified the delegate.
    EXPECT_EQ(events, (std::vector<std::string> {"d received"}));
}

TEST(MedleyConfig, delegates_are_weak_unique_and_told_in_order) {
    std::vector<std::string> events;
    auto first = std::make_shared<RecordingDelegate>("first", events);
    auto second = std::make_shared<RecordingDelegate>("second", events);
    auto third = std::make_shared<RecordingDelegate>("third", events);
    auto gone = std::make_shared<RecordingDelegate>("gone", events);
    auto config = makeConfig(first);

    // The delegate given to the constructor is already registered, so adding it again reports a
    // duplicate.
    EXPECT_FALSE(config->addDelegate(first));
    EXPECT_TRUE(config->addDelegate(gone));
    EXPECT_TRUE(config->addDelegate(second));
    EXPECT_TRUE(config->addDelegate(third));
    EXPECT_FALSE(config->addDelegate(nullptr));
    // This drops the only strong reference, so "gone" is not told anything afterwards.
    gone.reset();
    // A delegate that leaves while being told does not stop the others from hearing.
    first->onReceive = [&] { config->removeDelegate(*first); };
    EXPECT_TRUE(config->removeDelegate(*third));
    EXPECT_FALSE(config->removeDelegate(*third));

    // ConfigServerUnreachable shows as code 10 here and ConfigParse as 20, in the order the
    // delegates were added.
    config->notifyDelegatesOfFailure(MedleyError(MedleyError::ConfigServerUnreachable, "unreachable"));
    ASSERT_TRUE(config->parseConfig_error(bytes(R"({"extra":{},"rations":[]})"), nullptr));
    config->notifyDelegatesOfFailure(MedleyError(MedleyError::ConfigParse, "later"));
    // "third" was removed before any notification, so it never appears; "first" has left before
    // the last failure.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "first failed 10", "second failed 10", "first received", "second received", "second failed 20"}));
}

TEST(MedleyConfig, config_url_puts_key_and_client_version_into_the_query_of_the_base) {
    struct Case {
        std::optional<std::string_view> delegateURL;
        std::string_view appKey;
        std::string_view expected;
    };
    // Any query and fragment on the base are replaced by appid, appver and client. Spaces in the
    // key are percent-encoded, while a slash is kept.
    const Case cases[] = {
        {std::nullopt, "0123456789abcdef0123456789abcdef",
            "http://127.0.0.1:8642/getInfo.php?appid=0123456789abcdef0123456789abcdef&appver=300&client=1"},
        {"https://ads.example/medley/conf.php?old=1#top", "k",
            "https://ads.example/medley/conf.php?appid=k&appver=300&client=1"},
        {std::nullopt, "a key/with space",
            "http://127.0.0.1:8642/getInfo.php?appid=a%20key/with%20space&appver=300&client=1"},
    };
    for (auto& [delegateURL, appKey, expected] : cases) {
        std::vector<std::string> events;
        auto delegate = std::make_shared<RecordingDelegate>("d", events);
        if (delegateURL)
            delegate->url = platform::URL::URLWithString(*delegateURL);
        // The config is built without a registry, which building the URL does not need.
        MedleyConfig config(std::string(appKey), delegate);
        ASSERT_TRUE(config.configURL());
        EXPECT_EQ(config.configURL()->absoluteString(), expected);
    }
}

TEST(MedleyConfig, description_names_the_object_its_settings_and_its_networks) {
    auto config = makeConfig();
    ASSERT_TRUE(config->parseConfig_error(bytes(R"({"extra":{"transition":1},"rations":[
        {"type":9,"nid":"c","nname":"custom","priority":1,"weight":5},
        {"type":1,"nid":"a","nname":"admob","priority":2,"weight":5,"key":"pub"}]})"),
        nullptr));
    // The object's address varies between runs, hence the regex. Networks follow parse order, each
    // indented four spaces, separated by commas and closed by a parenthesis.
    std::regex expected("<MedleyConfig: 0x[0-9a-f]+>:\n"
                        "location_access:1 fg_color:UIDeviceRGBColorSpace 1 1 1 1 "
                        "bg_color:UIDeviceRGBColorSpace 0\\.3 0\\.3 0\\.3 1 cycle_time:60\\.000000 transition:1 "
                        "networks:\\(\n"
                        "    name:custom type:9 nid:c weight:5\\.000000 priority:1 creds:\\{\\},\n"
                        "    name:admob type:1 nid:a weight:5\\.000000 priority:2 creds:pub\n"
                        "\\)");
    EXPECT_TRUE(std::regex_match(config->description(), expected)) << config->description();
}

TEST(MedleyConfig, every_document_of_the_json_test_suite_parses_or_fails_with_a_config_code) {
    // TW_TESTDATA_DIR comes from the build; the test fails early if the suite is not where it
    // points.
    std::filesystem::path suite = TW_TESTDATA_DIR "/json-test-suite/test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(suite));
    // Keeps the warnings from the many malformed documents out of the test output.
    tw::test::LogCapture quiet;
    for (auto& file : std::filesystem::directory_iterator(suite)) {
        std::ifstream in(file.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A fresh config is made for each file, because a config that has parsed one document
        // refuses the next.
        auto config = makeConfig();
        platform::Error error("", 0);
        if (!config->parseConfig_error(bytes(content), &error)) {
            // Documents that parse may produce any entries; only the failure codes are checked,
            // and every failure must be 20 or 30.
            EXPECT_TRUE(error.code() == 20 || error.code() == 30) << file.path();
        }
    }
}
