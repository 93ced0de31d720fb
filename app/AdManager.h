#pragma once
// AdManager — the app's one contact with the mediation layer. It places the
// banner view (MedleyView) inside a host view at a point given as a fraction
// of the free space (0.5, 1.0 is the bottom centre), re-places it when a new
// banner arrives or the interface turns (an "AdResize" animation of 0.5 s,
// the frame not rounded), removes it on request, and is the banner view's
// delegate: it chooses the mediation application key by device kind and
// locale country, names the controller that presents full-screen ads, and
// the AdMob banner frame (728 by 90 on a tablet, 320 by 50 otherwise).
//
// One shared instance for the life of the process; it owns the banner view
// while a banner is placed, and refers to the modal controller without owning
// it (the app owns its controllers; a gone controller presents nothing). Each placement makes a
// fresh banner view (so a fresh configuration request and rotation); only
// one is ever placed. Log lines go to the system log. Main thread only.

#include "medley/internal/MedleyDelegate.h"
#include "medley/internal/MedleyView.h"
#include "platform/core/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/ViewController.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class AdManager : public platform::Object, public MedleyDelegate {
public:
    // Where the banner sits in its container, as a fraction of the free space.
    struct RelativePoint {
        float x = 0;
        float y = 0;
    };

    static constexpr std::string_view ApplicationKey = "2e4b6d24c2e92b01d6d2b66a80f7b964";
    static constexpr std::string_view ResizeAnimationID = "AdResize";
    static constexpr double ResizeDuration = 0.5;

    static const std::shared_ptr<AdManager>& getInstance();

    // Places a new banner view in view (replacing one placed before).
    void addAdViewWithModalController_inView_relativePoint(const std::shared_ptr<platform::ViewController>& controller,
        const std::shared_ptr<platform::View>& view, RelativePoint relativePoint);
    // Takes the banner off the screen and forgets it and the modal controller.
    void removeAdView();
    void rotateToOrientation(platform::InterfaceOrientation orientation);
    // Re-places the banner: its current adapter's size, at the relative point.
    void adjustAdSize();
    // The device reports the tablet idiom.
    static bool isPad();

    const std::shared_ptr<MedleyView>& medleyView() const { return medleyView_; }
    std::shared_ptr<platform::ViewController> modalController() const { return modalController_.lock(); }
    RelativePoint relativePoint() const { return relativePoint_; }
    // "iphone-<cc>" and "ipad-<cc>" for the countries of the table, to the key.
    const std::map<std::string, std::string>& adKeys() const { return adKeys_; }

    // The banner view's delegate.
    std::string medleyApplicationKey() override;
    std::shared_ptr<platform::ViewController> viewControllerForPresentingModalView() override {
        return modalController();
    }
    void medleyDidReceiveAd(MedleyView& view) override;
    void medleyDidFailToReceiveAd_usingBackup(MedleyView& view, bool usingBackup) override;
    platform::Rect admobBounds() override;

    AdManager();

private:
    std::shared_ptr<MedleyView> medleyView_;
    std::weak_ptr<platform::ViewController> modalController_;
    RelativePoint relativePoint_;
    std::map<std::string, std::string> adKeys_;
};
