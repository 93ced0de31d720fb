/*
 * Fetches one banner from the MdotM feed in two connection phases. getAd builds a query address
 * against the configured or default host and starts the feed connection. The shared connections
 * object calls back adConnections_didLoad or adConnections_didFail with the phase. A feed body
 * that parses builds a MedleyCustomAdView from the first array element and starts the image
 * connection, and a decoded image completes the view and hands it to the rotation view.
 * requesting_ is set when a request starts and cleared on each path that ends it. A tap on the
 * view is routed by its launch type, and closing the in-app browser reports the modal's dismissal.
 */
#include "medley/adapters/mdotm/MedleyAdapterMdotM.h"

#include "medley/internal/MedleyDocumentNumbers.h"
#include "medley/internal/MedleyError.h"
#include "medley/internal/MedleyLog.h"
#include "medley/internal/MedleyService.h"
#include "platform/core/Format.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PercentEscapes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "json/CJSONDeserializer.h"

#include <algorithm>

namespace {

using platform::LogLevel;

// Null both when the key is absent and when its value is not text; the pointer refers into info
// and lives only as long as it does.
const std::string* textField(const platform::Dictionary& info, std::string_view key) {
    const platform::Value* value = info.find(key);
    return value ? value->text() : nullptr;
}

// Rejects text that does not parse and text with no scheme, such as a bare path, so only absolute
// addresses reach a connection or the view.
std::optional<platform::URL> absoluteURL(const std::string& text) {
    auto url = platform::URL::URLWithString(text);
    if (!url || url->scheme().empty())
        return std::nullopt;
    return url;
}

// One query value: escaped as the whole address would be, and "&", "=" and
// "+" too, so that no value can end itself or start another parameter.
std::string queryValue(std::string_view value) {
    // The base escape handles the address-level characters; the loop then adds the three
    // separators it leaves alone, so "x=1&y" becomes "x%3D1%26y".
    std::string escaped = platform::stringByAddingPercentEscapesUsingEncoding(value);
    std::string result;
    result.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '&')
            result += "%26";
        else if (c == '=')
            result += "%3D";
        else if (c == '+')
            result += "%2B";
        else
            result += c;
    }
    return result;
}

// Empty text when there is no main bundle or the key's value is not text, so the user agent still
// formats with blank parts.
std::string infoText(std::string_view key) {
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle)
        return {};
    const platform::Value& value = bundle->objectForInfoDictionaryKey(key);
    if (const std::string* text = value.text())
        return *text;
    return {};
}

MedleyError error(MedleyError::Code code, std::string description) { return MedleyError(code, std::move(description)); }

} // namespace

// Detaching here keeps the ad view from calling back into the adapter while it is destroyed.
MedleyAdapterMdotM::~MedleyAdapterMdotM() { stopBeingDelegate(); }

// False without a delegate, so the query then carries test=0.
bool MedleyAdapterMdotM::useTestAd() {
    auto delegate = medleyDelegate();
    return delegate && delegate->medleyTestMode();
}

// A configured Info.plist URL wins; otherwise the root of the mediation host is used, or the base
// URL itself if that resolution fails.
platform::URL MedleyAdapterMdotM::serviceURL() {
    if (auto configured = MedleyService::infoDictionaryHTTPURL(InfoDictionaryKey))
        return *configured;
    // The mediation service's host, at its root.
    auto root = platform::URL::URLWithString_relativeToURL("/", MedleyService::baseURL());
    return root ? *root : MedleyService::baseURL();
}

