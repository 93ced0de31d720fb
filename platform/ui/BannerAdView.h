#pragma once
// platform::BannerAdView — the platform's own banner ads (ADBannerView). A
// banner made with initWithFrame loads an ad by itself on a later turn of the
// main loop and then again every refresh interval, telling its delegate each
// time: bannerViewDidLoadAd or bannerView_didFailToReceiveAdWithError. A tap
// on a loaded banner asks the delegate whether the action may begin; on yes a
// full-screen action screen is presented over the key window's controller and,
// when the person closes it (closeAsUser), bannerViewActionDidFinish follows.
// No ad is loaded while the action screen is up.
//
// Content sizes: the banner takes the size that its current content-size
// identifier has on this kind of device (sizeForContentSizeIdentifier);
// docs/platform.md lists them. An identifier the banner does not know is
// ignored.
//
// There are no ad servers on the simulated device: whether loads fill or fail,
// and the refresh interval, come from the device profile ("bannerAds") and the
// automation API (simulation()). Whether the class exists at all is the class
// registry's entry "ADBannerView" (the profile's "platformClasses").
//
// Main thread only. The delegate is weak; the refresh timer and posted loads
// hold the banner weakly, so a dropped banner stops loading.

#include "platform/core/Error.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace platform {

class BannerAdView;

// Optional operations: the default bodies are a delegate that does not implement them.
class BannerAdViewDelegate {
public:
    virtual ~BannerAdViewDelegate() = default;
    virtual void bannerViewDidLoadAd(BannerAdView&) {}
    virtual void bannerView_didFailToReceiveAdWithError(BannerAdView&, const Error&) {}
    // Whether the action of a tapped ad goes ahead.
    virtual bool bannerViewActionShouldBegin_willLeaveApplication(BannerAdView&, bool /* willLeave */) { return true; }
    virtual void bannerViewActionDidFinish(BannerAdView&) {}
};

class BannerAdView : public View {
public:
    static constexpr std::string_view ClassName = "ADBannerView";
    static constexpr std::string_view ContentSizeIdentifierPortrait = "ADBannerContentSizeIdentifierPortrait";
    static constexpr std::string_view ContentSizeIdentifierLandscape = "ADBannerContentSizeIdentifierLandscape";
    static constexpr std::string_view ErrorDomain = "ADErrorDomain";
    enum ErrorCode : std::int64_t { Unknown = 0, ServerFailure = 1, LoadingThrottled = 2, InventoryUnavailable = 3 };

    // How the simulated ad service answers every banner's loads.
    struct Simulation {
        enum class Result { Fill, NoFill, Error };
        Result result = Result::Fill;
        // Seconds between two loads of one banner; more than 0.
        double refreshInterval = 30;
        friend bool operator==(const Simulation&, const Simulation&) = default;
    };
    static Simulation simulation();
    // Takes effect at each banner's next load.
    static void setSimulation(const Simulation& simulation);

    // The size of identifier on this device; none for an unknown identifier.
    static std::optional<Size> sizeForContentSizeIdentifier(std::string_view identifier);

    BannerAdView() = default;
    explicit BannerAdView(const Rect& frame) : View(frame) {}
    ~BannerAdView() override;

    // A banner of frame that starts loading on a later turn.
    static std::shared_ptr<BannerAdView> initWithFrame(const Rect& frame);
    // Schedules the first load, unless loading has started before.
    void startLoading();

    const std::set<std::string>& requiredContentSizeIdentifiers() const { return requiredIdentifiers_; }
    void setRequiredContentSizeIdentifiers(std::set<std::string> identifiers);
    const std::string& currentContentSizeIdentifier() const { return currentIdentifier_; }
    // Resizes the banner to the identifier's size, keeping its origin.
    void setCurrentContentSizeIdentifier(std::string_view identifier);

    std::shared_ptr<BannerAdViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<BannerAdViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isBannerLoaded() const { return bannerLoaded_; }
    bool isBannerViewActionInProgress() const { return actionInProgress_; }
    // Loads so far, filled or not.
    int loadCount() const { return loadCount_; }

    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void touchesEnded_withEvent(const Touch& touch, const Event& event) override;

private:
    friend class BannerAdActionViewController;
    void load();
    void scheduleLoad(double delay);
    void actionDidFinish();

    std::weak_ptr<BannerAdViewDelegate> delegate_;
    std::set<std::string> requiredIdentifiers_;
    std::string currentIdentifier_;
    std::shared_ptr<Timer> loadTimer_;
    bool started_ = false;
    bool bannerLoaded_ = false;
    bool actionInProgress_ = false;
    int loadCount_ = 0;
};

} // namespace platform
