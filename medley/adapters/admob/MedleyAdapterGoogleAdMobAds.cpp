/*
 * Turns the application delegate's answers into an ad network banner request, loads a banner with
 * it, and relays the banner's callbacks. getAd builds the request and keeps it as lastRequest_. It
 * then makes a GADBannerView with this adapter as its delegate, sets the banner as the adapter's
 * network view and starts loading. The banner's callbacks return to adViewDidReceiveAd and its
 * siblings. These become the rotation view's success or failure and the delegate's full-screen
 * notifications. Colours are sent as six-digit hex text built by hexStringFromColorComponents.
 */
#include "medley/adapters/admob/MedleyAdapterGoogleAdMobAds.h"

#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps, scales and truncates: 0.5 gives 127, 1.2 gives 255, and -0.1 gives 0. NaN is replaced
// first because std::clamp returns NaN unchanged, and converting NaN to int is undefined.
int channel(double component) {
    if (std::isnan(component))
        component = 0;
    return static_cast<int>(std::clamp(component, 0.0, 1.0) * 255);
}

} // namespace

// Clears the banner's delegate, so the banner keeps no delegate pointing at this adapter once it
// is gone.
MedleyAdapterGoogleAdMobAds::~MedleyAdapterGoogleAdMobAds() { stopBeingDelegate(); }

std::optional<std::string> MedleyAdapterGoogleAdMobAds::hexStringFromColorComponents(
    platform::ColorSpaceModel model, std::span<const double> components) {
    double red, green, blue;
    switch (model) {
    case platform::ColorSpaceModel::Monochrome:
        if (components.empty())
            return std::nullopt;
        // One grey component fills all three channels: {0.5} gives "7F7F7F".
        red = green = blue = components[0];
        break;
    case platform::ColorSpaceModel::RGB:
        // Only the first three components are read, so a trailing alpha is ignored: {1, 0.5, 0, 1}
        // gives "FF7F00".
        if (components.size() < 3)
            return std::nullopt;
        red = components[0];
        green = components[1];
        blue = components[2];
        break;
    default:
        return std::nullopt;
    }
    return platform::format("%02X%02X%02X", channel(red), channel(green), channel(blue));
}

std::optional<std::string> MedleyAdapterGoogleAdMobAds::hexStringFromUIColor(const platform::Color& color) {
    const auto components = color.components();
    return hexStringFromColorComponents(color.colorSpaceModel(), components);
}

std::string MedleyAdapterGoogleAdMobAds::publisherId() const {
    // The delegate's answer wins. Otherwise the network entry's pubid text is used, and an empty
    // string when there is neither.
    if (auto delegate = medleyDelegate())
        if (auto publisher = delegate->admobPublisherID())
            return *publisher;
    auto pubId = networkConfig() ? networkConfig()->pubId() : std::nullopt;
    const std::string* text = pubId ? pubId->text() : nullptr;
    return text ? *text : std::string();
}

std::shared_ptr<GADRequest> MedleyAdapterGoogleAdMobAds::buildRequest() const {
    auto request = GADRequest::request();
    std::map<std::string, std::string> parameters;
    auto delegate = medleyDelegate();
    // Parameters are gathered in a map and set on the request only when at least one was added.
    if (delegate && delegate->medleyTestMode())
        parameters["adtest"] = "on";
    if (auto color = delegate ? delegate->medleyAdBackgroundColor() : std::nullopt)
        if (auto hex = hexStringFromUIColor(*color))
            parameters["color_bg"] = *hex;
    if (auto color = delegate ? delegate->medleyTextColor() : std::nullopt)
        if (auto hex = hexStringFromUIColor(*color))
            parameters["color_text"] = *hex;
    if (!parameters.empty())
        request->setAdditionalParameters(std::move(parameters));

    auto location = delegate ? delegate->locationInfo() : std::nullopt;
    // Location is sent only when the delegate supplies one and the configuration turns location
    // on; either alone is not enough.
    if (location && medleyConfig() && medleyConfig()->locationOn())
        request->setLocationWithLatitude_longitude_accuracy(
            location->latitude, location->longitude, location->horizontalAccuracy);

    auto gender = delegate ? delegate->gender() : std::nullopt;
    // Only exactly "m" or "f" pick a gender; any other text, or no answer, gives unknown.
    request->setGender(gender == "m" ? kGADGenderMale : gender == "f" ? kGADGenderFemale : kGADGenderUnknown);

    if (auto birthday = delegate ? delegate->dateOfBirth() : std::nullopt)
        request->setBirthday(*birthday);

    if (auto keywords = delegate ? delegate->keywords() : std::nullopt) {
        // Every single space separates two words; empty words are kept.
        std::vector<std::string> words;
        std::string_view rest = *keywords;
        // Splits on each single space: "cars  boats " gives "cars", "", "boats" and "".
        for (auto space = rest.find(' '); space != std::string_view::npos; space = rest.find(' ')) {
            words.emplace_back(rest.substr(0, space));
            rest.remove_prefix(space + 1);
        }
        words.emplace_back(rest);
        request->setKeywords(std::move(words));
    }
    return request;
}

void MedleyAdapterGoogleAdMobAds::getAd() {
    // Stored before the banner is made, so lastRequest() always reflects the most recent getAd
    // even if loading fails.
    lastRequest_ = buildRequest();
    auto delegate = medleyDelegate();
    auto banner = GADBannerView::initWithFrame(delegate ? delegate->admobBounds() : platform::Rect());
    banner->setAdUnitID(publisherId());
    // The banner's delegate is this adapter, taken from shared_from_this, so the adapter must be
    // owned by a shared_ptr when getAd runs.
    banner->setDelegate(std::static_pointer_cast<MedleyAdapterGoogleAdMobAds>(shared_from_this()));
    banner->setRootViewController(delegate ? delegate->viewControllerForPresentingModalView() : nullptr);
    // Set as the network view before loading starts, so stopBeingDelegate can find the banner even
    // while the load is under way.
    setAdNetworkView(banner);
    banner->loadRequest(lastRequest_);
}

void MedleyAdapterGoogleAdMobAds::stopBeingDelegate() {
    // Does nothing when the network view is absent or is not a banner.
    if (auto banner = std::dynamic_pointer_cast<GADBannerView>(adNetworkView()))
        banner->setDelegate({});
}

void MedleyAdapterGoogleAdMobAds::adViewDidReceiveAd(GADBannerView& banner) {
    // The banner itself is handed over as the ad view.
    if (auto view = medleyView())
        view->adapter_didReceiveAdView(*this, std::static_pointer_cast<platform::View>(banner.shared_from_this()));
}

void MedleyAdapterGoogleAdMobAds::adView_didFailToReceiveAdWithError(GADBannerView&, const platform::Error& error) {
    notifyViewOfFailure(error);
}

// Pairs with adViewDidDismissScreen, which lowers the full-screen state this raises.
void MedleyAdapterGoogleAdMobAds::adViewWillPresentScreen(GADBannerView&) { helperNotifyDelegateOfFullScreenModal(); }

void MedleyAdapterGoogleAdMobAds::adViewDidDismissScreen(GADBannerView&) {
    helperNotifyDelegateOfFullScreenModalDismissal();
}
