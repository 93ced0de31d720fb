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
// of a delegate that does not implement them: an empty optional, NO, or
// nothing done. The mediation layer treats "not implemented" and "implemented
// but answered none" alike wherever it asks one of these, so no separate
// responds-to test is needed for them; an application overrides exactly the
// operations it implements. The one exception is
// medleyReceivedRequestForDeveloperToFufill, whose caller must know whether
// anyone filled the request: its responds-to test is a second virtual.
//
// Event operations: a configuration entry of the event network names an
// operation of the delegate by text. Only the operations that the delegate
// lists in medleyEventOperations() can be called that way: "name" (no
// argument) or "name:" (the rotation view as argument). The default lists
// none, so a downloaded configuration cannot make the application run any
// other operation.

#include "platform/core/Value.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include "platform/core/SelectorTable.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class MedleyView;

namespace platform {
class ViewController;
}

// Where the user is, for the ad networks that target by location.
struct MedleyLocationInfo {
    double latitude = 0;
    double longitude = 0;
    // Metres.
    double horizontalAccuracy = 0;
};

class MedleyDelegate;
// The operations an event network entry may name; each gets the rotation
// view, which a "name" form ignores and a "name:" form uses.
using MedleyEventOperations = platform::SelectorTable<MedleyDelegate, MedleyView&>;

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
    virtual std::optional<MedleyLocationInfo> locationInfo() { return std::nullopt; }
    // "m" or "f"; anything else is unknown.
    virtual std::optional<std::string> gender() { return std::nullopt; }
    // Words separated by single spaces.
    virtual std::optional<std::string> keywords() { return std::nullopt; }

    // The ad network SDK's settings: test ads, and the ad unit that replaces
    // the configuration's.
    virtual bool medleyTestMode() { return false; }
    virtual std::optional<std::string> admobPublisherID() { return std::nullopt; }
    // The MdotM application key that replaces the configuration's.
    virtual std::optional<std::string> MdotMApplicationKey() { return std::nullopt; }

    // The application fills a request of the generic network itself.
    virtual bool respondsToMedleyReceivedRequestForDeveloperToFufill() const { return false; }
    virtual void medleyReceivedRequestForDeveloperToFufill(MedleyView& /* view */) {}

    // The operations an event network entry may call; none unless listed.
    virtual const MedleyEventOperations& medleyEventOperations() const {
        static const MedleyEventOperations none;
        return none;
    }
};
