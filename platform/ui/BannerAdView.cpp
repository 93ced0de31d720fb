/*
 * Drives a banner's simulated ad cycle. initWithFrame calls startLoading, which sets a zero-delay
 * one-shot timer on the main loop. Each load schedules the next one by the refresh interval of the
 * current simulation, then reports a fill or failure to the delegate unless the action screen is
 * up. A tap on a loaded banner asks the delegate, then presents BannerAdActionViewController over
 * the topmost modal of the key window. That controller's closeAsUser calls actionDidFinish, which
 * clears the in-progress flag. One process-wide Simulation value is read by every banner.
 */
#include "platform/ui/BannerAdView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

// The full-screen screen of a tapped banner's ad; closing it ends the action.
class BannerAdActionViewController final : public ViewController {
public:
    // The banner is held weakly, so an open action screen does not keep a dropped banner alive.
    explicit BannerAdActionViewController(std::weak_ptr<BannerAdView> banner) : banner_(std::move(banner)) {}

    void loadView() override {
        // The view takes the main screen's whole bounds, so it covers the presenter entirely.
        auto view = std::make_shared<View>(Screen::mainScreen().bounds());
        view->setBackgroundColor(Color::colorWithRed_green_blue_alpha(0.93, 0.93, 0.95, 1));
        setView(view);
    }

    void closeAsUser() override {
        // The screen is dismissed even when the banner is gone; then only the finish notice is
        // skipped.
        dismissModalViewControllerAnimated(false);
        if (auto banner = banner_.lock())
            banner->actionDidFinish();
    }

private:
    std::weak_ptr<BannerAdView> banner_;
};

namespace {

BannerAdView::Simulation& currentSimulation() {
    // Function-local static: one Simulation for the process, with default values (Fill, 30
    // seconds) on first use.
    static BannerAdView::Simulation simulation;
    return simulation;
}

// The controller on top of the key window, from which the action screen is presented.
std::shared_ptr<ViewController> topController() {
    auto window = Application::sharedApplication().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    // Walks down the modal chain, so the action screen goes above any modal already shown. With no
    // key window or no root controller the result is null, and the tap then does nothing.
    while (top && top->modalViewController())
        top = top->modalViewController();
    return top;
}

} // namespace

// Returns a copy; edits to it take effect only when passed to setSimulation.
BannerAdView::Simulation BannerAdView::simulation() { return currentSimulation(); }

void BannerAdView::setSimulation(const Simulation& simulation) { currentSimulation() = simulation; }

// Example: landscape gives 480×32 on a phone and 1024×66 on a pad.
std::optional<Size> BannerAdView::sizeForContentSizeIdentifier(std::string_view identifier) {
    bool pad = Device::currentDevice().isPad();
    if (identifier == ContentSizeIdentifierPortrait)
        return pad ? Size {768, 66} : Size {320, 50};
    if (identifier == ContentSizeIdentifierLandscape)
        return pad ? Size {1024, 66} : Size {480, 32};
    // Any other string, empty included, gives none, so setCurrentContentSizeIdentifier changes
    // neither frame nor identifier.
    return std::nullopt;
}

BannerAdView::~BannerAdView() {
    // Stops the pending load so its callback never fires after the banner is gone.
    if (loadTimer_)
        loadTimer_->invalidate();
}

std::shared_ptr<BannerAdView> BannerAdView::initWithFrame(const Rect& frame) {
    auto banner = std::make_shared<BannerAdView>(frame);
    // The banner must already be owned by a shared_ptr here, because scheduleLoad calls
    // shared_from_this.
    banner->startLoading();
    return banner;
}

void BannerAdView::startLoading() {
    // A second call is ignored, so each banner has a single chain of loads.
    if (started_)
        return;
    started_ = true;
    // Even with delay 0 the load runs on a later turn, after the creator has had a chance to set
    // the delegate.
    scheduleLoad(0);
}

void BannerAdView::setRequiredContentSizeIdentifiers(std::set<std::string> identifiers) {
    // Only stored; nothing here checks the current identifier against this set.
    requiredIdentifiers_ = std::move(identifiers);
}

