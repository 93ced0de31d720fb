#pragma once
// GADBannerView — a banner of the ad network SDK. loadRequest fetches one ad
// for the banner's ad unit and size: on the simulated phone from the SDK's
// ad server (GADAdServer) through the platform's URL loading, so the
// process's request filter applies, unless the device profile forces the
// outcome ("adNetworkSDK": "fill", "noFill" or "error"). The answer's image is
// drawn over the banner's bounds.
//
// Each load ends in exactly one adViewDidReceiveAd or
// adView_didFailToReceiveAdWithError, always on a later turn of the main loop;
// a load started while another runs replaces it, and the replaced one fails
// with kGADErrorInvalidRequest. Failures are GADRequestError values: an empty
// ad unit, a network failure, an answer outside 2xx, no fill (204 or an empty
// body) and an answer that is not an image.
//
// A tap on a shown ad with a landing address presents a full-screen landing
// screen from the root view controller: adViewWillPresentScreen first, and
// adViewDidDismissScreen once the person has closed it (closeAsUser); the
// screen keeps the banner alive meanwhile, so the second call always follows
// the first while the delegate lives.
//
// Main thread only. Delegate and root view controller are weak; a load in
// flight holds the banner weakly.

#include "adsdk/GADRequest.h"
#include "platform/core/Error.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class URLConnection;
}

class GADBannerView;

class GADBannerViewDelegate {
public:
    virtual ~GADBannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(GADBannerView&) {}
    virtual void adView_didFailToReceiveAdWithError(GADBannerView&, const platform::Error&) {}
    virtual void adViewWillPresentScreen(GADBannerView&) {}
    virtual void adViewDidDismissScreen(GADBannerView&) {}
};

class GADBannerView : public platform::View {
public:
    GADBannerView() = default;
    explicit GADBannerView(const platform::Rect& frame) : View(frame) {}
    ~GADBannerView() override;

    static std::shared_ptr<GADBannerView> initWithFrame(const platform::Rect& frame) {
        return std::make_shared<GADBannerView>(frame);
    }

    const std::string& adUnitID() const { return adUnitID_; }
    void setAdUnitID(std::string adUnitID) { adUnitID_ = std::move(adUnitID); }
    std::shared_ptr<GADBannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GADBannerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::ViewController> rootViewController() const { return rootViewController_.lock(); }
    void setRootViewController(std::weak_ptr<platform::ViewController> controller) {
        rootViewController_ = std::move(controller);
    }

    // Starts loading an ad and returns at once.
    void loadRequest(const std::shared_ptr<GADRequest>& request);

    // The ad shown now, and where a tap on it leads.
    const std::shared_ptr<platform::Image>& adImage() const { return adImage_; }
    const std::optional<platform::URL>& landingURL() const { return landingURL_; }
    bool isPresentingScreen() const { return presentingScreen_; }

    void drawRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void touchesEnded_withEvent(const platform::Touch& touch, const platform::Event& event) override;

private:
    friend class GADLandingViewController;
    struct Ad {
        std::shared_ptr<platform::Image> image;
        std::optional<platform::URL> landingURL;
    };
    // Ends load number generation; stale generations end as replaced.
    void finishLoad(std::uint64_t generation, platform::ErrorOr<Ad> outcome);
    void finishLoadLater(std::uint64_t generation, platform::ErrorOr<Ad> outcome);
    void startServerLoad(std::uint64_t generation, const GADRequest& request);
    void screenDidDismiss();

    std::string adUnitID_;
    std::weak_ptr<GADBannerViewDelegate> delegate_;
    std::weak_ptr<platform::ViewController> rootViewController_;
    std::shared_ptr<platform::URLConnection> connection_;
    std::uint64_t generation_ = 0;
    bool loading_ = false;
    std::shared_ptr<platform::Image> adImage_;
    std::optional<platform::URL> landingURL_;
    bool presentingScreen_ = false;
};
