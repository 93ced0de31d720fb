#pragma once
// MedleyAdapterIAd — the adapter for network type 19: the platform's own
// banner ads (ADBannerView), registered only on a device that has that class.
// getAd makes the banner (portrait and landscape sizes required, the current
// one by the status bar's orientation) and becomes its delegate; the platform
// then loads ads by itself, and every loaded ad is reported to the rotation
// view as a received banner, its origin moved to (0, 0). Taps become
// full-screen notifications; the fade-in transition is refused.
//
// Main thread only. The banner is the adapter's adNetworkView and holds the
// adapter weakly; stopBeingDelegate (also run by the destructor) clears that.

#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "platform/ui/BannerAdView.h"

#include <cstdint>
#include <string>
#include <string_view>

class MedleyAdapterIAd final : public MedleyAdNetworkAdapter, public platform::BannerAdViewDelegate {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterIAd";
    static std::int32_t networkType() { return 19; }
    // The banner transition that this network's banners do not take (fade in).
    static constexpr int RefusedAnimationType = 7;

    ~MedleyAdapterIAd() override;

    void getAd() override;
    void stopBeingDelegate() override;
    void rotateToOrientation(int orientation) override;
    bool isBannerAnimationOK(int bannerAnimationType) override { return bannerAnimationType != RefusedAnimationType; }

    void bannerViewDidLoadAd(platform::BannerAdView& banner) override;
    void bannerView_didFailToReceiveAdWithError(platform::BannerAdView& banner, const platform::Error& error) override;
    bool bannerViewActionShouldBegin_willLeaveApplication(platform::BannerAdView& banner, bool willLeave) override;
    void bannerViewActionDidFinish(platform::BannerAdView& banner) override;

    // The platform's identifiers, copied when the banner is made.
    const std::string& kADBannerContentSizeIdentifierPortrait() const { return portraitIdentifier_; }
    const std::string& kADBannerContentSizeIdentifierLandscape() const { return landscapeIdentifier_; }

private:
    std::shared_ptr<platform::BannerAdView> banner() const;
    void moveBannerToOrigin(platform::BannerAdView& banner) const;

    std::string portraitIdentifier_;
    std::string landscapeIdentifier_;
};
