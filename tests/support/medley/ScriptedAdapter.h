#pragma once
// Adapters whose answers a test scripts, for network types 2 to 8 (types no
// built-in adapter serves), and a MedleyDelegate that records what the
// rotation view tells it. registerScriptedAdapters() adds the adapters to the
// shared registry (MedleyEnvironment puts the registry back afterwards).
//
// Each request is recorded in AdScript::shared().requests (its network type),
// each stopBeingDelegate in stops. A banner is a plain view of the scripted
// size, coloured by its type, and becomes the adapter's adNetworkView.

#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "medley/internal/MedleyDelegate.h"
#include "medley/internal/MedleyView.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw::test {

enum class AdOutcome {
    // The request fails from within getAd, as an unconnected network's does.
    FailAtOnce,
    // The failure arrives on a later turn of the loop.
    FailLater,
    // Fails within getAd and reports the failure once more on a later turn.
    FailTwice,
    BannerAtOnce,
    BannerLater,
    // Fills the request without a banner view.
    FinishAtOnce,
    // Never answers on its own.
    Pending,
};

struct AdScript {
    static AdScript& shared();
    void reset() { *this = AdScript(); }

    AdOutcome outcomeFor(int type) const;
    platform::Size bannerSizeFor(int type) const;
    static platform::Color colorFor(int type);

    std::map<int, AdOutcome> outcomes; // FailAtOnce unless given
    std::map<int, platform::Size> bannerSizes; // 320 by 50 unless given
    std::set<int> withoutMetrics; // shouldSendExMetric answers false
    std::set<int> refusingAnimation; // isBannerAnimationOK answers false
    std::vector<int> requests;
    std::vector<int> stops;
    std::vector<int> animationTypesAsked;
    // Every adapter asked for an ad, in order.
    std::vector<std::weak_ptr<MedleyAdNetworkAdapter>> requested;
};

template <int Type>
class ScriptedAdapter final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "ScriptedAdapter";
    static std::int32_t networkType() { return Type; }

    ~ScriptedAdapter() override { stopBeingDelegate(); }

    void getAd() override;
    void stopBeingDelegate() override { AdScript::shared().stops.push_back(Type); }
    bool shouldSendExMetric() override { return !AdScript::shared().withoutMetrics.contains(Type); }
    bool isBannerAnimationOK(int type) override {
        AdScript::shared().animationTypesAsked.push_back(type);
        return !AdScript::shared().refusingAnimation.contains(Type);
    }
};

// Makes adapter's banner (its adNetworkView) and hands it to its view.
void deliverBanner(MedleyAdNetworkAdapter& adapter, int type);
// Reports adapter's failure to its view, now or on a later turn.
void reportFailure(MedleyAdNetworkAdapter& adapter);
void reportFailureLater(MedleyAdNetworkAdapter& adapter);

template <int Type>
void ScriptedAdapter<Type>::getAd() {
    auto& script = AdScript::shared();
    script.requests.push_back(Type);
    script.requested.push_back(std::static_pointer_cast<MedleyAdNetworkAdapter>(shared_from_this()));
    switch (script.outcomeFor(Type)) {
    case AdOutcome::FailAtOnce:
        reportFailure(*this);
        break;
    case AdOutcome::FailLater:
        reportFailureLater(*this);
        break;
    case AdOutcome::FailTwice:
        reportFailure(*this);
        reportFailureLater(*this);
        break;
    case AdOutcome::BannerAtOnce:
        deliverBanner(*this, Type);
        break;
    case AdOutcome::BannerLater:
        platform::RunLoop::main()->dispatchWeak(weak_from_this(),
            [](platform::Object& self) { deliverBanner(static_cast<MedleyAdNetworkAdapter&>(self), Type); });
        break;
    case AdOutcome::FinishAtOnce:
        if (auto view = medleyView())
            view->adapterDidFinishAdRequest(*this);
        break;
    case AdOutcome::Pending:
        break;
    }
}

// Registers ScriptedAdapter<2> ... ScriptedAdapter<8> in the shared registry
// and clears the script.
void registerScriptedAdapters();

// Records what the rotation view tells: "config", "config (pre-fetch)",
// "ads off", "ad", "animated", "backup" (about to roll over), "fail CODE
// DESCRIPTION".
class RecordingMedleyDelegate : public MedleyDelegate {
public:
    explicit RecordingMedleyDelegate(std::string key = "0123456789abcdef0123456789abcdef") : key_(std::move(key)) {}

    std::string medleyApplicationKey() override { return key_; }
    std::optional<platform::URL> medleyConfigURL() override { return configURL; }
    std::optional<platform::URL> medleyImpMetricURL() override { return impressionURL; }
    std::optional<platform::URL> medleyClickMetricURL() override { return clickURL; }
    void medleyDidReceiveConfig(MedleyView* view) override { events.push_back(view ? "config" : "config (pre-fetch)"); }
    void medleyReceivedNotificationAdsAreOff(MedleyView&) override { events.push_back("ads off"); }
    void medleyDidReceiveAd(MedleyView&) override { events.push_back("ad"); }
    void medleyDidAnimateToNewAdIn(MedleyView&) override { events.push_back("animated"); }
    void medleyDidFailToReceiveAd_usingBackup(MedleyView& view, bool usingBackup) override;

    // Events other than "config".
    std::vector<std::string> outcomes() const;

    std::vector<std::string> events;
    std::optional<platform::URL> configURL;
    std::optional<platform::URL> impressionURL;
    std::optional<platform::URL> clickURL;

private:
    std::string key_;
};

} // namespace tw::test