void BannerAdView::setCurrentContentSizeIdentifier(std::string_view identifier) {
    auto size = sizeForContentSizeIdentifier(identifier);
    if (!size)
        return;
    // The identifier is recorded only once its size is known, so an unknown one leaves the old
    // identifier in place.
    currentIdentifier_ = std::string(identifier);
    Rect current = frame();
    // Example: a phone banner at (0, 410) set to portrait becomes (0, 410, 320, 50).
    setFrame({current.origin, *size});
}

void BannerAdView::scheduleLoad(double delay) {
    // Replacing the timer keeps at most one pending load per banner.
    if (loadTimer_)
        loadTimer_->invalidate();
    std::weak_ptr<BannerAdView> weak = std::static_pointer_cast<BannerAdView>(shared_from_this());
    loadTimer_ = RunLoop::main()->startOneShot(seconds(delay), [weak] {
        if (auto banner = weak.lock())
            banner->load();
    });
}

void BannerAdView::load() {
    // Copied, so a setSimulation made during the delegate call applies from the next load.
    auto simulation = currentSimulation();
    // The next load is due whatever this one gives; a delegate may drop the banner meanwhile.
    auto self = std::static_pointer_cast<BannerAdView>(shared_from_this());
    scheduleLoad(simulation.refreshInterval);
    // While the action screen is up the load is skipped entirely. loadCount and bannerLoaded keep
    // their values and the delegate hears nothing, but the chain goes on.
    if (actionInProgress_)
        return;
    ++loadCount_;
    auto delegate = delegate_.lock();
    switch (simulation.result) {
    case Simulation::Result::Fill:
        // A fill sets the flag before the delegate call, so the delegate sees isBannerLoaded true.
        // NoFill and Error clear it, so drawRect stops drawing an ad that was shown before.
        bannerLoaded_ = true;
        if (delegate)
            delegate->bannerViewDidLoadAd(*this);
        return;
    case Simulation::Result::NoFill:
        bannerLoaded_ = false;
        if (delegate)
            delegate->bannerView_didFailToReceiveAdWithError(*this,
                Error::withDescription(std::string(ErrorDomain), InventoryUnavailable, "Ad inventory unavailable"));
        return;
    case Simulation::Result::Error:
        bannerLoaded_ = false;
        if (delegate)
            delegate->bannerView_didFailToReceiveAdWithError(
                *this, Error::withDescription(std::string(ErrorDomain), ServerFailure, "Ad server failure"));
        return;
    }
}

void BannerAdView::drawRect(GraphicsContext& context, const Rect& rect) {
    // A banner with no ad loaded draws nothing.
    if (!bannerLoaded_)
        return;
    context.saveGState();
    context.clipToRect(rect);
    // A vertical gradient from a grey-blue at rect's top edge to near-black at its bottom edge.
    context.drawLinearGradient({{0, Color::colorWithRed_green_blue_alpha(0.25, 0.27, 0.31, 1)},
                                   {1, Color::colorWithRed_green_blue_alpha(0.05, 0.06, 0.08, 1)}},
        {rect.origin.x, rect.origin.y}, {rect.origin.x, rect.origin.y + rect.size.height});
    context.restoreGState();
}

void BannerAdView::touchesEnded_withEvent(const Touch&, const Event&) {
    // Taps are ignored when nothing is loaded or an action is already running.
    if (!bannerLoaded_ || actionInProgress_)
        return;
    auto presenter = topController();
    if (!presenter)
        return;
    // Keeps the banner alive through the delegate's answer and gives the action controller a
    // reference.
    auto self = std::static_pointer_cast<BannerAdView>(shared_from_this());
    if (auto delegate = delegate_.lock();
        delegate && !delegate->bannerViewActionShouldBegin_willLeaveApplication(*this, false))
        return;
    // Set before presenting, so loads that come while the screen is up are skipped.
    actionInProgress_ = true;
    presenter->presentModalViewController_animated(std::make_shared<BannerAdActionViewController>(self), false);
}

void BannerAdView::actionDidFinish() {
    // A repeated call does nothing, so the delegate hears once per action.
    if (!actionInProgress_)
        return;
    actionInProgress_ = false;
    // Keeps the banner alive through the delegate call even if the delegate releases it.
    auto self = std::static_pointer_cast<BannerAdView>(shared_from_this());
    if (auto delegate = delegate_.lock())
        delegate->bannerViewActionDidFinish(*this);
}

} // namespace platform
