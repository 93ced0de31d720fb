#pragma once
// MedleyAdapterMdotM — the adapter for network type 12: the MdotM ad feed. One
// request asks the feed ("/ads/feed.php" on the MdotM host) for a JSON array
// whose first element describes the ad, then fetches the ad's image, builds a
// MedleyCustomAdView and hands it to the rotation view. Every failure ends in
// exactly one adapter_didFailAd (40 connection, 50 not JSON, 60 invalid, 70
// not an image; no error value for an empty array, a first element that is no
// object, or an "img_url" that is not text). A tap opens the landing page in
// the system browser (launch type 1) or the in-app browser (launch type 2).
//
// The MdotM host is the main bundle's Info.plist value under
// "MdotMServiceURL" when it is an absolute http or https URL, else the host
// of the mediation service (MedleyService). The feed query's device
// identifier is the device's own (platform::Device::uniqueIdentifier, which
// the device profile sets).
//
// Main thread only; connection callbacks arrive on the main loop. A second
// getAd while a request is under way returns without any callback.

#include "medley/adapters/MedleyAdConnections.h"
#include "medley/adapters/MedleyLandingBrowser.h"
#include "medley/adapters/customview/MedleyCustomAdView.h"
#include "medley/adapters/customview/MedleyWebBrowserController.h"
#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "platform/net/URLConnection.h"

#include <cstdint>
#include <mutex>
#include <string_view>

class MedleyAdapterMdotM final : public MedleyAdNetworkAdapter,
                                 public MedleyAdConnections::Client,
                                 public MedleyCustomAdViewDelegate,
                                 public MedleyWebBrowserControllerDelegate {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterMdotM";
    static std::int32_t networkType() { return 12; }
    static constexpr std::string_view InfoDictionaryKey = "MdotMServiceURL";
    static constexpr int ClientVersion = 300;
    // The integration's fixed key, the same on every request.
    static constexpr std::string_view APIKey = "twhsk";
    static constexpr int AnimationType = 4;
    static constexpr std::uint64_t MaximumFeedLength = 64 * 1024;
    static constexpr std::uint64_t MaximumImageLength = 4 * 1024 * 1024;

    ~MedleyAdapterMdotM() override;

    bool useTestAd();
    void getAd() override;
    void stopBeingDelegate() override;

    // The MdotM host: the configured one, else the mediation service's.
    static platform::URL serviceURL();
    // The feed address text before escaping.
    std::string feedAddressText();

    // Reads the feed; true when the image request has started. Otherwise
    // error (when given) says why, or stays none.
    bool parseAdData_error(const platform::Bytes& data, std::optional<platform::Error>* error);
    // Reads fieldName as an integer v and accepts it when minVal < v < maxVal.
    static bool parseEnums_adInfo_minVal_maxVal_fieldName_error(int* value, const platform::Dictionary& adInfo,
        int minVal, int maxVal, std::string_view fieldName, std::optional<platform::Error>* error);

    // The feed's and the image's connections end here.
    void adConnections_didLoad(MedleyAdConnections::Phase phase, const platform::Bytes& body) override;
    void adConnections_didFail(MedleyAdConnections::Phase phase, const platform::Error& error) override;

    void adTapped(MedleyCustomAdView& view) override;
    void webBrowserClosed(MedleyWebBrowserController& controller) override;

    bool isRequesting() const { return requesting_; }
    const std::shared_ptr<MedleyCustomAdView>& adView() const { return adView_; }
    const std::shared_ptr<MedleyWebBrowserController>& webBrowserController() const {
        return landingBrowser_.controller();
    }

private:
    void failRequest(std::optional<platform::Error> error);
    void imageDidLoad(const platform::Bytes& imageData);
    void startConnection(MedleyAdConnections::Phase phase, const platform::URL& url, std::uint64_t maximumLength);

    std::mutex requestingLock_;
    bool requesting_ = false;
    // The feed and image connections; made by the first request.
    std::shared_ptr<MedleyAdConnections> connections_;
    std::shared_ptr<MedleyCustomAdView> adView_;
    MedleyLandingBrowser landingBrowser_;
};
