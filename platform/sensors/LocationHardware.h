#pragma once
// platform::LocationHardware — the simulated phone's positioning hardware and
// location settings, which every LocationManager reads: whether location
// services are on, the app's authorisation, whether a compass exists, and the
// current fix and heading. The device profile sets the first values, the
// automation API changes them while the app runs.
//
// A new fix or heading goes to every manager running that kind of update
// (filters decide there); a failure goes to every manager running location
// or heading updates. Switching services off, or an authorisation other than
// authorised or not determined, fails running managers with Denied. Fixes and
// headings keep their own time stamp when they carry one; otherwise they are
// stamped with the clock's time when they are given. Main thread only.

#include "platform/sensors/LocationManager.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class LocationHardware {
public:
    static LocationHardware& shared();

    bool servicesEnabled() const { return servicesEnabled_; }
    void setServicesEnabled(bool enabled);
    AuthorizationStatus authorizationStatus() const { return authorization_; }
    void setAuthorizationStatus(AuthorizationStatus status);
    // Whether updates may run: services on and the app not refused.
    bool allowsUpdates() const;
    bool headingAvailable() const { return headingAvailable_; }
    void setHeadingAvailable(bool available) { headingAvailable_ = available; }

    const std::optional<Location>& currentLocation() const { return location_; }
    const std::optional<Heading>& currentHeading() const { return heading_; }
    // The device moves to fix; heading changes. Delivered as described above.
    void moveTo(Location fix);
    void turnTo(Heading heading);
    // The hardware fails with a LocationManager::ErrorCode.
    void fail(std::int64_t code);

    // Services on, not determined, a compass, no fix or heading. Managers
    // stay attached (they belong to the app).
    void reset();

private:
    friend class LocationManager;
    LocationHardware() = default;
    void add(const std::shared_ptr<LocationManager>& manager);
    std::vector<std::shared_ptr<LocationManager>> liveManagers();
    Date now() const;

    bool servicesEnabled_ = true;
    AuthorizationStatus authorization_ = AuthorizationStatus::NotDetermined;
    bool headingAvailable_ = true;
    std::optional<Location> location_;
    std::optional<Heading> heading_;
    std::vector<std::weak_ptr<LocationManager>> managers_;
};

} // namespace platform
