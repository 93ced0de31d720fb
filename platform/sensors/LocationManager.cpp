/*
 * Turns the hardware's fixes, headings and failures into delegate calls, filtering each against
 * the last value delivered. The hardware and the start methods only post work; the receive methods
 * run later on the main run loop, check that the matching update still runs, apply orientation and
 * filters, store the result and call a weakly held delegate. Managers must come from create, so
 * that shared_from_this works and the hardware knows them.
 */
#include "platform/sensors/LocationManager.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sensors/LocationHardware.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

// How far a heading turns when the device is held as orientation.
double headingOffset(HeadingOrientation orientation) {
    switch (orientation) {
    case HeadingOrientation::PortraitUpsideDown:
        return 180;
    case HeadingOrientation::LandscapeLeft:
        return 90;
    case HeadingOrientation::LandscapeRight:
        return 270;
    default:
        return 0;
    }
}

// Maps any angle into 0 up to 360: fmod keeps the sign, so -30 stays -30 and is lifted to 330,
// while 390 gives 30.
double normalisedDegrees(double degrees) {
    double turned = std::fmod(degrees, 360.0);
    return turned < 0 ? turned + 360 : turned;
}

double angleBetween(double a, double b) {
    double difference = std::fabs(normalisedDegrees(a) - normalisedDegrees(b));
    // The shorter way round: 350 and 10 differ by 340 one way and 20 the other, so the result is
    // 20.
    return std::min(difference, 360 - difference);
}

Error locationError(std::int64_t code) {
    return Error::withDescription(std::string(LocationManager::ErrorDomain), code,
        "The operation couldn\u2019t be completed. (kCLErrorDomain error " + std::to_string(code) + ".)");
}

} // namespace

double distanceBetween(const Location& from, const Location& to) {
    // Haversine distance on a sphere of mean radius 6371 km; one degree of latitude at the same
    // longitude comes to about 111195 m.
    constexpr double earthRadius = 6371000;
    constexpr double radians = std::numbers::pi / 180;
    double dLatitude = (to.latitude - from.latitude) * radians;
    double dLongitude = (to.longitude - from.longitude) * radians;
    double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(from.latitude * radians) * std::cos(to.latitude * radians) * std::sin(dLongitude / 2)
            * std::sin(dLongitude / 2);
    return 2 * earthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::shared_ptr<LocationManager> LocationManager::create() {
    std::shared_ptr<LocationManager> manager(new LocationManager);
    LocationHardware::shared().add(manager);
    return manager;
}

LocationManager::~LocationManager() = default;

bool LocationManager::locationServicesEnabled() { return LocationHardware::shared().servicesEnabled(); }
AuthorizationStatus LocationManager::authorizationStatus() { return LocationHardware::shared().authorizationStatus(); }
bool LocationManager::headingAvailable() { return LocationHardware::shared().headingAvailable(); }

void LocationManager::post(std::function<void(LocationManager&)> work) {
    // shared_from_this gives the Object base, so it is cast back, and the run loop is handed only
    // a weak pointer to the manager.
    RunLoop::main()->dispatchWeak(
        std::weak_ptr<LocationManager>(std::static_pointer_cast<LocationManager>(shared_from_this())), std::move(work));
}

void LocationManager::startUpdatingLocation() {
    updatingLocation_ = true;
    auto& hardware = LocationHardware::shared();
    // A refused start still marks the manager as updating; the Denied failure is posted and sent
    // only if updates were not stopped before it runs.
    if (!hardware.allowsUpdates()) {
        post([](LocationManager& manager) {
            if (manager.updatingLocation_)
                manager.receiveFailure(Denied);
        });
        return;
    }
    if (auto fix = hardware.currentLocation()) {
        // A restart delivers the current fix again, whatever the filter.
        location_.reset();
        // Until this runs, location() reads none, and the repeated fix reaches the delegate with
        // no previous fix.
        post([fix = *fix](LocationManager& manager) { manager.receiveLocation(fix); });
    }
}

void LocationManager::stopUpdatingLocation() { updatingLocation_ = false; }

void LocationManager::startUpdatingHeading() {
    updatingHeading_ = true;
    auto& hardware = LocationHardware::shared();
    // Without a compass the flag stays set and nothing is posted.
    if (!hardware.headingAvailable())
        return;
    if (auto heading = hardware.currentHeading()) {
        heading_.reset();
        post([heading = *heading](LocationManager& manager) { manager.receiveHeading(heading); });
    }
}

void LocationManager::stopUpdatingHeading() { updatingHeading_ = false; }

void LocationManager::receiveLocation(const Location& fix) {
    if (!updatingLocation_)
        return;
    // Distance is measured from the last delivered fix, since a dropped fix does not replace it:
    // with a 100 m filter, fixes 60 m and then 120 m from it give one delivery.
    if (location_ && distanceFilter_ > 0 && distanceBetween(*location_, fix) < distanceFilter_)
        return;
    auto previous = location_;
    location_ = fix;
    // Keeps the manager alive while the delegate runs, in case the delegate drops its last
    // reference.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->locationManager_didUpdateToLocation_fromLocation(*this, fix, previous);
}

void LocationManager::receiveHeading(const Heading& raw) {
    if (!updatingHeading_)
        return;
    Heading heading = raw;
    double offset = headingOffset(headingOrientation_);
    // Held LandscapeLeft, a raw 300 degrees becomes 390 and then 30.
    heading.magneticHeading = normalisedDegrees(raw.magneticHeading + offset);
    heading.trueHeading = normalisedDegrees(raw.trueHeading + offset);
    if (heading_ && headingFilter_ > 0
        && angleBetween(heading_->magneticHeading, heading.magneticHeading) < headingFilter_)
        return;
    heading_ = heading;
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->locationManager_didUpdateHeading(*this, heading);
}

void LocationManager::receiveFailure(std::int64_t code) {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->locationManager_didFailWithError(*this, locationError(code));
}

} // namespace platform
