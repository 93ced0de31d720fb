/*
 * Keeps one in-app browser for an adapter. present reuses the browser or creates it, and
 * releaseIfClosed drops it only when the closing controller is the one kept.
 */
#include "medley/adapters/MedleyLandingBrowser.h"

std::shared_ptr<MedleyWebBrowserController> MedleyLandingBrowser::present(
    const std::shared_ptr<platform::ViewController>& presenting,
    std::weak_ptr<MedleyWebBrowserControllerDelegate> delegate, int transition) {
    if (!presenting)
        return nullptr;
    if (!controller_)
        controller_ = MedleyWebBrowserController::createBrowser();
    auto browser = controller_;
    browser->setDelegate(std::move(delegate));
    browser->presentWithController_transition(presenting, transition);
    // Presenting may not take effect, so the presenting controller's modal controller is compared
    // with the browser to see whether it did.
    return presenting->modalViewController() == browser ? browser : nullptr;
}

bool MedleyLandingBrowser::releaseIfClosed(const MedleyWebBrowserController& controller) {
    if (&controller != controller_.get())
        return false;
    controller_.reset();
    return true;
}
