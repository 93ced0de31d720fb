#pragma once
// MedleyAdNetworkAdapter — the base of every ad network adapter. The rotation
// view allocates one adapter per ad request from the class that the registry
// names for the winning network, initialises it, and calls getAd(); the
// adapter fetches one banner and reports the outcome back to the view. Main
// thread only.
//
// The view and the application's delegate are held weakly: an adapter may
// outlive its view (a connection still running), and its later reports to a
// gone view or delegate do nothing. The configuration and the network entry
// are owned.
//
// getAd() and stopBeingDelegate() are pure: an adapter class cannot exist
// without them. Because the base destructor cannot reach a subclass's
// override, each adapter calls its own stopBeingDelegate() from its destructor
// so that the network can no longer call back into a dying adapter.
//
// Each adapter class also provides, for its class object (MedleyAdapterClass):
//     static constexpr std::string_view ClassName;   // "MedleyAdapterCustom"
//     static std::int32_t networkType();             // 9

#include "medley/internal/MedleyAdNetworkConfig.h"
#include "medley/internal/MedleyConfig.h"
#include "medley/internal/MedleyDelegate.h"
#include "medley/internal/MedleyView.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>

class MedleyAdNetworkAdapter : public platform::Object {
public:
    // Full-screen screens opened by an ad. The view's showingModalView flag is
    // raised before the delegate hears of the screen and lowered only after the
    // delegate has been told that it is gone.
    void helperNotifyDelegateOfFullScreenModal();
    void helperNotifyDelegateOfFullScreenModalDismissal();

    // Colours for ads that the adapter draws itself: the delegate's
    // medleyAdBackgroundColor, else its backgroundColor, else the configuration's.
    std::optional<platform::Color> helperBackgroundColorToUse() const;
    // medleyTextColor, else textColor, else the configuration's.
    std::optional<platform::Color> helperTextColorToUse() const;
    std::optional<platform::Color> helperSecondaryTextColorToUse() const;
    // Whole Gregorian years (UTC) from the delegate's dateOfBirth to now on the
    // main loop's clock; -1 without a date.
    int helperCalculateAge() const;
    // The whole years from one date to another, negative when to is earlier.
    static int wholeGregorianYears(platform::Date from, platform::Date to);

    void initWithMedleyDelegate_view_config_networkConfig(std::weak_ptr<MedleyDelegate> delegate,
        std::weak_ptr<MedleyView> view, std::shared_ptr<MedleyConfig> config,
        std::shared_ptr<MedleyAdNetworkConfig> networkConfig);

    // Starts fetching one ad and returns at once; the outcome reaches the view later.
    virtual void getAd() = 0;
    // Detaches from the network's banner view so that no network callback
    // reaches the adapter any more.
    virtual void stopBeingDelegate() = 0;
    // Whether the view pings the metrics service for this adapter's ads.
    virtual bool shouldSendExMetric() { return true; }
    virtual void rotateToOrientation(int orientation);
    // Whether the view may animate a new banner in with the given type.
    virtual bool isBannerAnimationOK(int /* bannerAnimationType */) { return true; }

    std::shared_ptr<MedleyDelegate> medleyDelegate() const { return medleyDelegate_.lock(); }
    void setMedleyDelegate(std::weak_ptr<MedleyDelegate> delegate) { medleyDelegate_ = std::move(delegate); }
    std::shared_ptr<MedleyView> medleyView() const { return medleyView_.lock(); }
    void setMedleyView(std::weak_ptr<MedleyView> view) { medleyView_ = std::move(view); }
    const std::shared_ptr<MedleyConfig>& medleyConfig() const { return medleyConfig_; }
    const std::shared_ptr<MedleyAdNetworkConfig>& networkConfig() const { return networkConfig_; }
    // The banner view the adapter produced; the rotation view shows it and asks it for its frame.
    const std::shared_ptr<platform::View>& adNetworkView() const { return adNetworkView_; }
    void setAdNetworkView(std::shared_ptr<platform::View> view) { adNetworkView_ = std::move(view); }

protected:
    // Reports to the view, when it is still there, that no banner will come.
    void notifyViewOfFailure(std::optional<platform::Error> error);
    // The same from a later turn of the main run loop, for an adapter that
    // knows at once inside getAd() (which must not report synchronously);
    // nothing happens when the adapter is gone by then.
    void notifyViewOfFailureLater(std::optional<platform::Error> error);

private:
    std::weak_ptr<MedleyDelegate> medleyDelegate_;
    std::weak_ptr<MedleyView> medleyView_;
    std::shared_ptr<MedleyConfig> medleyConfig_;
    std::shared_ptr<MedleyAdNetworkConfig> networkConfig_;
    std::shared_ptr<platform::View> adNetworkView_;
};
