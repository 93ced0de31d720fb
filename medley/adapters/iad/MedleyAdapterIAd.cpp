/*
 * Wraps the platform's banner ad view. getAd creates it and stores it as the adapter's network
 * view, and the banner's delegate callbacks feed the rotation view and the full-screen
 * notifications. The banner is found again through adNetworkView, so rotating and detaching do
 * nothing before getAd, or when that view is not a BannerAdView.
 */
#include "medley/adapters/iad/MedleyAdapterIAd.h"

#include "platform/ui/Application.h"

namespace {

// Only the two landscape values count. Portrait, upside-down and any other value choose the
// portrait identifier.
bool isLandscapeOrientation(int orientation) {
    return orientation == static_cast<int>(platform::InterfaceOrientation::LandscapeRight)
        || orientation == static_cast<int>(platform::InterfaceOrientation::LandscapeLeft);
}

} // namespace

MedleyAdapterIAd::~MedleyAdapterIAd() { stopBeingDelegate(); }

std::shared_ptr<platform::BannerAdView> MedleyAdapterIAd::banner() const {
    return std::dynamic_pointer_cast<platform::BannerAdView>(adNetworkView());
}

void MedleyAdapterIAd::moveBannerToOrigin(platform::BannerAdView& banner) const {
    banner.setFrame({{0, 0}, banner.frame().size});
}

void MedleyAdapterIAd::getAd() {
    auto banner = platform::BannerAdView::initWithFrame({});
    // The identifiers are stored so that rotation can switch between them later.
    portraitIdentifier_ = std::string(platform::BannerAdView::ContentSizeIdentifierPortrait);
    landscapeIdentifier_ = std::string(platform::BannerAdView::ContentSizeIdentifierLandscape);
    banner->setRequiredContentSizeIdentifiers({portraitIdentifier_, landscapeIdentifier_});
    auto orientation = platform::Application::sharedApplication().statusBarOrientation();
    banner->setCurrentContentSizeIdentifier(
        isLandscapeOrientation(static_cast<int>(orientation)) ? landscapeIdentifier_ : portraitIdentifier_);
    banner->setDelegate(std::static_pointer_cast<MedleyAdapterIAd>(shared_from_this()));
    // getAd reports nothing itself; the rotation view hears of an ad only when the banner calls
    // bannerViewDidLoadAd.
    setAdNetworkView(banner);
}

void MedleyAdapterIAd::stopBeingDelegate() {
    if (auto banner = this->banner())
        banner->setDelegate({});
}

void MedleyAdapterIAd::rotateToOrientation(int orientation) {
    auto banner = this->banner();
    if (!banner)
        return;
    banner->setCurrentContentSizeIdentifier(
        isLandscapeOrientation(orientation) ? landscapeIdentifier_ : portraitIdentifier_);
    // The size change can move the banner, so it is put back at the origin.
    moveBannerToOrigin(*banner);
}

// This runs on every load, not just the first, and each time the banner is moved to the origin
// before it is handed on.
void MedleyAdapterIAd::bannerViewDidLoadAd(platform::BannerAdView& banner) {
    moveBannerToOrigin(banner);
    if (auto view = medleyView())
        view->adapter_didReceiveAdView(*this, std::static_pointer_cast<platform::View>(banner.shared_from_this()));
}

void MedleyAdapterIAd::bannerView_didFailToReceiveAdWithError(platform::BannerAdView&, const platform::Error& error) {
    notifyViewOfFailure(error);
}

// Returns true, so every banner action goes ahead, whether or not it leaves the application.
bool MedleyAdapterIAd::bannerViewActionShouldBegin_willLeaveApplication(platform::BannerAdView&, bool) {
    helperNotifyDelegateOfFullScreenModal();
    return true;
}

void MedleyAdapterIAd::bannerViewActionDidFinish(platform::BannerAdView&) {
    helperNotifyDelegateOfFullScreenModalDismissal();
}
