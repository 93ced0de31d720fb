/*
 * Turns a JSON configuration document into MedleyConfig settings and tells delegates on success.
 * parseConfig_error deserializes the bytes and picks a DocumentReader path by top-level kind: an
 * array is the legacy form and an object is the current form. The reader fills a fresh Settings,
 * which is committed together with hasConfig_ only if reading succeeds. In the legacy form,
 * elements 0 to 2 carry "network_value" keys gathered into per-network records and element 3
 * carries display settings. The "medley" share is split over the "medley_" records before names
 * are mapped to types and passed, like current-form records, through addEntry.
 */
#include "medley/internal/MedleyConfig.h"

#include "medley/internal/ColorMedleyConfig.h"
#include "medley/internal/MedleyDocumentNumbers.h"
#include "medley/internal/MedleyError.h"
#include "medley/internal/MedleyLog.h"
#include "medley/internal/MedleyService.h"
#include "platform/core/Format.h"
#include "platform/core/LeveledLog.h"
#include "platform/foundation/PercentEscapes.h"
#include "json/CJSONDeserializer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace {

using platform::LogLevel;

using medley::mediationLog;

// Process-wide, shared by every MedleyConfig; it answers true until
// setLocationServicesEnabledQuery installs another.
std::function<bool()>& locationServicesEnabledQuery() {
    static std::function<bool()> query = [] { return true; };
    return query;
}

// Always returns false so readers can write return fail(...); without an out-parameter the failure
// is dropped silently.
bool fail(platform::Error* error, MedleyError failure) {
    if (error)
        *error = std::move(failure);
    return false;
}

// The names by which the legacy form names the networks; types 17 and 19 have none.
constexpr std::array<std::pair<std::string_view, std::int32_t>, 17> LegacyNetworkNames {{
    {"admob", 1},
    {"jumptap", 2},
    {"videoegg", 3},
    {"medialets", 4},
    {"liverail", 5},
    {"millennial", 6},
    {"greystripe", 7},
    {"quattro", 8},
    {"custom", 9},
    {"medley_10", 10},
    {"mobclix", 11},
    {"medley_12", 12},
    {"medley_13", 13},
    {"google_adsense", 14},
    {"google_doubleclick", 15},
    {"generic", 16},
    {"inmobi", 18},
}};

// Linear search over the table; a name not listed gives none, and readLegacyForm then skips that
// network with a warning.
std::optional<std::int32_t> legacyNetworkType(std::string_view name) {
    for (auto& [legacyName, type] : LegacyNetworkNames)
        if (legacyName == name)
            return type;
    return std::nullopt;
}

// A legacy value name as the key of a network entry.
std::string entryKeyFor(std::string_view valueName) {
    // Renaming "ration" lets legacy records supply the "weight" field that MedleyAdNetworkConfig
    // reads; other value names such as "priority" or "key" pass through unchanged.
    if (valueName == "ration")
        return "weight";
    return std::string(valueName);
}

// The records of the legacy form, gathered per network name in the order the
// names first appear.
class LegacyRecords {
public:
    // A vector searched linearly keeps first-appearance order, which becomes the order of
    // adNetworkConfigs; an unknown name gets a new empty record.
    platform::Dictionary& operator[](std::string_view name) {
        auto found = std::find_if(records_.begin(), records_.end(), [&](auto& record) { return record.first == name; });
        if (found != records_.end())
            return found->second;
        return records_.emplace_back(std::string(name), platform::Dictionary {}).second;
    }
    // Unlike operator[], never creates a record.
    const platform::Dictionary* find(std::string_view name) const {
        auto found = std::find_if(records_.begin(), records_.end(), [&](auto& record) { return record.first == name; });
        return found == records_.end() ? nullptr : &found->second;
    }
    std::vector<std::pair<std::string, platform::Dictionary>>& all() { return records_; }

private:
    std::vector<std::pair<std::string, platform::Dictionary>> records_;
};

} // namespace

