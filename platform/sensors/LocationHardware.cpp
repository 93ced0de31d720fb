/*
 * Holds the shared settings, fix and heading, and a list of weakly held managers that
 * LocationManager::create registers. Each change is forwarded by posting work to every live
 * manager that runs the matching update, so delivery waits for a later run-loop turn. The
 * manager's own flags and filters then decide whether its delegate hears it. The hardware never
 * keeps a manager alive.
 */
#include "platform/sensors/LocationHardware.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace platform {

LocationHardware& LocationHardware::shared() {
    static LocationHardware hardware;
    return hardware;
}

bool LocationHardware::allowsUpdates() const {
    return servicesEnabled_
        && (authorization_ == AuthorizationStatus::Authorized || authorization_ == AuthorizationStatus::NotDetermined);
}

void LocationHardware::setServicesEnabled(bool enabled) {
    // Because the permission is read before the change, only a switch from allowed to refused
    // fails managers; turning services off while already denied posts nothing.
    bool allowed = allowsUpdates();
    servicesEnabled_ = enabled;
    if (allowed && !allowsUpdates())
        fail(LocationManager::Denied);
}

void LocationHardware::setAuthorizationStatus(AuthorizationStatus status) {
    bool allowed = allowsUpdates();
    authorization_ = status;
    if (allowed && !allowsUpdates())
        fail(LocationManager::Denied);
}

Date LocationHardware::now() const { return RunLoop::main()->clock().now(); }

void LocationHardware::moveTo(Location fix) {
    // A zero time stamp counts as unstamped and takes the clock's current time.
    if (fix.timestamp.secondsSince1970 == 0)
        fix.timestamp = now();
    location_ = fix;
    // The fix is stored first, so a later startUpdatingLocation can deliver it even though it is
    // not sent now.
    if (!allowsUpdates())
        return;
    for (auto& manager : liveManagers()) {
        if (manager->isUpdatingLocation())
            manager->post([fix](LocationManager& target) { target.receiveLocation(fix); });
    }
}

void LocationHardware::turnTo(Heading heading) {
    if (heading.timestamp.secondsSince1970 == 0)
        heading.timestamp = now();
    heading_ = heading;
    // Headings depend only on a compass existing, not on services or authorisation.
    if (!headingAvailable_)
        return;
    for (auto& manager : liveManagers()) {
        if (manager->isUpdatingHeading())
            manager->post([heading](LocationManager& target) { target.receiveHeading(heading); });
    }
}

void LocationHardware::fail(std::int64_t code) {
    for (auto& manager : liveManagers()) {
        if (manager->isUpdatingLocation() || manager->isUpdatingHeading())
            manager->post([code](LocationManager& target) {
                // Checked again when the work runs, since the manager may have stopped in between.
                if (target.isUpdatingLocation() || target.isUpdatingHeading())
                    target.receiveFailure(code);
            });
    }
}

void LocationHardware::reset() {
    servicesEnabled_ = true;
    authorization_ = AuthorizationStatus::NotDetermined;
    headingAvailable_ = true;
    location_.reset();
    heading_.reset();
    std::erase_if(managers_, [](const std::weak_ptr<LocationManager>& entry) { return entry.expired(); });
}

void LocationHardware::add(const std::shared_ptr<LocationManager>& manager) {
    std::erase_if(managers_, [](const std::weak_ptr<LocationManager>& entry) { return entry.expired(); });
    managers_.push_back(manager);
}

std::vector<std::shared_ptr<LocationManager>> LocationHardware::liveManagers() {
    std::vector<std::shared_ptr<LocationManager>> live;
    for (auto& entry : managers_) {
        if (auto manager = entry.lock())
            live.push_back(std::move(manager));
    }
    return live;
}

} // namespace platform
