#pragma once
// TRLLocation — the page's position and compass, from one platform location
// manager whose delegate it is (service name "Geolocation").
//
// Position: "getLocation:withDict:" [callbackId, highAccuracy] waits for the
// next fix (answered at once from the last fix when updates already run with
// that accuracy and have one); "addWatch:withDict:" [callbackId, watchId, highAccuracy]
// is answered by every fix until "clearWatch:withDict:" [_, watchId];
// "stopLocation:withDict:" stops updates. Waiting requests are answered in
// the order they came; updates stop by themselves at a fix that finds no
// watch. Answers are the position message (timestamp, velocity,
// altitudeAccuracy, accuracy, heading, altitude, latitude, longitude) or the
// error {"code", "message"} (1 refused or services off, 2 unavailable).
//
// Compass: "getHeading:withDict:" waits for one heading (options "filter"
// makes it a watch), "watchHeadingFilter:withDict:" keeps one watch (a new
// one ends the old with a last answer), "stopHeading:withDict:" stops.
// Answers are {timestamp, magneticHeading, trueHeading (null unless location
// updates run), headingAccuracy} or the bare error 0 (heading failed) or 20
// (no compass). A heading arriving with no watch more than 10 s after the
// last answer stops heading updates ("heading STOPPED").
//
// Arguments that are missing, null or of the wrong kind count as absent: a
// missing callback identifier is "INVALID" for getLocation (the host's own
// start-up request) and means no request elsewhere. Watches keep their page
// callback; one-shot answers do not. Every answer is evaluated in the page at
// once (writeJavascript). Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/sensors/LocationManager.h"
#include "trellis/TRLHeadingData.h"
#include "trellis/TRLLocationData.h"
#include "trellis/TRLPlugin.h"

#include <memory>
#include <optional>
#include <string>

class TRLLocation final : public TRLPlugin, public platform::LocationManagerDelegate {
public:
    static constexpr std::string_view InvalidCallbackId = "INVALID";
    static constexpr double OneShotHeadingFilter = 0.2;
    static constexpr double LowAccuracyDistanceFilter = 10;
    static constexpr int NoHeadingSupport = 20;
    static constexpr int HeadingFailed = 0;

    ~TRLLocation() override;
    // Name "TRLLocation".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    // Makes the location manager, with this plugin as its delegate.
    void initWithWebView(std::shared_ptr<platform::WebView> webView) override;

    void getLocation(platform::Array& arguments, platform::Dictionary& options);
    void addWatch(platform::Array& arguments, platform::Dictionary& options);
    void clearWatch(platform::Array& arguments, platform::Dictionary& options);
    void stopLocation(platform::Array& arguments, platform::Dictionary& options);
    void getHeading(platform::Array& arguments, platform::Dictionary& options);
    void watchHeadingFilter(platform::Array& arguments, platform::Dictionary& options);
    void stopHeading(platform::Array& arguments, platform::Dictionary& options);

    void startLocation(bool enableHighAccuracy);
    void _stopLocation();
    void returnLocationInfo(const std::string& callbackId);
    void returnLocationError_withMessage(int errorCode, const std::string& message);
    void startHeadingWithFilter(double filter);
    void returnHeadingInfo_keepCallback(const std::string& callbackId, bool keepCallback);

    bool isLocationServicesEnabled() const;
    bool isAuthorized() const;
    bool hasHeadingSupport() const;

    void locationManager_didUpdateToLocation_fromLocation(platform::LocationManager& manager,
        const platform::Location& newLocation, const std::optional<platform::Location>& oldLocation) override;
    void locationManager_didUpdateHeading(
        platform::LocationManager& manager, const platform::Heading& heading) override;
    void locationManager_didFailWithError(platform::LocationManager& manager, const platform::Error& error) override;
    bool locationManagerShouldDisplayHeadingCalibration(platform::LocationManager&) override { return true; }

    const std::shared_ptr<platform::LocationManager>& locationManager() const { return locationManager_; }
    const std::shared_ptr<TRLLocationData>& locationData() const { return locationData_; }
    const std::shared_ptr<TRLHeadingData>& headingData() const { return headingData_; }
    bool locationStarted() const { return locationStarted_; }
    bool highAccuracyEnabled() const { return highAccuracyEnabled_; }

private:
    platform::LocationManager& manager();
    void answer(const TRLPluginResult& result, const std::string& callbackId, bool success);
    void answerLocation(const std::string& callbackId, bool keepCallback);
    void answerHeadingError(const std::string& callbackId, bool keepCallback);

    std::shared_ptr<platform::LocationManager> locationManager_;
    std::shared_ptr<TRLLocationData> locationData_;
    std::shared_ptr<TRLHeadingData> headingData_;
    bool locationStarted_ = false;
    bool highAccuracyEnabled_ = false;
};
