/*
 * Fetches and shows house ads in two connection phases. getAd builds a request address from the
 * delegate's or the service's base, adding the app key, network id, locale and, when allowed,
 * location, then starts the description connection. The description body is handled by
 * parseAdData_error. It decodes the JSON and checks three enum fields, then makes a
 * MedleyCustomAdView as the network view and starts the image connection. imageDidLoad puts the
 * image into that view and reports it. Every failure passes through failRequest, which clears
 * requesting_ before telling the view. A tap pings the click-metrics address and opens the landing
 * page, and closing the in-app browser lowers the full-screen state.
 */
#include "medley/adapters/custom/MedleyAdapterCustom.h"

#include "medley/internal/MedleyDocumentNumbers.h"
#include "medley/internal/MedleyError.h"
#include "medley/internal/MedleyLog.h"
#include "medley/internal/MedleyMetricPing.h"
#include "medley/internal/MedleyService.h"
#include "platform/core/Format.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "json/CJSONDeserializer.h"

#include <algorithm>

namespace {

using platform::LogLevel;

// Gives the key's text, or null when the key is missing or its value is not text.
const std::string* textField(const platform::Dictionary& info, std::string_view key) {
    const platform::Value* value = info.find(key);
    return value ? value->text() : nullptr;
}

// An address an ad can use: a valid URL with a scheme.
std::optional<platform::URL> absoluteURL(const std::string& text) {
    // A relative text such as "ads/banner.png" parses but has no scheme, so it gives none.
    auto url = platform::URL::URLWithString(text);
    if (!url || url->scheme().empty())
        return std::nullopt;
    return url;
}

// An address field of the description: missing and malformed values are logged and give none.
std::optional<platform::URL> addressField(const platform::Dictionary& info, std::string_view key,
    std::string_view missingText, std::string_view malformedFormat) {
    // A missing field logs missingText, and a malformed one logs malformedFormat with its text.
    // Both give none without failing the ad.
    const std::string* text = textField(info, key);
    if (!text) {
        medley::mediationLog().write(LogLevel::Warning, missingText);
        return std::nullopt;
    }
    auto url = absoluteURL(*text);
    if (!url)
        medley::mediationLog().write(LogLevel::Warning, malformedFormat, *text);
    return url;
}

MedleyError error(MedleyError::Code code, std::string description) { return MedleyError(code, std::move(description)); }

} // namespace

MedleyAdapterCustom::~MedleyAdapterCustom() { stopBeingDelegate(); }

void MedleyAdapterCustom::startConnection(
    MedleyAdConnections::Phase phase, const platform::URL& url, std::uint64_t maximumLength) {
    // Created on first use with a weak client pointer to this adapter, so the connections do not
    // keep the adapter alive. shared_from_this requires the adapter to be owned by a shared_ptr.
    if (!connections_)
        connections_ = std::make_shared<MedleyAdConnections>(std::weak_ptr<MedleyAdConnections::Client>(
            std::static_pointer_cast<MedleyAdapterCustom>(shared_from_this())));
    connections_->start(phase, url, maximumLength);
}

std::shared_ptr<platform::URLConnection> MedleyAdapterCustom::adConnection() const {
    return connections_ ? connections_->connection(MedleyAdConnections::Phase::Description) : nullptr;
}

std::shared_ptr<platform::URLConnection> MedleyAdapterCustom::imageConnection() const {
    return connections_ ? connections_->connection(MedleyAdConnections::Phase::Image) : nullptr;
}