// Reads one document into a copy of the settings.
class MedleyConfig::DocumentReader {
public:
    // Holds references only: settings is the caller's working copy and the registry must outlive
    // the reader.
    DocumentReader(Settings& settings, const MedleyAdNetworkRegistry& registry) :
        settings_(settings), registry_(registry) {}

    // Succeeds whatever the object holds: what is unusable is skipped or turns ads off.
    void readCurrentForm(const platform::Dictionary& document);
    // False only for a malformed element or key; error then holds the MedleyError.
    bool readLegacyForm(const platform::Array& document, platform::Error* error);

private:
    void applyDisplaySettings(const platform::Dictionary& extra);
    // The entry's weight when the record makes a valid entry.
    std::optional<double> addEntry(const platform::Dictionary& record);
    enum class Gathered { Continue, AdsOff, Malformed };
    // Gathers one key of elements 0 to 2 into its network's record.
    Gathered gatherLegacyKey(
        const std::string& key, const platform::Value& value, LegacyRecords& records, platform::Error* error);
    void distributeMedleyShare(LegacyRecords& records);

    Settings& settings_;
    const MedleyAdNetworkRegistry& registry_;
};

// Only keys that are present and of the right kind change a setting; everything else keeps its
// default.
void MedleyConfig::DocumentReader::applyDisplaySettings(const platform::Dictionary& extra) {
    if (auto* record = extra.find("background_color_rgb"); record && record->dictionary())
        settings_.backgroundColor = medley::colorInitWithDict(*record->dictionary());
    if (auto* record = extra.find("text_color_rgb"); record && record->dictionary())
        settings_.textColor = medley::colorInitWithDict(*record->dictionary());

    // "refresh_interval" takes precedence over "cycle_time" when both are present.
    auto* refresh = extra.find("refresh_interval");
    if (!refresh)
        refresh = extra.find("cycle_time");
    // Any value of 30000 or more is stored as 0, so 45 gives 45.0 while 30000 gives 0.0.
    if (std::int32_t seconds = 0; medley::readInteger(refresh, seconds))
        settings_.refreshInterval = seconds >= 30000 ? 0.0 : static_cast<double>(seconds);

    if (std::int32_t locationOn = 0; medley::readInteger(extra.find("location_on"), locationOn)) {
        settings_.locationOn = locationOn != 0;
        // Turning location on is overridden when the installed query reports services disabled.
        if (settings_.locationOn && !locationServicesEnabledQuery()()) {
            mediationLog().write(LogLevel::Debug, "User disabled location services, set locationOn to NO");
            settings_.locationOn = false;
        }
    }

    auto* transition = extra.find("transition");
    if (!transition)
        transition = extra.find("banner_animation_type");
    // A value outside 0 to 8, such as 9 or -1, is ignored and the previous type, by default
    // BannerAnimationRandom, stays.
    if (std::int32_t type = -1;
        medley::readInteger(transition, type) && type >= BannerAnimationNone && type <= BannerAnimationRandom)
        settings_.bannerAnimationType = type;

    medley::readInteger(extra.find("fullscreen_wait_interval"), settings_.fullscreenWaitInterval);
    medley::readInteger(extra.find("fullscreen_max_ads"), settings_.fullscreenMaxAds);
}

// Errors go into a local error so their text can be logged; entries are appended in document order
// and each weight is returned for the caller's total.
std::optional<double> MedleyConfig::DocumentReader::addEntry(const platform::Dictionary& record) {
    platform::Error entryError("", 0);
    auto entry = MedleyAdNetworkConfig::initWithDictionary_adNetworkRegistry_error(record, registry_, &entryError);
    if (!entry) {
        mediationLog().write(LogLevel::Warning, "Cannot create ad network config from %@: %@", platform::Value(record),
            entryError.localizedDescription());
        return std::nullopt;
    }
    settings_.adNetworkConfigs.push_back(entry);
    return entry->trafficPercentage();
}

