/*
 * Builds one validated ad network entry from a configuration record. It reads the numeric fields,
 * requires the id and name to be texts and turns a text "key" into a pubid credential dictionary.
 * It then resolves the adapter class through the given registry. Every rejection goes through
 * fail, which either fills the caller's error or logs a warning. pubId and description later read
 * the stored credentials.
 */
#include "medley/internal/MedleyAdNetworkConfig.h"

#include "medley/internal/MedleyDocumentNumbers.h"
#include "medley/internal/MedleyError.h"
#include "platform/core/Format.h"
#include "platform/core/LeveledLog.h"

#include <cmath>

namespace {

// Always returns nullptr so callers can write return fail(...). When an error out-parameter is
// given, nothing is logged.
std::shared_ptr<MedleyAdNetworkConfig> fail(platform::Error* error, std::string text) {
    if (error)
        *error = MedleyError::errorWithCode_description(MedleyError::ConfigInvalid, std::move(text));
    else
        platform::LeveledLog::mediation().write(platform::LogLevel::Warning, text);
    return nullptr;
}

// An object key is kept whole and a text key becomes {"pubid": text}, so "key":"abc" gives
// {pubid:abc}. A key of any other kind, or none, leaves the entry without credentials.
std::optional<platform::Dictionary> credentialsFrom(const platform::Value& key) {
    if (auto* dictionary = key.dictionary())
        return *dictionary;
    if (auto* text = key.text())
        return platform::Dictionary {{"pubid", *text}};
    return std::nullopt;
}

} // namespace

std::shared_ptr<MedleyAdNetworkConfig> MedleyAdNetworkConfig::initWithDictionary_adNetworkRegistry_error(
    const platform::Dictionary& record, const MedleyAdNetworkRegistry& registry, platform::Error* error) {
    // Only presence is checked here; the kinds and values of these fields are checked after
    // reading.
    if (!record.contains("type") || !record.contains("nid") || !record.contains("nname")
        || !record.contains("priority"))
        return fail(error, "Ad network config has no network type, network id, network name, or priority");

    std::shared_ptr<MedleyAdNetworkConfig> entry(new MedleyAdNetworkConfig);
    medley::readInteger(record.find("type"), entry->networkType_);
    medley::readInteger(record.find("priority"), entry->priority_);
    medley::readDouble(record.find("weight"), entry->trafficPercentage_);
    // std::isfinite also rejects NaN, so a non-finite weight can never reach the weight totals
    // that callers add up.
    if (!std::isfinite(entry->trafficPercentage_))
        entry->trafficPercentage_ = 0;
    auto* nid = record.get("nid").text();
    auto* networkName = record.get("nname").text();
    // A zero type or priority is rejected, as is an id or name that is not text.
    if (entry->networkType_ == 0 || entry->priority_ == 0 || !nid || !networkName)
        return fail(error, "Ad network config has invalid network type, network id, network name or priority");
    entry->nid_ = *nid;
    entry->networkName_ = *networkName;
    entry->credentials_ = credentialsFrom(record.get("key"));

    // The adapter lookup comes last, so a record that is valid in every field still fails when no
    // adapter is registered for its type.
    auto wrapper = registry.adapterClassFor(entry->networkType_);
    if (!wrapper)
        return fail(error, platform::format("Ad network type %d not supported, no adapter found", entry->networkType_));
    // Only the class pointer is kept; the wrapper's shared_ptr is released on return.
    entry->adapterClass_ = &wrapper->theClass();
    return entry;
}

std::optional<platform::Value> MedleyAdNetworkConfig::pubId() const {
    if (!credentials_)
        return std::nullopt;
    // Credentials that exist but lack "pubid" also give none.
    if (auto* value = credentials_->find("pubid"))
        return *value;
    return std::nullopt;
}

std::string MedleyAdNetworkConfig::description() const {
    // With a pubid the creds part is just that value. Otherwise each pair is printed as "key:value
    // " with a trailing space, e.g. {a:1 b:2 }, and no credentials print as {}.
    auto credentialsText = [&] {
        if (auto publisher = pubId())
            return publisher->description();
        std::string text(1, '{');
        if (credentials_)
            for (auto& [key, value] : *credentials_)
                text += platform::format("%@:%@ ", key, value);
        text += '}';
        return text;
    };
    return platform::format("name:%@ type:%d nid:%@ weight:%lf priority:%d creds:%@", networkName_, networkType_, nid_,
        trafficPercentage_, priority_, credentialsText());
}
