#pragma once
// MedleyAdNetworkConfig — one ad network of the mediation configuration: its
// type, identifier, name, weight in the random choice, rank in the fallback
// order, credentials and the adapter class that serves it. Immutable once
// made; main thread only.
//
// An entry exists only when it is valid: type and priority are not 0, the
// identifier and name are texts, and the registry has an adapter for the type.

#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class MedleyAdNetworkConfig : public platform::Object {
public:
    // The entry for record ("type", "nid", "nname", "priority", optional
    // "weight" and "key"), or none. A failure puts a MedleyError with code 30
    // into *error; without an error out-parameter it logs the text at warning level.
    static std::shared_ptr<MedleyAdNetworkConfig> initWithDictionary_adNetworkRegistry_error(
        const platform::Dictionary& record, const MedleyAdNetworkRegistry& registry, platform::Error* error);

    std::int32_t networkType() const { return networkType_; }
    const std::string& nid() const { return nid_; }
    const std::string& networkName() const { return networkName_; }
    // 0 when absent; an infinite weight counts as 0 too, since it would leave
    // every other network without a share.
    double trafficPercentage() const { return trafficPercentage_; }
    std::int32_t priority() const { return priority_; }
    const std::optional<platform::Dictionary>& credentials() const { return credentials_; }
    const MedleyAdapterClass& adapterClass() const { return *adapterClass_; }

    // The value under "pubid" in the credentials; none without credentials or
    // without that key.
    std::optional<platform::Value> pubId() const;

    // "name:%@ type:%d nid:%@ weight:%lf priority:%d creds:%@", the creds being
    // pubId when there is one, else "{key:value ...}".
    std::string description() const;

private:
    MedleyAdNetworkConfig() = default;

    std::int32_t networkType_ = 0;
    std::string nid_;
    std::string networkName_;
    double trafficPercentage_ = 0;
    std::int32_t priority_ = 0;
    std::optional<platform::Dictionary> credentials_;
    const MedleyAdapterClass* adapterClass_ = nullptr;
};
