/*
 * Shows a white full-screen view for a tapped ad; closing it dismisses it and tells the banner
 * once.
 */
#include "adsdk/GADLandingViewController.h"

#include "adsdk/GADBannerView.h"
#include "platform/ui/Screen.h"

GADLandingViewController::GADLandingViewController(std::shared_ptr<GADBannerView> banner, platform::URL landingURL) :
    banner_(std::move(banner)), landingURL_(std::move(landingURL)) {}

void GADLandingViewController::loadView() {
    auto view = std::make_shared<platform::View>(platform::Screen::mainScreen().bounds());
    view->setBackgroundColor(platform::Color::whiteColor());
    setView(view);
}

void GADLandingViewController::closeAsUser() {
    dismissModalViewControllerAnimated(false);
    // The exchange releases the banner and makes a second close notify no one.
    if (auto banner = std::exchange(banner_, nullptr))
        banner->screenDidDismiss();
}
