#pragma once
// MDNetworkReachabilityWrapper — watches whether one host can be reached and
// tells its delegate the verdict each time the platform reports the host's
// flags: reachable when the "reachable" flag is set and either the route is
// cellular, no connection is needed, or the needed connection comes up by
// itself on traffic without the user. The configuration store waits with it
// for the configuration service; the rotation view checks with it that the
// device is online before it rolls over to the next network.
//
// Nothing is reported until the wrapper is scheduled on the run loop; the
// verdicts arrive on later turns of that loop. The delegate is held weakly;
// the wrapper stays alive while it tells its delegate, so the delegate may
// drop it then. Destruction unschedules. Main thread only.

#include "platform/core/Object.h"
#include "platform/net/Reachability.h"

#include <cstdint>
#include <memory>
#include <string>

class MDNetworkReachabilityWrapper;

// Both operations are optional; the default bodies do nothing.
class MDNetworkReachabilityDelegate {
public:
    virtual ~MDNetworkReachabilityDelegate() = default;

    virtual void reachabilityBecameReachable(MDNetworkReachabilityWrapper&) {}
    virtual void reachabilityNotReachable(MDNetworkReachabilityWrapper&) {}
};

class MDNetworkReachabilityWrapper : public platform::Object {
public:
    // A wrapper for hostname, or none (logged) when the platform cannot watch it.
    static std::shared_ptr<MDNetworkReachabilityWrapper> reachabilityWithHostname_callbackDelegate(
        const std::string& hostname, std::weak_ptr<MDNetworkReachabilityDelegate> delegate);

    ~MDNetworkReachabilityWrapper() override;

    // Starts watching on the main run loop; false when that fails.
    bool scheduleInCurrentRunLoop();
    // Stops watching; false when it was not watching.
    bool unscheduleFromCurrentRunLoop();

    const std::string& hostname() const { return hostname_; }
    std::shared_ptr<MDNetworkReachabilityDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MDNetworkReachabilityDelegate> delegate) { delegate_ = std::move(delegate); }

    // The platform's callback: logs the flags and tells the delegate the
    // verdict. A call for another monitor is logged and ignored.
    void reachabilityDidChange(platform::Reachability& target, std::uint32_t flags);

    // "tRcCi-ldW" with "-" for each clear bit.
    static std::string flagText(std::uint32_t flags);
    static bool isReachable(std::uint32_t flags);

private:
    MDNetworkReachabilityWrapper() = default;

    std::shared_ptr<platform::Reachability> reachability_;
    std::string hostname_;
    std::weak_ptr<MDNetworkReachabilityDelegate> delegate_;
};