void MedleyConfig::DocumentReader::readCurrentForm(const platform::Dictionary& document) {
    // A missing "extra" object only warns, leaving every display setting at its default.
    if (auto* extra = document.get("extra").dictionary())
        applyDisplaySettings(*extra);
    else
        mediationLog().write(LogLevel::Warning, "No extra info dict in ad network config");

    auto* rations = document.get("rations").array();
    // A missing or empty rations array switches ads off and adds no entries.
    if (!rations) {
        mediationLog().write(LogLevel::Error, "No rations array in ad network config");
        settings_.adsAreOff = true;
        return;
    }
    if (rations->empty()) {
        settings_.adsAreOff = true;
        return;
    }
    // Reset explicitly so the result depends only on the weights that follow.
    settings_.adsAreOff = false;
    double totalWeight = 0;
    for (auto& element : *rations) {
        auto* record = element.dictionary();
        // Non-object elements are skipped with a warning, and invalid records are skipped inside
        // addEntry, so the current form never fails.
        if (!record) {
            mediationLog().write(
                LogLevel::Warning, "Element in rations array is not a dictionary %@ in ad network config", element);
            continue;
        }
        if (auto weight = addEntry(*record))
            totalWeight += *weight;
    }
    // Ads go off when no valid entry contributes weight, e.g. two entries of weight 0; those
    // entries are still stored.
    if (totalWeight == 0)
        settings_.adsAreOff = true;
}

MedleyConfig::DocumentReader::Gathered MedleyConfig::DocumentReader::gatherLegacyKey(
    const std::string& key, const platform::Value& value, LegacyRecords& records, platform::Error* error) {
    // Formats the message with the offending key, fills the error and yields Malformed.
    auto malformed = [&](std::string_view message) {
        fail(error, MedleyError(MedleyError::ConfigInvalid, platform::format(message, key)));
        return Gathered::Malformed;
    };
    // The last underscore splits the key, so "medley_10_ration" gives network "medley_10" and
    // value "ration".
    auto split = key.rfind('_');
    if (split == std::string::npos)
        return malformed("Expected underscore delimiter in key '%@'");
    auto networkName = std::string_view(key).substr(0, split);
    auto valueName = std::string_view(key).substr(split + 1);
    // "_ration" has an empty network name and "admob_" an empty value name.
    if (networkName.empty())
        return malformed("Empty ad network name in key '%@'");
    if (valueName.empty())
        return malformed("Empty value name in key '%@'");
    // "empty_ration" equal to 100 switches ads off at once. Any other value is gathered into an
    // "empty" record, which later is unrecognized and ignored.
    if (std::int32_t ration = 0; key == "empty_ration" && medley::readInteger(&value, ration) && ration == 100)
        return Gathered::AdsOff;
    // Keys of the "dontcare" network are dropped.
    if (networkName != "dontcare")
        records[networkName].set(entryKeyFor(valueName), value);
    return Gathered::Continue;
}

// Splits the "medley" record's weight evenly over every record whose name starts with "medley_",
// and copies its key to them. With weight 50 and three such records, each gets 16 and the
// remainder 2 is lost. The count includes names absent from the legacy table, which still shrink
// the share.
void MedleyConfig::DocumentReader::distributeMedleyShare(LegacyRecords& records) {
    auto* medley = records.find("medley");
    if (!medley)
        return;
    mediationLog().write(LogLevel::Debug, "Processing Medley config %@", platform::Value(*medley));
    auto isMedleyNetwork = [](auto& record) { return record.first.starts_with("medley_"); };
    auto count = static_cast<std::uint64_t>(std::count_if(records.all().begin(), records.all().end(), isMedleyNetwork));
    if (count == 0)
        return;
    std::int32_t weight = 0;
    medley::readInteger(medley->find("weight"), weight);
    // An unsigned division would turn a negative weight into an enormous share.
    auto share = static_cast<std::uint64_t>(std::max(weight, 0)) / count;
    auto* key = medley->find("key");
    for (auto& record : records.all()) {
        if (!isMedleyNetwork(record))
            continue;
        // Overwrites any weight a medley_ record gathered on its own.
        record.second.set("weight", static_cast<std::int64_t>(share));
        if (key)
            record.second.set("key", *key);
    }
}

