#pragma once
// MedleyConfig — the mediation configuration of one application key: display
// settings (colours, refresh interval, banner animation, location use,
// full-screen limits) and the ad networks with their weights, priorities and
// credentials. It reads the configuration document in its current form (an
// object) or its legacy form (an array), at most once, and tells its delegates
// when it has arrived or failed. Main thread only.
//
// Reading is all or nothing: a document that fails leaves the configuration
// exactly as it was, so a later document (a stored or shipped copy) starts
// from the defaults. A document without usable networks is not a failure: it
// switches ads off. Delegates are held weakly and told in the order they were
// added; one may add or remove delegates while being told.

#include "medley/internal/MedleyAdNetworkConfig.h"
#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class MedleyConfig;

// Who is told when a configuration arrives or fails. Every operation is
// optional; the default bodies are those of a delegate that does not
// implement it.
class MedleyConfigDelegate {
public:
    virtual ~MedleyConfigDelegate() = default;

    virtual void medleyConfigDidReceiveConfig(MedleyConfig&) {}
    virtual void medleyConfigDidFail_error(MedleyConfig&, const platform::Error&) {}
    // A base address that replaces the configuration service's "getInfo.php".
    virtual std::optional<platform::URL> medleyConfigURL() { return std::nullopt; }
};

class MedleyConfig : public platform::Object {
public:
    // The client version sent with every configuration request.
    static constexpr int ClientVersion = 300;

    // Banner animation types, 0 to 8.
    enum BannerAnimationType : std::int32_t {
        BannerAnimationNone = 0,
        BannerAnimationFlipFromLeft = 1,
        BannerAnimationFlipFromRight = 2,
        BannerAnimationCurlUp = 3,
        BannerAnimationCurlDown = 4,
        BannerAnimationSlideFromLeft = 5,
        BannerAnimationSlideFromRight = 6,
        BannerAnimationFadeIn = 7,
        BannerAnimationRandom = 8,
    };

    // initWithAppKey:delegate: — the defaults, the delegate (when given), the
    // shared adapter registry and the configuration URL.
    MedleyConfig(std::string appKey, const std::shared_ptr<MedleyConfigDelegate>& delegate);

    // Whether location services are on, asked when a document turns location
    // use on. The default answers true; the device layer installs its own.
    static void setLocationServicesEnabledQuery(std::function<bool()> query);

    // False when the delegate is already in the list (by identity).
    bool addDelegate(const std::shared_ptr<MedleyConfigDelegate>& delegate);
    // False when the delegate is not in the list. Safe from the delegate's destructor.
    bool removeDelegate(const MedleyConfigDelegate& delegate);
    void notifyDelegatesOfFailure(const platform::Error& error);

    // Reads a configuration document. On failure returns false and, when error
    // is given, puts the MedleyError there: 30 for a second document, a wrong
    // top-level kind or a malformed legacy element or key; 20 (with the codec's
    // error beneath) for bytes that are not JSON.
    bool parseConfig_error(std::span<const std::uint8_t> data, platform::Error* error);

    const std::string& appKey() const { return appKey_; }
    // None only when the application key cannot be put into a URL query.
    const std::optional<platform::URL>& configURL() const { return configURL_; }
    bool legacy() const { return settings_.legacy; }
    bool hasConfig() const { return hasConfig_; }
    bool adsAreOff() const { return settings_.adsAreOff; }
    const std::vector<std::shared_ptr<MedleyAdNetworkConfig>>& adNetworkConfigs() const {
        return settings_.adNetworkConfigs;
    }
    const std::optional<platform::Color>& backgroundColor() const { return settings_.backgroundColor; }
    const std::optional<platform::Color>& textColor() const { return settings_.textColor; }
    double refreshInterval() const { return settings_.refreshInterval; }
    bool locationOn() const { return settings_.locationOn; }
    std::int32_t bannerAnimationType() const { return settings_.bannerAnimationType; }
    std::int32_t fullscreenWaitInterval() const { return settings_.fullscreenWaitInterval; }
    std::int32_t fullscreenMaxAds() const { return settings_.fullscreenMaxAds; }
    const std::shared_ptr<MedleyAdNetworkRegistry>& adNetworkRegistry() const { return adNetworkRegistry_; }
    void setAdNetworkRegistry(std::shared_ptr<MedleyAdNetworkRegistry> registry) {
        adNetworkRegistry_ = std::move(registry);
    }

    // "location_access:%d fg_color:%@ bg_color:%@ cycle_time:%lf transition:%d".
    std::string displaySettingsDescription() const;
    // "<MedleyConfig: 0x...>:\n" + the display settings + " networks:" + the
    // list of network entries.
    std::string description() const;

private:
    // Everything a document sets; a parse fills a copy and keeps it on success.
    struct Settings {
        bool legacy = false;
        bool adsAreOff = false;
        std::vector<std::shared_ptr<MedleyAdNetworkConfig>> adNetworkConfigs;
        std::optional<platform::Color> backgroundColor = platform::Color {0.3, 0.3, 0.3, 1.0};
        std::optional<platform::Color> textColor = platform::Color::whiteColor();
        double refreshInterval = 60.0;
        bool locationOn = true;
        std::int32_t bannerAnimationType = BannerAnimationRandom;
        std::int32_t fullscreenWaitInterval = 60;
        std::int32_t fullscreenMaxAds = 2;
    };
    class DocumentReader;

    struct DelegateEntry {
        std::weak_ptr<MedleyConfigDelegate> delegate;
        const MedleyConfigDelegate* identity;
    };
    std::vector<std::shared_ptr<MedleyConfigDelegate>> liveDelegates();

    std::string appKey_;
    std::optional<platform::URL> configURL_;
    Settings settings_;
    std::vector<DelegateEntry> delegates_;
    bool hasConfig_ = false;
    std::shared_ptr<MedleyAdNetworkRegistry> adNetworkRegistry_;
};