std::optional<platform::URL> MedleyAdapterCustom::requestAddress() {
    auto delegate = medleyDelegate();
    auto base = delegate ? delegate->medleyCustomAdURL() : std::nullopt;
    // Falls back to the service's address for DefaultScript. When neither is available, no address
    // results and getAd reports a connection failure.
    if (!base)
        base = MedleyService::addressOf(DefaultScript);
    if (!base)
        return std::nullopt;

    // With no configuration, the app key and network id are sent as empty values.
    std::string appKey = medleyConfig() ? medleyConfig()->appKey() : std::string();
    std::string nid = networkConfig() ? networkConfig()->nid() : std::string();
    std::string locale = platform::Locale::currentLocaleIdentifier();
    using medley::mediationLog;
    std::string query;
    if (medleyConfig() && medleyConfig()->locationOn()) {
        mediationLog().write(LogLevel::Debug, "Allow location access in custom ad");
        // The adapter never starts location updates; without the
        // application's location there is no fix, and the text is zeros.
        auto location = delegate ? delegate->locationInfo() : std::nullopt;
        std::string locationText
            = platform::format("%lf,%lf", location ? location->latitude : 0.0, location ? location->longitude : 0.0);
        // The timestamp is the main run loop clock's seconds since 1970.
        double now = platform::RunLoop::main()->clock().now().secondsSince1970;
        // Every text value goes through queryValue before being placed in the query. With no
        // location fix, the location value is "0.000000,0.000000".
        query
            = platform::format("?appver=%d&country_code=%@&appid=%@&nid=%@&location=%@&location_timestamp=%lf&client=1",
                ClientVersion, MedleyMetricPing::queryValue(locale), MedleyMetricPing::queryValue(appKey),
                MedleyMetricPing::queryValue(nid), MedleyMetricPing::queryValue(locationText), now);
    } else {
        mediationLog().write(LogLevel::Debug, "Do not allow location access in custom ad");
        query = platform::format("?appver=%d&country_code=%@&appid=%@&nid=%@&client=1", ClientVersion,
            MedleyMetricPing::queryValue(locale), MedleyMetricPing::queryValue(appKey),
            MedleyMetricPing::queryValue(nid));
    }
    // Resolving a query-only reference against the base keeps the base's path and replaces its
    // query.
    return platform::URL::URLWithString_relativeToURL(query, *base);
}

void MedleyAdapterCustom::getAd() {
    {
        // The lock covers only the check-and-set. A second getAd during a request returns here
        // with no callback at all.
        std::lock_guard lock(requestingLock_);
        if (requesting_)
            return;
        requesting_ = true;
    }
    auto address = requestAddress();
    if (!address) {
        // Reported on a later turn: getAd never answers from within itself.
        requesting_ = false;
        notifyViewOfFailureLater(error(MedleyError::AdServerConnection, "Error connecting to custom ad server"));
        return;
    }
    medley::mediationLog().write(LogLevel::Debug, "Requesting custom ad at %@", *address);
    // The description body is limited to MaximumDescriptionLength bytes.
    startConnection(MedleyAdConnections::Phase::Description, *address, MaximumDescriptionLength);
}

void MedleyAdapterCustom::stopBeingDelegate() {
    if (adView_)
        adView_->setDelegate({});
}

void MedleyAdapterCustom::failRequest(platform::Error failure) {
    // The view may drop this adapter when it hears of the failure.
    auto self = shared_from_this();
    requesting_ = false;
    notifyViewOfFailure(std::move(failure));
}

void MedleyAdapterCustom::adConnections_didFail(MedleyAdConnections::Phase phase, const platform::Error& error) {
    // The connection's own error is kept as the underlying error of the MedleyError reported.
    auto underlying = std::make_shared<const platform::Error>(error);
    if (phase == MedleyAdConnections::Phase::Description)
        failRequest(MedleyError(MedleyError::AdServerConnection, "Error connecting to custom ad server", underlying));
    else
        failRequest(MedleyError(
            MedleyError::AdServerConnection, "Error connecting to custom ad server to fetch image", underlying));
}

void MedleyAdapterCustom::adConnections_didLoad(MedleyAdConnections::Phase phase, const platform::Bytes& body) {
    if (phase == MedleyAdConnections::Phase::Description) {
        std::optional<platform::Error> failure;
        // When parsing fails without saying why, a generic invalid-ad error is reported, so the
        // request still ends with exactly one failure.
        if (!parseAdData_error(body, &failure))
            failRequest(failure.value_or(error(MedleyError::AdInvalid, "Error initializing Medley custom ad view")));
    } else {
        imageDidLoad(body);
    }
}

bool MedleyAdapterCustom::parseEnums_adInfo_minVal_maxVal_fieldName_error(int* value,
    const platform::Dictionary& adInfo, int minVal, int maxVal, std::string_view fieldName,
    std::optional<platform::Error>* failure) {
    const platform::Value* field = adInfo.find(fieldName);
    if (!field) {
        if (failure)
            *failure = error(MedleyError::AdInvalid, platform::format("Custom ad data has no '%@' field", fieldName));
        return false;
    }
    // A number or numeric text has an integer value; null, arrays and objects have none.
    std::int32_t v = 0;
    // Both bounds are exclusive. The calls below accept ad_type 1 to 5, launch_type 1 to 3 and
    // webview_animation_type 0 to 9. An ad_type of 6, for example, fails with "Invalid value for
    // ad_type - 6".
    if (medley::readInteger(field, v) && minVal < v && v < maxVal) {
        if (value)
            *value = v;
        return true;
    }
    if (failure)
        *failure
            = error(MedleyError::AdInvalid, platform::format("Custom ad: Invalid value for %@ - %d", fieldName, v));
    return false;
}