// The network entry's pubId gives the app key, using its description when it is not text (for
// example a number). The delegate's MdotMApplicationKey, when present, overrides it.
std::string MedleyAdapterMdotM::feedAddressText() {
    std::string appKey;
    if (networkConfig())
        if (auto pubId = networkConfig()->pubId())
            appKey = pubId->text() ? *pubId->text() : pubId->description();
    auto delegate = medleyDelegate();
    if (delegate)
        if (auto key = delegate->MdotMApplicationKey())
            appKey = *key;
    const platform::Device& device = platform::Device::currentDevice();
    std::string userAgent
        = platform::format("%@ %@ (%@; %@ %@; %@)", infoText("CFBundleDisplayName"), infoText("CFBundleVersion"),
            device.model(), device.systemName(), device.systemVersion(), platform::Locale::currentLocaleIdentifier());
    // Every value that comes from the device, bundle or delegate goes through queryValue, while
    // ClientVersion, APIKey and the fixed 320×50 size are inserted as they are.
    return platform::format("/ads/feed.php?appver=%d&v=%@&apikey=%@&appkey=%@&deviceid=%@&width=320&height=50"
                            "&fmt=json&ua=%@&test=%d",
        ClientVersion, queryValue(device.systemVersion()), APIKey, queryValue(appKey),
        queryValue(device.uniqueIdentifier()), queryValue(userAgent), useTestAd() ? 1 : 0);
}

// Created lazily because shared_from_this is only usable once the adapter is owned. The
// connections hold the adapter weakly, so a running connection does not keep it alive, and the
// same object serves both phases.
void MedleyAdapterMdotM::startConnection(
    MedleyAdConnections::Phase phase, const platform::URL& url, std::uint64_t maximumLength) {
    if (!connections_)
        connections_ = std::make_shared<MedleyAdConnections>(std::weak_ptr<MedleyAdConnections::Client>(
            std::static_pointer_cast<MedleyAdapterMdotM>(shared_from_this())));
    connections_->start(phase, url, maximumLength);
}

void MedleyAdapterMdotM::getAd() {
    {
        // The lock covers only the check-and-set, so overlapping getAd calls start at most one
        // request.
        std::lock_guard lock(requestingLock_);
        if (requesting_)
            return;
        requesting_ = true;
    }
    std::string text = feedAddressText();
    // The feed text begins with "/", so resolving it keeps the host's scheme and authority and
    // replaces its path.
    auto address = platform::URL::URLWithString_relativeToURL(text, serviceURL());
    if (!address) {
        // Reported on a later turn: getAd never answers from within itself.
        requesting_ = false;
        notifyViewOfFailureLater(error(MedleyError::AdServerConnection, "Error connecting to MdotM ad server"));
        return;
    }
    // Logs the unescaped query when it decodes, else the raw text.
    medley::mediationLog().write(LogLevel::Debug, "Requesting MdotM ad (%@) %@",
        platform::stringByReplacingPercentEscapesUsingEncoding(text).value_or(text), *address);
    startConnection(MedleyAdConnections::Phase::Description, *address, MaximumFeedLength);
}

void MedleyAdapterMdotM::stopBeingDelegate() {
    if (adView_)
        adView_->setDelegate({});
}

void MedleyAdapterMdotM::failRequest(std::optional<platform::Error> failure) {
    // The view may drop this adapter when it hears of the failure.
    auto self = shared_from_this();
    requesting_ = false;
    notifyViewOfFailure(std::move(failure));
}

void MedleyAdapterMdotM::adConnections_didFail(MedleyAdConnections::Phase phase, const platform::Error& error) {
    auto underlying = std::make_shared<const platform::Error>(error);
    // The phase only chooses the message; the connection's own error is attached as the underlying
    // cause.
    if (phase == MedleyAdConnections::Phase::Description)
        failRequest(MedleyError(MedleyError::AdServerConnection, "Error connecting to MdotM ad server", underlying));
    else
        failRequest(
            MedleyError(MedleyError::AdServerConnection, "Error connecting to MdotM to fetch image", underlying));
}

void MedleyAdapterMdotM::adConnections_didLoad(MedleyAdConnections::Phase phase, const platform::Bytes& body) {
    if (phase == MedleyAdConnections::Phase::Description) {
        std::optional<platform::Error> failure;
        // A false result means no image request was started, so the request ends here with
        // whatever error the parser left (possibly none).
        if (!parseAdData_error(body, &failure))
            failRequest(std::move(failure));
    } else {
        imageDidLoad(body);
    }
}

