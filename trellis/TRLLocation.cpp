/*
 * Serves the page's position and compass requests through one platform location manager, made
 * lazily by manager() with this plugin as its delegate. Page actions store callback identifiers in
 * locationData_ and headingData_ and start updates. The delegate callbacks then answer the waiting
 * one-shot requests in arrival order and answer each watch with its page callback kept.
 * locationStarted_ and highAccuracyEnabled_ record which kind of location updates runs, so a
 * request with the same accuracy reuses them. Every answer reaches the page through answer().
 */
#include "trellis/TRLLocation.h"

#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "trellis/TRLPluginResult.h"
#include "trellis/TRLViewController.h"

#include <algorithm>
#include <cmath>

namespace {

// Returns the argument only when it is text; an index past the end or any other kind gives
// nullopt, which callers treat as absent.
std::optional<std::string> textAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size() || !arguments[index].isText())
        return std::nullopt;
    return *arguments[index].text();
}

// Only booleans and numbers count, read through boolValue; a missing argument, text or null gives
// false, so high accuracy must be asked for.
bool flagAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size())
        return false;
    const platform::Value& value = arguments[index];
    return (value.isBoolean() || value.isInteger() || value.isDouble()) && value.boolValue();
}

// A watch id as the page sends it: a text, or a whole number.
std::optional<std::string> watchIdAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size())
        return std::nullopt;
    const platform::Value& value = arguments[index];
    if (value.isText())
        return *value.text();
    // Integers become decimal text, so watch id 7 and "7" name the same entry in watchCallbacks.
    if (value.isInteger())
        return std::to_string(*value.integer());
    return std::nullopt;
}

// Gives the option only when it is a finite number; NaN, infinity, text or absence give nullopt,
// which getHeading reads as a one-shot request and watchHeadingFilter turns into 0.
std::optional<double> filterIn(const platform::Dictionary& options) {
    const platform::Value* filter = options.find("filter");
    if (!filter || !(filter->isInteger() || filter->isDouble()) || !std::isfinite(filter->doubleValue()))
        return std::nullopt;
    return filter->doubleValue();
}

// Time from the main run loop's clock; it stamps heading answers and measures the heading timeout.
platform::Date now() { return platform::RunLoop::main()->clock().now(); }

} // namespace

// The delegate is cleared before updates stop, so no callback reaches a plugin that is being
// destroyed.
TRLLocation::~TRLLocation() {
    if (locationManager_) {
        locationManager_->setDelegate({});
        locationManager_->stopUpdatingLocation();
        locationManager_->stopUpdatingHeading();
    }
}

void TRLLocation::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLLocation>("TRLLocation");
}

// Built once, on first use: the base plugin's actions plus the seven location and heading
// selectors, each bound to the member that serves it.
const TRLPlugin::ActionTable& TRLLocation::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("getLocation:withDict:", &TRLLocation::getLocation);
        actions.add("addWatch:withDict:", &TRLLocation::addWatch);
        actions.add("clearWatch:withDict:", &TRLLocation::clearWatch);
        actions.add("stopLocation:withDict:", &TRLLocation::stopLocation);
        actions.add("getHeading:withDict:", &TRLLocation::getHeading);
        actions.add("watchHeadingFilter:withDict:", &TRLLocation::watchHeadingFilter);
        actions.add("stopHeading:withDict:", &TRLLocation::stopHeading);
        return actions;
    }();
    return table;
}

void TRLLocation::initWithWebView(std::shared_ptr<platform::WebView> webView) {
    TRLPlugin::initWithWebView(std::move(webView));
    // Making the manager here registers the delegate as soon as the plugin is attached to a web
    // view, before any request.
    manager();
}

platform::LocationManager& TRLLocation::manager() {
    // The delegate is set once, when the manager is made; every later call returns the same
    // manager.
    if (!locationManager_) {
        locationManager_ = platform::LocationManager::create();
        locationManager_->setDelegate(std::dynamic_pointer_cast<TRLLocation>(shared_from_this()));
    }
    return *locationManager_;
}

bool TRLLocation::isLocationServicesEnabled() const { return platform::LocationManager::locationServicesEnabled(); }

