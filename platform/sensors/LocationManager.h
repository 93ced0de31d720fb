#pragma once
// platform::LocationManager — the app's handle on the device's position and
// compass. While location updates run, each new fix that has moved at least
// distanceFilter metres from the last one delivered (every fix with
// DistanceFilterNone) reaches the delegate; while heading updates run, each
// heading that differs from the last one delivered by at least headingFilter
// degrees does. Starting updates delivers the current fix or heading, when
// the device has one. Failures (services off, access denied, no heading) reach
// the delegate as errors of ErrorDomain. Every delivery happens on a later
// turn of the main run loop, never inside the call that caused it, and only
// to a manager that still runs that kind of update.
//
// Headings are given for the top of the device held as headingOrientation:
// landscape and upside-down orientations turn them by 90, 270 or 180 degrees.
//
// The fixes, headings and failures come from the simulated hardware
// (LocationHardware: device profile, automation API). The delegate is
// observed, not owned. Main thread only; made with create().

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

class LocationManager;

struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    // Metres; negative means unknown.
    double horizontalAccuracy = 5;
    double verticalAccuracy = 10;
    // Degrees from true north and metres per second; negative means unknown.
    double course = -1;
    double speed = -1;
    Date timestamp;
    friend bool operator==(const Location&, const Location&) = default;
};

struct Heading {
    double magneticHeading = 0;
    double trueHeading = 0;
    double headingAccuracy = 5;
    Date timestamp;
    friend bool operator==(const Heading&, const Heading&) = default;

    // A heading of degrees, magnetic and true alike, not stamped yet.
    static Heading toward(double degrees) {
        Heading heading;
        heading.magneticHeading = degrees;
        heading.trueHeading = degrees;
        return heading;
    }
};

enum class AuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The device orientation headings are referred to (the platform's numbering).
enum class HeadingOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // oldLocation is the fix delivered before, none for the first.
    virtual void locationManager_didUpdateToLocation_fromLocation(
        LocationManager&, const Location& /*newLocation*/, const std::optional<Location>& /*oldLocation*/) {}
    virtual void locationManager_didUpdateHeading(LocationManager&, const Heading&) {}
    virtual void locationManager_didFailWithError(LocationManager&, const Error&) {}
    virtual bool locationManagerShouldDisplayHeadingCalibration(LocationManager&) { return false; }
};

class LocationManager : public Object {
public:
    static constexpr std::string_view ErrorDomain = "kCLErrorDomain";
    enum ErrorCode : std::int64_t { LocationUnknown = 0, Denied = 1, Network = 2, HeadingFailure = 3 };

    static constexpr double DistanceFilterNone = -1;
    static constexpr double HeadingFilterNone = -1;
    static constexpr double AccuracyBest = -1;
    static constexpr double AccuracyNearestTenMeters = 10;

    static std::shared_ptr<LocationManager> create();
    ~LocationManager() override;

    // The device's settings, as the simulated hardware has them now.
    static bool locationServicesEnabled();
    static AuthorizationStatus authorizationStatus();
    static bool headingAvailable();

    std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double headingFilter() const { return headingFilter_; }
    void setHeadingFilter(double degrees) { headingFilter_ = degrees; }
    HeadingOrientation headingOrientation() const { return headingOrientation_; }
    void setHeadingOrientation(HeadingOrientation orientation) { headingOrientation_ = orientation; }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingLocation() const { return updatingLocation_; }
    bool isUpdatingHeading() const { return updatingHeading_; }

    // The fix and heading delivered last; none before the first.
    const std::optional<Location>& location() const { return location_; }
    const std::optional<Heading>& heading() const { return heading_; }

private:
    friend class LocationHardware;
    LocationManager() = default;

    // From the hardware, on the run loop.
    void receiveLocation(const Location& fix);
    void receiveHeading(const Heading& heading);
    void receiveFailure(std::int64_t code);
    void post(std::function<void(LocationManager&)> work);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double distanceFilter_ = DistanceFilterNone;
    double desiredAccuracy_ = AccuracyBest;
    double headingFilter_ = 1;
    HeadingOrientation headingOrientation_ = HeadingOrientation::Portrait;
    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    std::optional<Location> location_;
    std::optional<Heading> heading_;
};

// The distance between two fixes on the earth's surface, in metres.
double distanceBetween(const Location& from, const Location& to);

} // namespace platform
