#pragma once
// platform::NetworkConditions — how the device is connected, as reachability
// reports it: the interface in use (Wi-Fi, cellular or none) and per-host
// conditions that differ from the interface's (a host that does not resolve,
// one that needs a connection first, ...). The simulated device profile sets
// them; the automation API changes them while the app runs.
//
// Every Reachability that is scheduled on a run loop is told of a change and
// calls back on a later turn of its loop when its flags changed.
//
// On the simulated device every host stands for a host out on the network,
// 127.0.0.1 and "localhost" included (a test server on this machine plays a
// server on the internet), so with the interface "none" nothing is reachable.
//
// Thread-safe: the conditions may be read from any thread; changes are made on
// the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Reachability;

// The flag word of a reachability answer.
enum ReachabilityFlags : std::uint32_t {
    ReachabilityTransientConnection = 1u << 0,
    ReachabilityReachable = 1u << 1,
    ReachabilityConnectionRequired = 1u << 2,
    ReachabilityConnectionOnTraffic = 1u << 3,
    ReachabilityInterventionRequired = 1u << 4,
    ReachabilityIsLocalAddress = 1u << 16,
    ReachabilityIsDirect = 1u << 17,
    ReachabilityIsWWAN = 1u << 18,
};

class NetworkConditions {
public:
    enum class Interface { WiFi, Cellular, None };

    // How one host differs from the interface's answer while the device is
    // connected (with the interface "none" every host is unreachable).
    enum class HostCondition {
        // The name does not resolve: no flags at all.
        Unresolvable,
        // Reachable only through a connection that must be made first
        // (reachable, connection required).
        ConnectionRequired,
        // A connection that comes up by itself on traffic (reachable,
        // connection required, connection on traffic).
        ConnectionOnTraffic,
        // A connection that needs the user (the above plus intervention required).
        InterventionRequired,
    };

    static NetworkConditions& shared();

    Interface interface() const;
    void setInterface(Interface interface);

    // The condition set for host (compared without case); none when the host
    // follows the interface.
    std::optional<HostCondition> hostCondition(std::string_view host) const;
    // Sets host's condition; none removes it.
    void setHostCondition(std::string_view host, std::optional<HostCondition> condition);
    // The interface and every host condition at once, replacing the old ones.
    void reset(Interface interface, const std::map<std::string, HostCondition>& hostConditions = {});

    // The flags that reachability of host (a name or an address text) answers now.
    std::uint32_t flagsForHost(std::string_view host) const;
    // The flags of one interface and host condition.
    static std::uint32_t flagsFor(Interface interface, std::optional<HostCondition> condition);

private:
    friend class Reachability;
    NetworkConditions() = default;

    void addScheduled(const std::shared_ptr<Reachability>& reachability);
    void removeScheduled(const Reachability& reachability);
    // Tells every scheduled reachability that the conditions changed.
    void changed();

    mutable std::mutex mutex_;
    Interface interface_ = Interface::WiFi;
    std::map<std::string, HostCondition> hostConditions_;
    std::vector<std::weak_ptr<Reachability>> scheduled_;
};

} // namespace platform