bool MedleyConfig::DocumentReader::readLegacyForm(const platform::Array& document, platform::Error* error) {
    // Set before anything can fail; on failure the whole copy is discarded.
    settings_.legacy = true;
    LegacyRecords records;
    for (std::size_t index = 0; index < document.size(); ++index) {
        // Every element must be an object, the ignored ones after index 3 too.
        auto* element = document[index].dictionary();
        if (!element)
            return fail(error, MedleyError(MedleyError::ConfigInvalid, "Expected dictionary in config data"));
        if (index <= 2) {
            for (auto& [key, value] : *element) {
                switch (gatherLegacyKey(key, value, records, error)) {
                case Gathered::Continue:
                    break;
                // Returns at once, so later keys and elements, including the display settings at
                // index 3, are never read and no entries exist yet.
                case Gathered::AdsOff:
                    settings_.adsAreOff = true;
                    return true;
                case Gathered::Malformed:
                    // gatherLegacyKey has already filled the error.
                    return false;
                }
            }
        } else if (index == 3) {
            applyDisplaySettings(*element);
        } else {
            mediationLog().write(LogLevel::Warning, "Ignoring element at index %d in legacy config", index);
        }
    }

    // Must run before entries are built so that medley_ records carry their share as weight.
    distributeMedleyShare(records);
    std::int32_t totalWeight = 0;
    for (auto& [networkName, record] : records.all()) {
        // The "medley" record only supplies the share and becomes no entry itself.
        if (networkName == "medley")
            continue;
        auto type = legacyNetworkType(networkName);
        if (!type) {
            mediationLog().write(
                LogLevel::Warning, "Unrecognized ad network '%@' in legacy config, ignored", networkName);
            continue;
        }
        // Filling nname, nid and type from the table makes the record pass MedleyAdNetworkConfig's
        // checks, e.g. "admob" gets nid "1" and type 1; priority must still come from a key such
        // as "admob_priority".
        record.set("nname", networkName);
        record.set("nid", platform::format("%d", *type));
        record.set("type", *type);
        if (auto weight = addEntry(record))
            totalWeight = medley::truncatedInt32(static_cast<double>(totalWeight) + *weight);
    }
    if (totalWeight == 0)
        settings_.adsAreOff = true;
    return true;
}

// The delegate is added first and then asked for a base address, falling back to the service's
// "getInfo.php". The query "?appid=<escaped key>&appver=300&client=1" is resolved against that
// base. configURL_ stays empty when there is no base.
MedleyConfig::MedleyConfig(std::string appKey, const std::shared_ptr<MedleyConfigDelegate>& delegate) :
    appKey_(std::move(appKey)), adNetworkRegistry_(MedleyAdNetworkRegistry::sharedRegistry()) {
    addDelegate(delegate);
    auto base = delegate ? delegate->medleyConfigURL() : std::nullopt;
    if (!base)
        base = MedleyService::addressOf("getInfo.php");
    if (base) {
        auto query = platform::format("?appid=%@&appver=%d&client=1",
            platform::stringByAddingPercentEscapesUsingEncoding(appKey_), ClientVersion);
        configURL_ = platform::URL::URLWithString_relativeToURL(query, *base);
    }
}

void MedleyConfig::setLocationServicesEnabledQuery(std::function<bool()> query) {
    // An empty function restores the default that answers true.
    locationServicesEnabledQuery() = query ? std::move(query) : [] { return true; };
}