bool TRLLocation::isAuthorized() const {
    auto status = platform::LocationManager::authorizationStatus();
    // NotDetermined counts as authorized, so updates can start before the user has answered; any
    // other status that is not Authorized fails.
    return status == platform::AuthorizationStatus::Authorized
        || status == platform::AuthorizationStatus::NotDetermined;
}

bool TRLLocation::hasHeadingSupport() const { return platform::LocationManager::headingAvailable(); }

void TRLLocation::answer(const TRLPluginResult& result, const std::string& callbackId, bool success) {
    // The success flag picks the success or error callback script for callbackId, and the script
    // is written into the page at once.
    writeJavascript(success ? result.toSuccessCallbackString(callbackId) : result.toErrorCallbackString(callbackId));
}

// Location.

void TRLLocation::startLocation(bool enableHighAccuracy) {
    // Both refusals go through returnLocationError_withMessage with code 1, so every waiting
    // one-shot request and every watch hears the error.
    if (!isLocationServicesEnabled()) {
        returnLocationError_withMessage(1, "Location services are not enabled.");
        return;
    }
    if (!isAuthorized()) {
        bool restricted = platform::LocationManager::authorizationStatus() == platform::AuthorizationStatus::Restricted;
        // A refused status other than Restricted gets an empty message.
        returnLocationError_withMessage(1, restricted ? "Application's use of location services is restricted." : "");
        return;
    }
    auto& locationManager = manager();
    // Updates stop first and restart only after filter and accuracy are set, so a change of
    // accuracy takes effect.
    locationManager.stopUpdatingLocation();
    locationStarted_ = true;
    highAccuracyEnabled_ = enableHighAccuracy;
    if (enableHighAccuracy) {
        // High accuracy reports every movement at best accuracy; otherwise a fix comes only after
        // a movement of LowAccuracyDistanceFilter, at nearest-ten-metres accuracy.
        locationManager.setDistanceFilter(platform::LocationManager::DistanceFilterNone);
        locationManager.setDesiredAccuracy(platform::LocationManager::AccuracyBest);
    } else {
        locationManager.setDistanceFilter(LowAccuracyDistanceFilter);
        locationManager.setDesiredAccuracy(platform::LocationManager::AccuracyNearestTenMeters);
    }
    locationManager.startUpdatingLocation();
}

void TRLLocation::_stopLocation() {
    // Does nothing when updates were never started or services are off, and then leaves both flags
    // as they are.
    if (!locationStarted_ || !isLocationServicesEnabled())
        return;
    manager().stopUpdatingLocation();
    locationStarted_ = false;
    highAccuracyEnabled_ = false;
}

void TRLLocation::getLocation(platform::Array& arguments, platform::Dictionary&) {
    // A missing callback identifier becomes InvalidCallbackId and is still answered, while
    // addWatch drops such a call.
    std::string callbackId = textAt(arguments, 0).value_or(std::string(InvalidCallbackId));
    bool enableHighAccuracy = flagAt(arguments, 1);
    if (!isLocationServicesEnabled()) {
        auto result = TRLPluginResult::resultWithStatus_messageAsDictionary(
            TRLResultStatus::Error, platform::Dictionary {{"code", 1}, {"message", "Location services are disabled."}});
        answer(*result, callbackId, false);
        return;
    }
    if (!locationData_)
        locationData_ = std::make_shared<TRLLocationData>();
    // Reuse needs updates running with the requested accuracy: a high-accuracy request while
    // low-accuracy updates run is not running, so it waits and restarts updates in high accuracy.
    bool running = locationStarted_ && highAccuracyEnabled_ == enableHighAccuracy;
    if (running && locationData_->locationInfo) {
        returnLocationInfo(callbackId);
        return;
    }
    // Before the first fix a request waits for it, rather than hearing "no
    // position" while one is on its way.
    locationData_->locationCallbacks.push_back(callbackId);
    // When updates already run with this accuracy but have no fix yet, the request just waits for
    // the coming fix.
    if (!running)
        startLocation(enableHighAccuracy);
}

