/*
 * Holds the simulated interface and per-host conditions behind one mutex and turns them into
 * reachability flags. Host names are stored lowercased, so lookups ignore case. Each setter
 * updates under the lock and then, outside it, notifies every still-living scheduled Reachability
 * through changed(). Reachabilities register and unregister themselves; the list holds them
 * weakly, and dead entries are pruned whenever one is added or removed.
 */
#include "platform/net/NetworkConditions.h"

#include "platform/core/ASCIICase.h"

#include "platform/net/Reachability.h"

#include <algorithm>

namespace platform {

NetworkConditions& NetworkConditions::shared() {
    // Never destroyed: reachabilities held by other singletons may outlive static destruction.
    static auto* conditions = new NetworkConditions;
    return *conditions;
}

NetworkConditions::Interface NetworkConditions::interface() const {
    std::lock_guard lock(mutex_);
    return interface_;
}

void NetworkConditions::setInterface(Interface interface) {
    {
        std::lock_guard lock(mutex_);
        interface_ = interface;
    }
    // This notifies even when the value did not change; each Reachability compares the result with
    // its last announced flags. The call must come after the lock is released, because
    // conditionsChanged reads flags back through flagsForHost, which takes the same mutex.
    changed();
}

std::optional<NetworkConditions::HostCondition> NetworkConditions::hostCondition(std::string_view host) const {
    std::lock_guard lock(mutex_);
    auto found = hostConditions_.find(asciiLowercased(host));
    if (found == hostConditions_.end())
        return std::nullopt;
    return found->second;
}

void NetworkConditions::setHostCondition(std::string_view host, std::optional<HostCondition> condition) {
    {
        std::lock_guard lock(mutex_);
        if (condition)
            hostConditions_.insert_or_assign(asciiLowercased(host), *condition);
        else
            hostConditions_.erase(asciiLowercased(host));
    }
    changed();
}

void NetworkConditions::reset(Interface interface, const std::map<std::string, HostCondition>& hostConditions) {
    {
        std::lock_guard lock(mutex_);
        interface_ = interface;
        // The old host conditions are cleared even when the new map is empty, so
        // reset(Interface::WiFi) brings back the starting state in which every host follows Wi-Fi.
        hostConditions_.clear();
        for (auto& [host, condition] : hostConditions)
            hostConditions_.insert_or_assign(asciiLowercased(host), condition);
    }
    changed();
}

std::uint32_t NetworkConditions::flagsFor(Interface interface, std::optional<HostCondition> condition) {
    // No interface outranks every host condition. Otherwise cellular adds IsWWAN and
    // TransientConnection to whatever the host gives: Cellular with ConnectionRequired yields
    // 0x40000|4|2|1 = 0x40007. Unresolvable stays 0 on any interface.
    if (interface == Interface::None)
        return 0;
    std::uint32_t route = interface == Interface::Cellular ? ReachabilityIsWWAN | ReachabilityTransientConnection : 0;
    if (!condition)
        return ReachabilityReachable | route;
    switch (*condition) {
    case HostCondition::Unresolvable:
        return 0;
    case HostCondition::ConnectionRequired:
        return ReachabilityReachable | ReachabilityConnectionRequired | route;
    case HostCondition::ConnectionOnTraffic:
        return ReachabilityReachable | ReachabilityConnectionRequired | ReachabilityConnectionOnTraffic | route;
    case HostCondition::InterventionRequired:
        return ReachabilityReachable | ReachabilityConnectionRequired | ReachabilityConnectionOnTraffic
            | ReachabilityInterventionRequired | route;
    }
    // Reached only for a value outside the enumerators, which answers no flags.
    return 0;
}

std::uint32_t NetworkConditions::flagsForHost(std::string_view host) const {
    return flagsFor(interface(), hostCondition(host));
}

void NetworkConditions::addScheduled(const std::shared_ptr<Reachability>& reachability) {
    std::lock_guard lock(mutex_);
    std::erase_if(scheduled_, [](auto& entry) { return entry.expired(); });
    scheduled_.push_back(reachability);
}

void NetworkConditions::removeScheduled(const Reachability& reachability) {
    std::lock_guard lock(mutex_);
    std::erase_if(scheduled_, [&](auto& entry) {
        auto live = entry.lock();
        return !live || live.get() == &reachability;
    });
}

void NetworkConditions::changed() {
    // Live entries are copied under the lock and called after it is released. Holding strong
    // references keeps each one alive through its call, and each callee can then take the mutex to
    // read flags.
    std::vector<std::shared_ptr<Reachability>> scheduled;
    {
        std::lock_guard lock(mutex_);
        for (auto& entry : scheduled_)
            if (auto live = entry.lock())
                scheduled.push_back(std::move(live));
    }
    for (auto& reachability : scheduled)
        reachability->conditionsChanged();
}

} // namespace platform