// Expired entries are pruned first. Duplicates are found by raw identity, and a null delegate is
// refused.
bool MedleyConfig::addDelegate(const std::shared_ptr<MedleyConfigDelegate>& delegate) {
    std::erase_if(delegates_, [](auto& entry) { return entry.delegate.expired(); });
    if (!delegate)
        return false;
    auto same = [&](auto& entry) { return entry.identity == delegate.get(); };
    if (std::any_of(delegates_.begin(), delegates_.end(), same))
        return false;
    delegates_.push_back({delegate, delegate.get()});
    return true;
}

bool MedleyConfig::removeDelegate(const MedleyConfigDelegate& delegate) {
    // Matches by identity alone without locking the weak pointer, so it works even when the
    // delegate's weak pointer has already expired.
    auto removed = std::erase_if(delegates_, [&](auto& entry) { return entry.identity == &delegate; });
    std::erase_if(delegates_, [](auto& entry) { return entry.delegate.expired(); });
    return removed > 0;
}

// A snapshot of strong references lets delegates add or remove delegates during a callback without
// disturbing the iteration, and keeps each one alive while it is told.
std::vector<std::shared_ptr<MedleyConfigDelegate>> MedleyConfig::liveDelegates() {
    std::vector<std::shared_ptr<MedleyConfigDelegate>> live;
    for (auto& entry : delegates_)
        if (auto delegate = entry.delegate.lock())
            live.push_back(std::move(delegate));
    return live;
}

void MedleyConfig::notifyDelegatesOfFailure(const platform::Error& error) {
    for (auto& delegate : liveDelegates())
        delegate->medleyConfigDidFail_error(*this, error);
}

bool MedleyConfig::parseConfig_error(std::span<const std::uint8_t> data, platform::Error* error) {
    // A second document is refused even if it is identical; the settings read first stay.
    if (hasConfig_)
        return fail(error, MedleyError(MedleyError::ConfigInvalid, "Already has config, will not parse"));

    platform::Error codecError("", 0);
    auto document = CJSONDeserializer::deserializer()->deserialize_error(data, &codecError);
    if (!document)
        return fail(error,
            MedleyError(MedleyError::ConfigParse, "Error parsing config JSON from server",
                std::make_shared<const platform::Error>(std::move(codecError))));

    // With no registry every record fails its adapter lookup, so the document ends with ads off
    // instead of failing.
    static const MedleyAdNetworkRegistry noAdapters;
    // A default-constructed copy, not the current settings, so each document starts from the
    // defaults.
    Settings settings;
    DocumentReader reader(settings, adNetworkRegistry_ ? *adNetworkRegistry_ : noAdapters);
    if (auto* array = document->array()) {
        if (!reader.readLegacyForm(*array, error))
            return false;
    } else if (auto* dictionary = document->dictionary()) {
        reader.readCurrentForm(*dictionary);
    } else {
        return fail(error, MedleyError(MedleyError::ConfigInvalid, "Expected top-level dictionary in config data"));
    }

    // Committed only after the reader succeeds. Only success notifies; parse failures are reported
    // to delegates through notifyDelegatesOfFailure by the caller.
    settings_ = std::move(settings);
    hasConfig_ = true;
    for (auto& delegate : liveDelegates())
        delegate->medleyConfigDidReceiveConfig(*this);
    return true;
}

std::string MedleyConfig::displaySettingsDescription() const {
    return platform::format("location_access:%d fg_color:%@ bg_color:%@ cycle_time:%lf transition:%d",
        settings_.locationOn, settings_.textColor, settings_.backgroundColor, settings_.refreshInterval,
        settings_.bannerAnimationType);
}

std::string MedleyConfig::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string networks = "(\n";
    // Each network goes on its own line, indented four spaces, with a comma after every one but
    // the last.
    for (std::size_t i = 0; i < settings_.adNetworkConfigs.size(); ++i)
        networks += platform::format(i + 1 < settings_.adNetworkConfigs.size() ? "    %@,\n" : "    %@\n",
            settings_.adNetworkConfigs[i]->description());
    networks += ")";
    return platform::format(
        "%@:\n%@ networks:%@", platform::format("<MedleyConfig: %s>", address), displaySettingsDescription(), networks);
}