void TRLLocation::addWatch(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = textAt(arguments, 0);
    auto watchId = watchIdAt(arguments, 1);
    // Without both a callback identifier and a watch id the call is dropped with no answer.
    if (!callbackId || !watchId)
        return;
    bool enableHighAccuracy = flagAt(arguments, 2);
    if (!locationData_)
        locationData_ = std::make_shared<TRLLocationData>();
    locationData_->watchCallbacks.set(*watchId, *callbackId);
    if (isLocationServicesEnabled()) {
        // Updates restart only when stopped or running with another accuracy, so the last watch
        // added sets the accuracy for all watches.
        if (!locationStarted_ || highAccuracyEnabled_ != enableHighAccuracy)
            startLocation(enableHighAccuracy);
        return;
    }
    auto result = TRLPluginResult::resultWithStatus_messageAsDictionary(
        TRLResultStatus::Error, platform::Dictionary {{"code", 1}, {"message", "Location services are disabled."}});
    // The error keeps the page callback, so the watch stays registered and still hears later
    // fixes.
    result->setKeepCallbackAsBool(true);
    answer(*result, *callbackId, false);
}

void TRLLocation::clearWatch(platform::Array& arguments, platform::Dictionary&) {
    auto watchId = watchIdAt(arguments, 1);
    // Only the watch id at index 1 is read; an unknown id or no data does nothing, and updates go
    // on until a fix finds no watch.
    if (watchId && locationData_)
        locationData_->watchCallbacks.remove(*watchId);
}

void TRLLocation::stopLocation(platform::Array&, platform::Dictionary&) { _stopLocation(); }

void TRLLocation::answerLocation(const std::string& callbackId, bool keepCallback) {
    if (!locationData_)
        return;
    // With no fix yet the answer is the error object for code 2; keepCallback is true for watches
    // and false for one-shot requests.
    if (!locationData_->locationInfo) {
        auto result = TRLPluginResult::resultWithStatus_messageToErrorObject(TRLResultStatus::Error, 2);
        result->setKeepCallbackAsBool(keepCallback);
        answer(*result, callbackId, false);
        return;
    }
    const platform::Location& fix = *locationData_->locationInfo;
    auto result = TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok,
        platform::Dictionary {
            {"timestamp", fix.timestamp.millisecondsSince1970()},
            {"velocity", fix.speed},
            {"altitudeAccuracy", fix.verticalAccuracy},
            {"accuracy", fix.horizontalAccuracy},
            {"heading", fix.course},
            {"altitude", fix.altitude},
            {"latitude", fix.latitude},
            {"longitude", fix.longitude},
        });
    result->setKeepCallbackAsBool(keepCallback);
    answer(*result, callbackId, true);
}

void TRLLocation::returnLocationInfo(const std::string& callbackId) { answerLocation(callbackId, false); }

void TRLLocation::returnLocationError_withMessage(int errorCode, const std::string& message) {
    auto error = platform::Dictionary {{"code", errorCode}, {"message", message}};
    auto result = TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Error, error);
    // The result is built first, but nothing is sent when no request data exists yet.
    if (!locationData_)
        return;
    // The list is moved out and cleared before answering, so requests added meanwhile wait for the
    // next fix; clear() gives the moved-from vector a known empty state.
    auto waiting = std::move(locationData_->locationCallbacks);
    locationData_->locationCallbacks.clear();
    for (const auto& callbackId : waiting)
        answer(*result, callbackId, false);
    if (!locationData_)
        return;
    // Watches stay registered, and so do their page callbacks.
    result->setKeepCallbackAsBool(true);
    // A copy of the watches is iterated, so changes to watchCallbacks during answering leave this
    // loop unchanged; entries that are not text are skipped.
    auto watches = locationData_->watchCallbacks;
    for (const auto& [watchId, callbackId] : watches) {
        if (callbackId.isText())
            answer(*result, *callbackId.text(), false);
    }
}

void TRLLocation::locationManager_didUpdateToLocation_fromLocation(
    platform::LocationManager&, const platform::Location& newLocation, const std::optional<platform::Location>&) {
    if (!locationData_)
        locationData_ = std::make_shared<TRLLocationData>();
    // The local pointer copy keeps the data alive for the whole method even if locationData_ is
    // replaced.
    auto data = locationData_;
    data->locationInfo = newLocation;
    auto waiting = std::move(data->locationCallbacks);
    data->locationCallbacks.clear();
    for (const auto& callbackId : waiting)
        returnLocationInfo(callbackId);
    // With no watch left, updates stop at this fix; a later getLocation or addWatch starts them
    // again.
    if (data->watchCallbacks.empty()) {
        _stopLocation();
        return;
    }
    auto watches = data->watchCallbacks;
    for (const auto& [watchId, callbackId] : watches) {
        if (callbackId.isText())
            answerLocation(*callbackId.text(), true);
    }
}