bool MedleyAdapterCustom::parseAdData_error(const platform::Bytes& data, std::optional<platform::Error>* failure) {
    auto fail = [&](platform::Error reason) {
        if (failure)
            *failure = std::move(reason);
        return false;
    };
    // Placeholder error that the deserializer fills in when decoding fails; it becomes the
    // underlying error of the parse failure.
    platform::Error codecError("", 0);
    auto decoded = CJSONDeserializer::deserializer()->deserialize_error(data, &codecError);
    if (!decoded)
        return fail(MedleyError(MedleyError::AdParse, "Error parsing custom ad JSON from server",
            std::make_shared<const platform::Error>(codecError)));
    const platform::Dictionary* info = decoded->dictionary();
    // Valid JSON that is not an object, such as an array, fails as an invalid ad rather than a
    // parse error.
    if (!info)
        return fail(error(MedleyError::AdInvalid, "Expected top-level dictionary in custom ad data"));

    const std::string* adText = textField(*info, "ad_text");
    int adType = 0;
    int launchType = 0;
    int animType = 0;
    // The checks short-circuit, so the first bad field's error is the one left in failure and
    // later fields are not read.
    if (!parseEnums_adInfo_minVal_maxVal_fieldName_error(&adType, *info, 0, 6, "ad_type", failure)
        || !parseEnums_adInfo_minVal_maxVal_fieldName_error(&launchType, *info, 0, 4, "launch_type", failure)
        || !parseEnums_adInfo_minVal_maxVal_fieldName_error(
            &animType, *info, -1, 10, "webview_animation_type", failure))
        return false;

    // Missing or malformed addresses still let the ad be shown. A tap then skips the click ping or
    // logs the missing redirect.
    auto redirectURL = addressField(
        *info, "redirect_url", "No redirect URL for custom ad", "Custom ad: Malformed redirect URL string %@");
    auto metricsURL = addressField(
        *info, "metrics_url", "No click metric URL for custom ad", "Malformed click metrics URL string %@");
    // Copied only for the log line that follows.
    std::optional<std::string> text = adText ? std::optional(*adText) : std::nullopt;
    medley::mediationLog().write(LogLevel::Debug, "Got custom ad '%@' %@ %@ %d %d %d", text, redirectURL, metricsURL,
        adType, launchType, animType);

    std::shared_ptr<MedleyAdapterCustom> self = std::static_pointer_cast<MedleyAdapterCustom>(shared_from_this());
    // The view is built before the image arrives. Its colours fall back to a 0.3 grey background
    // and white text when no colour is chosen.
    auto view = std::make_shared<MedleyCustomAdView>();
    view->initWithDelegate_text_redirectURL_clickMetricsURL_adType_launchType_animType_backgroundColor_textColor(
        std::weak_ptr<MedleyCustomAdViewDelegate>(self), adText ? *adText : std::string(), redirectURL, metricsURL,
        adType, launchType, animType, helperBackgroundColorToUse().value_or(platform::Color {0.3, 0.3, 0.3, 1}),
        helperTextColorToUse().value_or(platform::Color::whiteColor()));
    // Kept as adView_ and as the network view before the image request, so stopBeingDelegate and
    // imageDidLoad reach this view.
    adView_ = view;
    setAdNetworkView(view);

    scale_ = platform::Screen::mainScreen().scale();
    const std::string* imageText = nullptr;
    // On a scale-2 screen, image banners prefer the 640x100 image. When it is missing or empty,
    // scale_ drops to 1 and img_url is used, so imageDidLoad does not treat an ordinary image as
    // high resolution. Text ads always use img_url.
    if (scale_ == 2.0 && adType == MedleyCustomAdView::ImageBanner) {
        imageText = textField(*info, "img_url_640x100");
        if (!imageText || imageText->empty()) {
            scale_ = 1.0;
            imageText = nullptr;
        }
    }
    if (!imageText)
        imageText = textField(*info, "img_url");
    // An ad without a usable image address cannot be shown: it fails as an
    // image connection would, so the request always ends.
    auto imageURL = imageText ? absoluteURL(*imageText) : std::nullopt;
    if (!imageURL)
        return fail(error(MedleyError::AdServerConnection, "Error connecting to custom ad server to fetch image"));
    medley::mediationLog().write(LogLevel::Debug, "Request custom ad image at %@", *imageURL);
    // The image body is limited to MaximumImageLength bytes.
    startConnection(MedleyAdConnections::Phase::Image, *imageURL, MaximumImageLength);
    return true;
}

