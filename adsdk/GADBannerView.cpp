/*
 * Drives a banner from loadRequest to exactly one delegate answer, and from a tap to the landing
 * screen. Each load gets a new generation number. The device profile picks a server fetch
 * (startServerLoad) or a forced outcome, and outcomes known at once are posted through
 * finishLoadLater. finishLoad turns answers from older generations into the replaced error, and on
 * success stores the image and landing URL that drawRect and taps read. presentingScreen_ stays
 * set from the tap until GADLandingViewController calls screenDidDismiss.
 */
#include "adsdk/GADBannerView.h"

#include "adsdk/GADAdServer.h"
#include "adsdk/GADLandingViewController.h"
#include "adsdk/GADRequestError.h"
#include "platform/core/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"
#include "platform/sim/DeviceProfile.h"

namespace {

// The ad of a run without a server: a plain drawn banner of size.
std::shared_ptr<platform::Image> drawnAd(platform::Size size) {
    // Each side is at least 1, so a zero-size frame still gets a bitmap. A failed context gives a
    // null image, which finishLoad stores as an ad that draws nothing.
    auto context = platform::GraphicsContext::createBitmap({std::max(size.width, 1.0), std::max(size.height, 1.0)}, 1);
    if (!context)
        return nullptr;
    context->setFillColor(platform::Color::colorWithRed_green_blue_alpha(0.13, 0.45, 0.85, 1));
    context->fillRect({{0, 0}, context->size()});
    return context->makeImage();
}

// Shared by loadRequest and finishLoad, so a replaced load fails the same way whichever side
// notices.
platform::Error replacedLoadError() {
    return GADRequestError::make(GADRequestError::kGADErrorInvalidRequest, "A later request replaced this one");
}

} // namespace

// Stops the fetch; the completion holds the banner only weakly and would do nothing anyway.
GADBannerView::~GADBannerView() {
    if (connection_)
        connection_->cancel();
}

void GADBannerView::loadRequest(const std::shared_ptr<GADRequest>& request) {
    // A replaced load still answers: a cancelled connection's answer is posted
    // here, an answer already posted arrives as replaced (finishLoad).
    if (loading_ && connection_) {
        // connection_ is cleared before the cancel. The old load's failure is posted under the old
        // generation_, before the increment, so it arrives after this call returns.
        std::exchange(connection_, nullptr)->cancel();
        finishLoadLater(generation_, replacedLoadError());
    }
    // The first load is 1 and the next is 2; an answer tagged 1 that arrives after load 2 starts
    // becomes the replaced error.
    std::uint64_t generation = ++generation_;
    loading_ = true;
    // Checked before the profile, so an empty ad unit fails even when the profile forces a fill.
    if (adUnitID_.empty()) {
        finishLoadLater(generation,
            GADRequestError::make(GADRequestError::kGADErrorInvalidRequest, "Invalid Request: no ad unit ID"));
        return;
    }
    using Result = platform::sim::DeviceProfile::AdNetworkSDKResult;
    switch (platform::sim::DeviceProfile::current().adNetworkSDK) {
    case Result::Server:
        // A null request loads as a default one: gender 0 and no optional fields.
        startServerLoad(generation, request ? *request : GADRequest());
        return;
    case Result::Fill:
        // The drawn ad has the frame's size at load time and no landing URL, so taps on it do
        // nothing.
        finishLoadLater(generation, Ad {drawnAd(frame().size), std::nullopt});
        return;
    case Result::NoFill:
        finishLoadLater(generation, GADRequestError::make(GADRequestError::kGADErrorNoFill, "No ad to show"));
        return;
    case Result::Error:
        finishLoadLater(generation,
            GADRequestError::make(GADRequestError::kGADErrorNetworkError, "The ad server could not be reached"));
        return;
    }
}