void TRLLocation::locationManager_didFailWithError(platform::LocationManager& manager, const platform::Error& error) {
    platform::log(platform::format("locationManager::didFailWithError %@", error.localizedDescription()));
    // A heading failure touches only heading state: waiting one-shot heading requests get the
    // error and are dropped, the watch gets it with its callback kept, and status becomes Failed
    // so later getHeading calls are answered with the error at once.
    if (error.code() == platform::LocationManager::HeadingFailure) {
        if (auto heading = headingData_) {
            if (heading->headingStatus == TRLHeadingData::Starting) {
                auto waiting = std::move(heading->headingCallbacks);
                heading->headingCallbacks.clear();
                for (const auto& callbackId : waiting)
                    answerHeadingError(callbackId, false);
            }
            if (heading->headingFilter)
                answerHeadingError(*heading->headingFilter, true);
            heading->headingStatus = TRLHeadingData::Failed;
        }
    } else if (locationData_ && locationStarted_) {
        returnLocationError_withMessage(
            error.code() == platform::LocationManager::Denied ? 1 : 2, error.localizedDescription());
    }
    // Location updates stop after every error, heading failures included.
    manager.stopUpdatingLocation();
    locationStarted_ = false;
}

// Heading.

void TRLLocation::answerHeadingError(const std::string& callbackId, bool keepCallback) {
    // The error message is the bare number HeadingFailed, not a dictionary.
    auto result = TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Error, HeadingFailed);
    result->setKeepCallbackAsBool(keepCallback);
    answer(*result, callbackId, false);
}

void TRLLocation::startHeadingWithFilter(double filter) {
    auto& locationManager = manager();
    auto orientation = platform::Device::currentDevice().orientation();
    // The heading orientation follows the device only when its orientation is known and the host
    // view controller lists it among supported orientations, compared as integers; otherwise the
    // manager keeps its current one.
    if (orientation != platform::DeviceOrientation::Unknown) {
        if (auto host = std::dynamic_pointer_cast<TRLViewController>(viewController())) {
            const auto& supported = host->supportedOrientations();
            bool listed = std::any_of(supported.begin(), supported.end(),
                [&](const platform::Value& entry) { return entry.intValue() == static_cast<int>(orientation); });
            if (listed)
                locationManager.setHeadingOrientation(static_cast<platform::HeadingOrientation>(orientation));
        }
    }
    locationManager.setHeadingFilter(filter);
    locationManager.startUpdatingHeading();
    // Only existing heading data gets Starting; the first heading then moves it to Running and
    // drains the waiting requests.
    if (headingData_)
        headingData_->headingStatus = TRLHeadingData::Starting;
}

void TRLLocation::getHeading(platform::Array& arguments, platform::Dictionary& options) {
    // A finite "filter" option turns the one-shot request into a watch.
    if (filterIn(options)) {
        watchHeadingFilter(arguments, options);
        return;
    }
    auto callbackId = textAt(arguments, 0);
    if (!callbackId)
        return;
    if (!hasHeadingSupport()) {
        answer(*TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Error, NoHeadingSupport), *callbackId,
            false);
        return;
    }
    if (!headingData_)
        headingData_ = std::make_shared<TRLHeadingData>();
    auto status = headingData_->headingStatus;
    // Running or Failed answers at once from the last heading or with the error; Stopped or
    // Starting queues the request and starts updates with OneShotHeadingFilter.
    if (status == TRLHeadingData::Running || status == TRLHeadingData::Failed) {
        // Answered now, so not kept for the next heading.
        returnHeadingInfo_keepCallback(*callbackId, false);
        return;
    }
    headingData_->headingCallbacks.push_back(*callbackId);
    startHeadingWithFilter(OneShotHeadingFilter);
}

