#pragma once
// MedleyDelegate — the application's side of the mediation layer: the rotation
// view and the adapters ask it for settings and tell it what happened. Main
// thread only. The layer holds its delegate weakly: a gone delegate is asked
// nothing and answers none.
//
// Required: medleyApplicationKey, viewControllerForPresentingModalView and
// admobBounds. A rotation view refuses to be made without a delegate
// (MedleyIncompleteDelegateException, MedleyView.h).
//
// Optional operations are virtual functions whose default body is the answer
// of a delegate that does not implement them: an empty optional, or nothing
// done. The mediation layer treats "not implemented" and "implemented but
// answered none" alike wherever it asks one of these, so no separate
// responds-to test is needed for them; an application overrides exactly the
// operations it implements.

#include "platform/core/Value.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>

class MedleyView;

// A location the application gives for targeting, in degrees.
struct MedleyLocation {
    double latitude = 0;
    double longitude = 0;
};

namespace platform {
class ViewController;
}

class MedleyDelegate {
public:
    virtual ~MedleyDelegate() = default;

    // Required: the application key whose configuration is used.
    virtual std::string medleyApplicationKey() = 0;
    // Required: the controller from which full-screen screens are presented.
    virtual std::shared_ptr<platform::ViewController> viewControllerForPresentingModalView() { return nullptr; }
    // Required: the banner frame of the AdMob network.
    virtual platform::Rect admobBounds() { return {0, 0, 320, 50}; }

    // A URL whose path replaces the default configuration address.
    virtual std::optional<platform::URL> medleyConfigURL() { return std::nullopt; }
    // URLs that replace the default impression and click metric addresses.
    virtual std::optional<platform::URL> medleyImpMetricURL() { return std::nullopt; }
    virtual std::optional<platform::URL> medleyClickMetricURL() { return std::nullopt; }
    // A URL that replaces the default house-ad address ("custom.php" on the service).
    virtual std::optional<platform::URL> medleyCustomAdURL() { return std::nullopt; }

    // What the rotation view tells: the configuration arrived (view is none
    // for a pre-fetch), it turns ads off, a banner arrived from the current
    // adapter, the new banner is fully shown, a request failed (usingBackup:
    // the view is about to roll over to another network).
    virtual void medleyDidReceiveConfig(MedleyView* /* view */) {}
    virtual void medleyReceivedNotificationAdsAreOff(MedleyView&) {}
    virtual void medleyDidReceiveAd(MedleyView&) {}
    virtual void medleyDidAnimateToNewAdIn(MedleyView&) {}
    virtual void medleyDidFailToReceiveAd_usingBackup(MedleyView&, bool /* usingBackup */) {}

    // Full-screen screens opened by an ad (landing pages, in-app browsers).
    virtual void medleyWillPresentFullScreenModal() {}
    virtual void medleyDidDismissFullScreenModal() {}

    // Colours for the ads that the mediation layer draws itself.
    virtual std::optional<platform::Color> medleyAdBackgroundColor() { return std::nullopt; }
    virtual std::optional<platform::Color> medleyTextColor() { return std::nullopt; }
    virtual std::optional<platform::Color> medleySecondaryTextColor() { return std::nullopt; }
    virtual std::optional<platform::Color> backgroundColor() { return std::nullopt; }
    virtual std::optional<platform::Color> textColor() { return std::nullopt; }

    // Targeting values.
    virtual std::optional<platform::Date> dateOfBirth() { return std::nullopt; }
    virtual std::optional<MedleyLocation> locationInfo() { return std::nullopt; }
};