void MedleyAdapterCustom::imageDidLoad(const platform::Bytes& imageData) {
    auto decoded = platform::Image::imageWithData(imageData);
    // A decoding failure becomes a null image, which fails below.
    std::shared_ptr<platform::Image> image = decoded.isError() ? nullptr : decoded.value();
    // Re-made at scale 2 with the same orientation, to match the high-resolution image chosen in
    // parseAdData_error.
    if (image && scale_ == 2.0)
        image = platform::Image::imageWithImage_scale_orientation(*image, 2.0, image->imageOrientation());
    // Also fails when no view is kept, since there is nothing to show the image in.
    if (!image || !adView_) {
        failRequest(error(MedleyError::AdImage, "Cannot initialize custom ad image from data"));
        return;
    }
    // Keeps the adapter alive while the rotation view is told, since the view may drop it.
    auto self = shared_from_this();
    adView_->setImage(std::move(image));
    adView_->setNeedsDisplay();
    // Cleared before the success is reported, so a new getAd from within the callback is not
    // ignored.
    requesting_ = false;
    if (auto view = medleyView())
        view->adapter_didReceiveAdView(*this, adView_);
}

void MedleyAdapterCustom::adTapped(MedleyCustomAdView& view) {
    // Taps from a view that is no longer the current ad view are ignored.
    if (&view != adView_.get())
        return;
    // The view may be replaced while the tap is handled.
    auto keep = adView_;
    auto self = shared_from_this();
    using medley::mediationLog;
    // The click ping is sent before the landing address is checked, so a tap is counted even when
    // there is nowhere to go.
    if (const auto& metrics = view.clickMetricsURL()) {
        MedleyMetricPing::send(*metrics);
        mediationLog().write(LogLevel::Debug, "Sent custom ad click ping to %@", *metrics);
    }
    const auto& landing = view.redirectURL();
    if (!landing) {
        mediationLog().write(LogLevel::Error, "Custom ad redirect URL is nil");
        return;
    }
    switch (view.launchType()) {
    // Launch type 1 opens the landing page in the system browser; a refusal is only logged.
    case 1:
        mediationLog().write(LogLevel::Debug, "Opening URL '%@' for custom ad", *landing);
        if (!platform::Application::sharedApplication().openURL(*landing))
            mediationLog().write(LogLevel::Error, "Cannot open URL '%@' for custom ad", *landing);
        break;
    case 2: {
        auto delegate = medleyDelegate();
        // Returns null when there is no presenting controller or it is already showing something
        // else. In that case the full-screen state is never raised.
        auto browser = landingBrowser_.present(delegate ? delegate->viewControllerForPresentingModalView() : nullptr,
            std::weak_ptr<MedleyWebBrowserControllerDelegate>(std::static_pointer_cast<MedleyAdapterCustom>(self)),
            view.animType());
        if (!browser) {
            mediationLog().write(LogLevel::Error, "Cannot open URL '%@' for custom ad", *landing);
            break;
        }
        // Raised only once the browser is shown; webBrowserClosed lowers it again.
        helperNotifyDelegateOfFullScreenModal();
        browser->loadURL(*landing);
        break;
    }
    default:
        mediationLog().write(LogLevel::Error, "Custom ad: Unsupported launch type %d", view.launchType());
    }
}

void MedleyAdapterCustom::webBrowserClosed(MedleyWebBrowserController& controller) {
    // Keeps the adapter alive while the dismissal is reported.
    auto self = shared_from_this();
    // Only the kept browser's close lowers the full-screen state, so a stray close cannot report a
    // second dismissal.
    if (landingBrowser_.releaseIfClosed(controller))
        helperNotifyDelegateOfFullScreenModalDismissal();
}