// Both bounds are exclusive: ad_type with 0 and 6 accepts 1 to 5, and launch_type with 0 and 4
// accepts 1 to 3. An ad_type of 6 fails with "Invalid value for ad_type - 6".
bool MedleyAdapterMdotM::parseEnums_adInfo_minVal_maxVal_fieldName_error(int* value, const platform::Dictionary& adInfo,
    int minVal, int maxVal, std::string_view fieldName, std::optional<platform::Error>* failure) {
    const platform::Value* field = adInfo.find(fieldName);
    if (!field) {
        if (failure)
            *failure = error(MedleyError::AdInvalid, platform::format("MdotM ad data has no '%@' field", fieldName));
        return false;
    }
    // A number or numeric text has an integer value; null, arrays and objects have none.
    std::int32_t v = 0;
    // value may be null when only the check is wanted. A value that cannot be read leaves v at 0,
    // and that 0 is what the error message shows.
    if (medley::readInteger(field, v) && minVal < v && v < maxVal) {
        if (value)
            *value = v;
        return true;
    }
    if (failure)
        *failure
            = error(MedleyError::AdInvalid, platform::format("MdotM ad data: Invalid value for %@ - %d", fieldName, v));
    return false;
}

bool MedleyAdapterMdotM::parseAdData_error(const platform::Bytes& data, std::optional<platform::Error>* failure) {
    // Each early exit writes its reason (or none) only when the caller gave a slot, then returns
    // false.
    auto fail = [&](std::optional<platform::Error> reason) {
        if (failure)
            *failure = std::move(reason);
        return false;
    };
    platform::Error codecError("", 0);
    // codecError is overwritten by the deserializer on failure and then attached as the cause.
    auto decoded = CJSONDeserializer::deserializer()->deserialize_error(data, &codecError);
    if (!decoded)
        return fail(MedleyError(MedleyError::AdParse, "Error parsing MdotM ad JSON from server",
            std::make_shared<const platform::Error>(codecError)));
    const platform::Array* ads = decoded->array();
    if (!ads)
        return fail(error(MedleyError::AdInvalid, "Expected top-level dictionary in MdotM ad data"));
    // An empty array or a first element that is no object ends the request with no error value;
    // any elements after the first are ignored.
    if (ads->empty() || !ads->front().dictionary())
        return fail(std::nullopt);
    const platform::Dictionary& info = *ads->front().dictionary();

    // Neither field is required: a missing ad_text draws empty text, and a missing landing_url
    // leaves the tap with nothing to open.
    const std::string* adText = textField(info, "ad_text");
    const std::string* landingText = textField(info, "landing_url");
    int adType = 0;
    int launchType = 0;
    // Short-circuits, so launch_type is only checked once ad_type passes; the checker writes its
    // own error into failure.
    if (!parseEnums_adInfo_minVal_maxVal_fieldName_error(&adType, info, 0, 6, "ad_type", failure)
        || !parseEnums_adInfo_minVal_maxVal_fieldName_error(&launchType, info, 0, 4, "launch_type", failure))
        return false;

    using medley::mediationLog;
    std::optional<platform::URL> landingURL;
    if (!landingText)
        mediationLog().write(LogLevel::Warning, "No redirect URL for MdotM ad");
    else if (!(landingURL = absoluteURL(*landingText)))
        mediationLog().write(LogLevel::Warning, "MdotM ad: Malformed redirect URL string %@", *landingText);
    // Copied into an optional only so the debug log can show an absent text distinctly.
    std::optional<std::string> text = adText ? std::optional(*adText) : std::nullopt;
    mediationLog().write(
        LogLevel::Debug, "Got MdotM ad %@ %@ %d %d %d", text, landingURL, adType, launchType, AnimationType);

    std::shared_ptr<MedleyAdapterMdotM> self = std::static_pointer_cast<MedleyAdapterMdotM>(shared_from_this());
    auto view = std::make_shared<MedleyCustomAdView>();
    // The adapter becomes the view's delegate through a weak reference. Without delegate or
    // configuration colours, the background is opaque grey at 0.3 and the text is white; no
    // click-metrics URL is passed.
    view->initWithDelegate_text_redirectURL_clickMetricsURL_adType_launchType_animType_backgroundColor_textColor(
        std::weak_ptr<MedleyCustomAdViewDelegate>(self), adText ? *adText : std::string(), landingURL, std::nullopt,
        adType, launchType, AnimationType, helperBackgroundColorToUse().value_or(platform::Color {0.3, 0.3, 0.3, 1}),
        helperTextColorToUse().value_or(platform::Color::whiteColor()));
    // Stored before the image arrives so imageDidLoad can fill this view and adTapped can
    // recognise it.
    adView_ = view;
    setAdNetworkView(view);

    // An img_url that is missing or not text ends the request with no error value.
    const std::string* imageText = textField(info, "img_url");
    if (!imageText)
        return fail(std::nullopt);
    // An empty or malformed address fails as its connection would, so the request always ends.
    auto imageURL = absoluteURL(*imageText);
    if (!imageURL)
        return fail(error(MedleyError::AdServerConnection, "Error connecting to MdotM to fetch image"));
    mediationLog().write(LogLevel::Debug, "Request MdotM ad image at %@", *imageURL);
    // The image body is capped at MaximumImageLength (4 MiB), the feed at 64 KiB.
    startConnection(MedleyAdConnections::Phase::Image, *imageURL, MaximumImageLength);
    return true;
}

