/*
 * Wraps a platform reachability monitor for one host. The factory creates the monitor and
 * registers a callback that reaches the wrapper through a weak reference. Once the wrapper is
 * scheduled on the main run loop, each flag report passes through reachabilityDidChange, which
 * logs the flags and calls the delegate's reachable or not-reachable operation according to
 * isReachable. The destructor unschedules the monitor and clears its callback.
 */
#include "medley/internal/MDNetworkReachabilityWrapper.h"

#include "medley/internal/MedleyLog.h"
#include "platform/core/LeveledLog.h"
#include "platform/foundation/RunLoop.h"

#include <array>
#include <utility>

namespace {

using platform::LogLevel;

using medley::mediationLog;

} // namespace

std::shared_ptr<MDNetworkReachabilityWrapper> MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate(
    const std::string& hostname, std::weak_ptr<MDNetworkReachabilityDelegate> delegate) {
    auto reachability = platform::Reachability::createWithName(hostname);
    if (!reachability) {
        mediationLog().write(LogLevel::Error, "Error creating SCNetworkReachability");
        return nullptr;
    }
    // Built with new because the constructor is private, which make_shared cannot reach.
    auto wrapper = std::shared_ptr<MDNetworkReachabilityWrapper>(new MDNetworkReachabilityWrapper());
    wrapper->reachability_ = std::move(reachability);
    wrapper->hostname_ = hostname;
    wrapper->delegate_ = std::move(delegate);
    // The callback captures a weak reference, so the monitor never keeps the wrapper alive and a
    // report after destruction does nothing.
    bool callbackSet
        = wrapper->reachability_->setCallback([weak = std::weak_ptr<MDNetworkReachabilityWrapper>(wrapper)](
                                                  platform::Reachability& target, std::uint32_t flags) {
              if (auto self = weak.lock())
                  self->reachabilityDidChange(target, flags);
          });
    // On failure the local wrapper is released; its destructor still unschedules and clears the
    // callback on the unscheduled monitor.
    if (!callbackSet) {
        mediationLog().write(LogLevel::Error, "Error setting SCNetworkReachability callback");
        return nullptr;
    }
    return wrapper;
}

MDNetworkReachabilityWrapper::~MDNetworkReachabilityWrapper() {
    if (reachability_) {
        reachability_->unscheduleFromRunLoop(platform::RunLoop::main());
        reachability_->setCallback({});
    }
}

// Schedules on the main run loop whatever the calling thread, and returns false when there is no
// monitor.
bool MDNetworkReachabilityWrapper::scheduleInCurrentRunLoop() {
    return reachability_ && reachability_->scheduleWithRunLoop(platform::RunLoop::main());
}

bool MDNetworkReachabilityWrapper::unscheduleFromCurrentRunLoop() {
    return reachability_ && reachability_->unscheduleFromRunLoop(platform::RunLoop::main());
}

// Each position shows its letter when its bit is set, and the sixth is a fixed separator. Flags
// with only bit 1 set give "-R-------".
std::string MDNetworkReachabilityWrapper::flagText(std::uint32_t flags) {
    constexpr std::array<std::pair<char, int>, 9> letters {
        {{'t', 0}, {'R', 1}, {'c', 2}, {'C', 3}, {'i', 4}, {'-', -1}, {'l', 16}, {'d', 17}, {'W', 18}}};
    std::string text;
    for (auto [letter, bit] : letters)
        text += bit < 0 || (flags & (1u << bit)) ? letter : '-';
    return text;
}

// With the reachable flag, a connection-required route still counts when it comes up on traffic
// without intervention, or when the route is cellular.
bool MDNetworkReachabilityWrapper::isReachable(std::uint32_t flags) {
    if (!(flags & platform::ReachabilityReachable))
        return false;
    bool cellular = flags & platform::ReachabilityIsWWAN;
    bool connectionRequired = flags & platform::ReachabilityConnectionRequired;
    bool comesUpOnTraffic
        = (flags & platform::ReachabilityConnectionOnTraffic) && !(flags & platform::ReachabilityInterventionRequired);
    return cellular || !connectionRequired || comesUpOnTraffic;
}

void MDNetworkReachabilityWrapper::reachabilityDidChange(platform::Reachability& target, std::uint32_t flags) {
    // Rejects reports from any monitor other than the one this wrapper owns.
    if (&target != reachability_.get()) {
        mediationLog().write(LogLevel::Error, "Unrelated reachability calling back to this object");
        return;
    }
    // Kept alive while the delegate may drop it.
    auto self = std::static_pointer_cast<MDNetworkReachabilityWrapper>(shared_from_this());
    // The flag text is built only when debug logging is on.
    if (mediationLog().isEnabled(LogLevel::Debug)) {
        auto text = flagText(flags);
        mediationLog().write(LogLevel::Debug, "Reachability flag status: %c%c%c%c%c%c%c%c%c", text[0], text[1], text[2],
            text[3], text[4], text[5], text[6], text[7], text[8]);
    }
    // No delegate, or a delegate that is gone, means the verdict is dropped after logging.
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    if (isReachable(flags))
        delegate->reachabilityBecameReachable(*this);
    else
        delegate->reachabilityNotReachable(*this);
}