void GADBannerView::startServerLoad(std::uint64_t generation, const GADRequest& request) {
    auto url = GADAdServer::adURL(request, adUnitID_, frame().size);
    if (!url) {
        finishLoadLater(generation,
            GADRequestError::make(GADRequestError::kGADErrorInvalidRequest, "Invalid Request: bad address"));
        return;
    }
    // The weak capture keeps an in-flight load from keeping the banner alive. shared_from_this
    // needs the banner to be owned by a shared_ptr, as initWithFrame makes it.
    std::weak_ptr<GADBannerView> weak = std::static_pointer_cast<GADBannerView>(shared_from_this());
    connection_ = platform::URLConnection::sendAsynchronousRequest_queue_completionHandler(platform::URLRequest(*url),
        platform::RunLoop::main(), [weak, generation](platform::ErrorOr<platform::URLConnectionResult> answer) {
            auto self = weak.lock();
            if (!self)
                return;
            // Cleared first, so a later loadRequest does not cancel a finished connection or post
            // a replaced error for it.
            self->connection_ = nullptr;
            if (answer.isError()) {
                self->finishLoad(generation,
                    GADRequestError::make(GADRequestError::kGADErrorNetworkError, "The ad server could not be reached",
                        std::make_shared<platform::Error>(answer.error())));
                return;
            }
            auto& result = answer.value();
            auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(result.response);
            // A response that is not HTTP counts as 200, so only its body decides.
            int status = http ? http->statusCode() : 200;
            if (status < 200 || status > 299) {
                self->finishLoad(generation,
                    GADRequestError::make(GADRequestError::kGADErrorServerError,
                        platform::format("The ad server answered with status %d", status)));
                return;
            }
            // Tested after the range check, so a 500 with an empty body is a server error, not a
            // no-fill.
            if (status == 204 || result.data.empty()) {
                self->finishLoad(generation, GADRequestError::make(GADRequestError::kGADErrorNoFill, "No ad to show"));
                return;
            }
            auto image = platform::Image::imageWithData(result.data);
            if (image.isError()) {
                self->finishLoad(generation,
                    GADRequestError::make(GADRequestError::kGADErrorServerError,
                        "The ad server's answer is not an image", std::make_shared<platform::Error>(image.error())));
                return;
            }
            std::optional<platform::URL> landing;
            // Only an HTTP answer carries the header. A value that does not parse, or a relative
            // one without a scheme such as "/promo", leaves no landing URL.
            if (auto header = http ? http->valueForHTTPHeaderField(GADAdServer::LandingURLHeader) : std::nullopt)
                landing = platform::URL::URLWithString(*header);
            if (landing && landing->scheme().empty())
                landing.reset();
            self->finishLoad(generation, Ad {image.releaseValue(), std::move(landing)});
        });
}

// Posts even outcomes known now, so the delegate is never called inside loadRequest. A banner gone
// by then hears nothing.
void GADBannerView::finishLoadLater(std::uint64_t generation, platform::ErrorOr<Ad> outcome) {
    std::weak_ptr<GADBannerView> weak = std::static_pointer_cast<GADBannerView>(shared_from_this());
    platform::RunLoop::main()->dispatch([weak, generation, outcome = std::move(outcome)]() mutable {
        if (auto self = weak.lock())
            self->finishLoad(generation, std::move(outcome));
    });
}

void GADBannerView::finishLoad(std::uint64_t generation, platform::ErrorOr<Ad> outcome) {
    // Only the current generation clears loading_; a stale answer leaves the newer load marked as
    // running.
    if (generation == generation_)
        loading_ = false;
    else
        outcome = replacedLoadError();
    // The delegate may drop the banner while it hears of the load.
    auto self = shared_from_this();
    auto delegate = delegate_.lock();
    // A failure keeps the previous image and landing URL, so a failed reload goes on showing the
    // old ad.
    if (outcome.isError()) {
        if (delegate)
            delegate->adView_didFailToReceiveAdWithError(*this, outcome.error());
        return;
    }
    // Stored before the delegate is told, so adImage() read in the callback is the new ad.
    adImage_ = std::move(outcome.value().image);
    landingURL_ = std::move(outcome.value().landingURL);
    if (delegate)
        delegate->adViewDidReceiveAd(*this);
}

void GADBannerView::drawRect(platform::GraphicsContext& context, const platform::Rect& rect) {
    if (adImage_)
        context.drawImage(*adImage_, rect);
}

void GADBannerView::touchesEnded_withEvent(const platform::Touch&, const platform::Event&) {
    // A tap does nothing without an ad, without a landing URL, or while the landing screen is up.
    if (!adImage_ || !landingURL_ || presentingScreen_)
        return;
    auto root = rootViewController();
    // It also does nothing without a root controller, or when one is already presenting, so the
    // landing screen never stacks over another modal screen.
    if (!root || root->modalViewController())
        return;
    auto self = std::static_pointer_cast<GADBannerView>(shared_from_this());
    // Set before the delegate call, so a tap that comes back from the delegate is ignored.
    presentingScreen_ = true;
    if (auto delegate = delegate_.lock())
        delegate->adViewWillPresentScreen(*this);
    // The landing controller holds the banner strongly until closeAsUser.
    root->presentModalViewController_animated(std::make_shared<GADLandingViewController>(self, *landingURL_), false);
}

void GADBannerView::screenDidDismiss() {
    // Cleared before the delegate hears, so the delegate may let a new tap present again.
    presentingScreen_ = false;
    if (auto delegate = delegate_.lock())
        delegate->adViewDidDismissScreen(*this);
}