void TRLLocation::watchHeadingFilter(platform::Array& arguments, platform::Dictionary& options) {
    auto callbackId = textAt(arguments, 0);
    if (!callbackId)
        return;
    if (!hasHeadingSupport()) {
        answer(*TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Error, NoHeadingSupport), *callbackId,
            false);
        return;
    }
    double filter = filterIn(options).value_or(0);
    if (!headingData_)
        headingData_ = std::make_shared<TRLHeadingData>();
    auto data = headingData_;
    // A different callback taking over a running watch first gets a final answer without its
    // callback kept; registering the same callback again gets none.
    if (data->headingStatus == TRLHeadingData::Running && data->headingFilter && *data->headingFilter != *callbackId)
        returnHeadingInfo_keepCallback(*data->headingFilter, false);
    // Updates start only when not running, but the filter is set again below either way, so a new
    // filter applies to running updates too.
    if (data->headingStatus != TRLHeadingData::Running)
        startHeadingWithFilter(filter);
    data->headingFilter = *callbackId;
    manager().setHeadingFilter(filter);
}

void TRLLocation::returnHeadingInfo_keepCallback(const std::string& callbackId, bool keepCallback) {
    if (!headingData_)
        return;
    // The stamp is taken first, even when nothing ends up sent, and restarts the heading timeout
    // measured in didUpdateHeading.
    headingData_->headingTimestamp = now();
    if (headingData_->headingStatus == TRLHeadingData::Failed) {
        answerHeadingError(callbackId, keepCallback);
        return;
    }
    // Sends nothing while Starting or Stopped, or before the first heading arrives.
    if (headingData_->headingStatus != TRLHeadingData::Running || !headingData_->headingInfo)
        return;
    const platform::Heading& heading = *headingData_->headingInfo;
    auto result = TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok,
        platform::Dictionary {
            {"timestamp", heading.timestamp.millisecondsSince1970()},
            {"magneticHeading", heading.magneticHeading},
            {"trueHeading", locationStarted_ ? platform::Value(heading.trueHeading) : platform::Value()},
            {"headingAccuracy", heading.headingAccuracy},
        });
    result->setKeepCallbackAsBool(keepCallback);
    answer(*result, callbackId, true);
}

void TRLLocation::locationManager_didUpdateHeading(platform::LocationManager&, const platform::Heading& heading) {
    auto data = headingData_;
    if (!data)
        return;
    data->headingInfo = heading;
    // A timeout needs no watch, an earlier answer stamp and more than timeout seconds since it,
    // taken before this heading's own answers: with a timeout of 10 and a stamp at 100 s, a
    // heading at 112 s gives 12 > 10 and stops updates.
    bool timedOut = !data->headingFilter && data->headingTimestamp
        && std::fabs(now().secondsSince1970 - data->headingTimestamp->secondsSince1970) > data->timeout;
    if (data->headingStatus == TRLHeadingData::Starting) {
        data->headingStatus = TRLHeadingData::Running;
        auto waiting = std::move(data->headingCallbacks);
        data->headingCallbacks.clear();
        for (const auto& callbackId : waiting)
            returnHeadingInfo_keepCallback(callbackId, false);
    }
    // A watch is answered at every heading and never times out.
    if (data->headingFilter) {
        returnHeadingInfo_keepCallback(*data->headingFilter, true);
    } else if (timedOut) {
        platform::Array arguments;
        platform::Dictionary options;
        stopHeading(arguments, options);
    }
    // Also set after stopHeading has cleared headingData_; it then changes only the local copy,
    // dropped when the method returns.
    data->headingStatus = TRLHeadingData::Running;
}

void TRLLocation::stopHeading(platform::Array&, platform::Dictionary&) {
    auto data = headingData_;
    // A second stop, or one with no heading data, does nothing.
    if (!data || data->headingStatus == TRLHeadingData::Stopped)
        return;
    if (data->headingFilter) {
        // The watch hears the last heading without its callback kept, which ends it on the page.
        returnHeadingInfo_keepCallback(*data->headingFilter, false);
        data->headingFilter.reset();
    }
    manager().stopUpdatingHeading();
    platform::log("heading STOPPED");
    // Dropping the data discards the last heading, the timestamp and any queued requests, so the
    // next request starts from fresh data.
    headingData_.reset();
}
