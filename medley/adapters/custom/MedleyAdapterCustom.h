#pragma once
// MedleyAdapterCustom — the adapter for network type 9: house ads, served by
// the mediation service itself at "custom.php" (or the delegate's
// medleyCustomAdURL). One request fetches a JSON ad description, then the
// ad's image, builds a MedleyCustomAdView and hands it to the rotation view;
// every failure ends in exactly one adapter_didFailAd with a MedleyError
// (40 connection, 50 not JSON, 60 invalid, 70 not an image). A tap pings the
// ad's own click-metrics address (the rotation view sends no metric pings
// for this adapter) and opens the landing page in the system browser
// (launch type 1) or the in-app browser (launch type 2).
//
// Main thread only; connection callbacks arrive on the main loop. A second
// getAd while a request is under way returns without any callback. The two
// connections are kept until the adapter goes or the next request replaces
// them; a callback from any other connection is ignored.

#include "medley/adapters/MedleyAdConnections.h"
#include "medley/adapters/MedleyLandingBrowser.h"
#include "medley/adapters/customview/MedleyCustomAdView.h"
#include "medley/adapters/customview/MedleyWebBrowserController.h"
#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "platform/net/URLConnection.h"

#include <cstdint>
#include <mutex>
#include <string_view>

class MedleyAdapterCustom final : public MedleyAdNetworkAdapter,
                                  public MedleyAdConnections::Client,
                                  public MedleyCustomAdViewDelegate,
                                  public MedleyWebBrowserControllerDelegate {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterCustom";
    static std::int32_t networkType() { return 9; }
    static constexpr int ClientVersion = 300;
    static constexpr std::string_view DefaultScript = "custom.php";
    // What a server may send, so that it cannot fill memory: a description
    // is a few hundred bytes, a banner image a few kilobytes. A longer body
    // fails its connection.
    static constexpr std::uint64_t MaximumDescriptionLength = 64 * 1024;
    static constexpr std::uint64_t MaximumImageLength = 4 * 1024 * 1024;

    ~MedleyAdapterCustom() override;

    void getAd() override;
    void stopBeingDelegate() override;
    bool shouldSendExMetric() override { return false; }

    // Reads the ad description; true when the image request has started.
    // Otherwise error (when given) says why.
    bool parseAdData_error(const platform::Bytes& data, std::optional<platform::Error>* error);
    // Reads fieldName as an integer v and accepts it when minVal < v < maxVal.
    static bool parseEnums_adInfo_minVal_maxVal_fieldName_error(int* value, const platform::Dictionary& adInfo,
        int minVal, int maxVal, std::string_view fieldName, std::optional<platform::Error>* error);

    // The ad description's and the image's connections end here.
    void adConnections_didLoad(MedleyAdConnections::Phase phase, const platform::Bytes& body) override;
    void adConnections_didFail(MedleyAdConnections::Phase phase, const platform::Error& error) override;

    void adTapped(MedleyCustomAdView& view) override;
    void webBrowserClosed(MedleyWebBrowserController& controller) override;

    bool isRequesting() const { return requesting_; }
    std::shared_ptr<platform::URLConnection> adConnection() const;
    std::shared_ptr<platform::URLConnection> imageConnection() const;
    const std::shared_ptr<MedleyCustomAdView>& adView() const { return adView_; }
    const std::shared_ptr<MedleyWebBrowserController>& webBrowserController() const {
        return landingBrowser_.controller();
    }
    double scale() const { return scale_; }

private:
    std::optional<platform::URL> requestAddress();
    void failRequest(platform::Error error);
    void imageDidLoad(const platform::Bytes& imageData);
    void startConnection(MedleyAdConnections::Phase phase, const platform::URL& url, std::uint64_t maximumLength);

    std::mutex requestingLock_;
    bool requesting_ = false;
    // The description and image connections; made by the first request.
    std::shared_ptr<MedleyAdConnections> connections_;
    std::shared_ptr<MedleyCustomAdView> adView_;
    MedleyLandingBrowser landingBrowser_;
    double scale_ = 1;
};
