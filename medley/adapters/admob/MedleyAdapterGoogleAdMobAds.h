#pragma once
// MedleyAdapterGoogleAdMobAds — the adapter for network type 1: a banner of
// the ad network SDK (GADBannerView). getAd builds the request from what the
// application's delegate answers (test mode and colours as additional
// parameters, location when the configuration allows it, gender, birthday,
// keywords), makes the banner with the delegate's admobBounds, the ad unit
// publisherId() and the delegate's presenting controller, and starts loading.
// The SDK's callbacks become the rotation view's results and full-screen
// notifications; its errors pass on unchanged.
//
// Main thread only. The banner is the adapter's adNetworkView; the banner
// holds the adapter weakly as its delegate, and stopBeingDelegate (also run
// by the destructor) clears that.

#include "adsdk/GADBannerView.h"
#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class MedleyAdapterGoogleAdMobAds final : public MedleyAdNetworkAdapter, public GADBannerViewDelegate {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterGoogleAdMobAds";
    static std::int32_t networkType() { return 1; }

    // The colour space models a colour's components can be in.
    ~MedleyAdapterGoogleAdMobAds() override;

    // "RRGGBB" in upper-case hexadecimal, each channel a component times 255,
    // truncated; grey components stand for all three channels. Components
    // outside 0...1 (and NaN, as 0) are held to the range. None for another
    // model, or too few components.
    static std::optional<std::string> hexStringFromColorComponents(
        platform::ColorSpaceModel model, std::span<const double> components);
    // The same for a platform colour, read in its own colour-space model.
    static std::optional<std::string> hexStringFromUIColor(const platform::Color& color);

    static constexpr std::string_view delegatePublisherIdSelector() { return "admobPublisherID"; }
    // The delegate's admobPublisherID when it answers one, else the entry's pubid text.
    std::string publisherId() const;

    void getAd() override;
    void stopBeingDelegate() override;

    void adViewDidReceiveAd(GADBannerView& banner) override;
    void adView_didFailToReceiveAdWithError(GADBannerView& banner, const platform::Error& error) override;
    void adViewWillPresentScreen(GADBannerView& banner) override;
    void adViewDidDismissScreen(GADBannerView& banner) override;

    // The request of the latest getAd, for those who check what was asked.
    const std::shared_ptr<GADRequest>& lastRequest() const { return lastRequest_; }

private:
    std::shared_ptr<GADRequest> buildRequest() const;

    std::shared_ptr<GADRequest> lastRequest_;
};