void MedleyAdapterMdotM::imageDidLoad(const platform::Bytes& imageData) {
    auto decoded = platform::Image::imageWithData(imageData);
    // A decoding error and a null image are treated alike as no image.
    std::shared_ptr<platform::Image> image = decoded.isError() ? nullptr : decoded.value();
    // Without a decoded image or a view to put it in, the request ends with an AdImage failure.
    if (!image || !adView_) {
        failRequest(error(MedleyError::AdImage, "Cannot initialize MdotM ad image from data"));
        return;
    }
    auto self = shared_from_this();
    adView_->setImage(std::move(image));
    adView_->setNeedsDisplay();
    // Cleared before the view is told, so the view may start the next request while handling this
    // ad.
    requesting_ = false;
    if (auto view = medleyView())
        view->adapter_didReceiveAdView(*this, adView_);
}

void MedleyAdapterMdotM::adTapped(MedleyCustomAdView& view) {
    // Taps from a view other than the current one are ignored.
    if (&view != adView_.get())
        return;
    // The view may be replaced while the tap is handled.
    auto keep = adView_;
    auto self = shared_from_this();
    using medley::mediationLog;
    const auto& landing = view.redirectURL();
    if (!landing) {
        mediationLog().write(LogLevel::Error, "MdotM ad redirect URL is nil");
        return;
    }
    // Launch type 1 opens the system browser and 2 opens the in-app browser. Type 3 passes parsing
    // but reaches the default branch and is only logged.
    switch (view.launchType()) {
    case 1:
        platform::Application::sharedApplication().openURL(*landing);
        break;
    case 2: {
        auto delegate = medleyDelegate();
        // The presenting controller is null without a delegate; a null browser means presenting
        // failed, and nothing is announced.
        auto browser = landingBrowser_.present(delegate ? delegate->viewControllerForPresentingModalView() : nullptr,
            std::weak_ptr<MedleyWebBrowserControllerDelegate>(std::static_pointer_cast<MedleyAdapterMdotM>(self)),
            view.animType());
        if (!browser) {
            mediationLog().write(LogLevel::Error, "Cannot open URL '%@' for MdotM ad", *landing);
            break;
        }
        // The full-screen notice comes before loading, and its dismissal is reported from
        // webBrowserClosed.
        helperNotifyDelegateOfFullScreenModal();
        browser->loadURL(*landing);
        break;
    }
    default:
        mediationLog().write(LogLevel::Error, "MdotM ad: Unsupported launch type %d", view.launchType());
    }
}

void MedleyAdapterMdotM::webBrowserClosed(MedleyWebBrowserController& controller) {
    auto self = shared_from_this();
    // The dismissal is reported only when releaseIfClosed returns true, so it pairs with the
    // notice sent when the browser was presented.
    if (landingBrowser_.releaseIfClosed(controller))
        helperNotifyDelegateOfFullScreenModalDismissal();
}
