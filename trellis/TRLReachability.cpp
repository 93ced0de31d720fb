/*
 * Wraps a platform reachability object and maps its flags to a network status. The factories build
 * an object only when the platform returned a reference, so every method dereferences
 * reachabilityRef_ without a check. startNotifier installs a callback holding a weak pointer to
 * the object and schedules it on the main run loop; each call of that callback posts the changed
 * notification. Objects made for local Wi-Fi use the direct-link rule instead of the general one.
 */
#include "trellis/TRLReachability.h"

#include "platform/core/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

std::shared_ptr<TRLReachability> TRLReachability::wrap(std::shared_ptr<platform::Reachability> reference) {
    if (!reference)
        return nullptr;
    // Plain new is used because the constructor is private, and make_shared cannot reach it.
    return std::shared_ptr<TRLReachability>(new TRLReachability(std::move(reference)));
}

std::shared_ptr<TRLReachability> TRLReachability::reachabilityWithHostName(std::string_view hostName) {
    return wrap(platform::Reachability::createWithName(hostName));
}

std::shared_ptr<TRLReachability> TRLReachability::reachabilityWithAddress(std::string_view address) {
    return wrap(platform::Reachability::createWithAddress(address));
}

std::shared_ptr<TRLReachability> TRLReachability::reachabilityForInternetConnection() {
    return reachabilityWithAddress("0.0.0.0");
}

std::shared_ptr<TRLReachability> TRLReachability::reachabilityForLocalWiFi() {
    // The flag is set only after the platform accepted the address; a failed lookup returns none.
    auto reachability = reachabilityWithAddress("169.254.0.0");
    if (reachability)
        reachability->localWiFiRef_ = true;
    return reachability;
}

TRLReachability::~TRLReachability() {
    reachabilityRef_->setCallback({});
    stopNotifier();
}

bool TRLReachability::startNotifier() {
    // shared_from_this requires shared ownership, which the factories ensure. The weak context
    // lets a callback that arrives after the object is gone find nothing rather than a destroyed
    // object.
    std::weak_ptr<TRLReachability> context = std::static_pointer_cast<TRLReachability>(shared_from_this());
    if (!reachabilityRef_->setCallback(
            [context](platform::Reachability&, std::uint32_t) { reachabilityCallback(context); }))
        return false;
    return reachabilityRef_->scheduleWithRunLoop(platform::RunLoop::main());
}

void TRLReachability::stopNotifier() { reachabilityRef_->unscheduleFromRunLoop(platform::RunLoop::main()); }

void TRLReachability::reachabilityCallback(const std::weak_ptr<TRLReachability>& context) {
    auto reachability = context.lock();
    // A destroyed object only logs; nothing is posted.
    if (!reachability) {
        platform::log("info was NULL in ReachabilityCallback");
        return;
    }
    platform::NotificationCenter::defaultCenter().post(std::string(ChangedNotification), reachability);
}

TRLReachability::NetworkStatus TRLReachability::networkStatusForFlags(std::uint32_t flags) {
    // Without the reachable bit the answer is NotReachable. Reachable and not connection-required
    // gives Wi-Fi. The bits in onDemand or ConnectionOnTraffic restore Wi-Fi when no intervention
    // is required. The WWAN bit overrides both, so reachable plus WWAN gives 1 even when a
    // connection is required.
    if (!(flags & platform::ReachabilityReachable))
        return NotReachable;
    NetworkStatus status = (flags & platform::ReachabilityConnectionRequired) ? NotReachable : ReachableViaWiFi;
    constexpr std::uint32_t onDemand = 1u << 5;
    if ((flags & (onDemand | platform::ReachabilityConnectionOnTraffic))
        && !(flags & platform::ReachabilityInterventionRequired))
        status = ReachableViaWiFi;
    if (flags & platform::ReachabilityIsWWAN)
        status = ReachableViaWWAN;
    return status;
}

TRLReachability::NetworkStatus TRLReachability::localWiFiStatusForFlags(std::uint32_t flags) {
    const std::uint32_t both = platform::ReachabilityReachable | platform::ReachabilityIsDirect;
    // Both bits must be set: reachable without IsDirect counts as not reachable.
    return (flags & both) == both ? ReachableViaWiFi : NotReachable;
}

bool TRLReachability::connectionRequired() const {
    return reachabilityRef_->flags() & platform::ReachabilityConnectionRequired;
}

TRLReachability::NetworkStatus TRLReachability::currentReachabilityStatus() const {
    const std::uint32_t flags = reachabilityRef_->flags();
    return localWiFiRef_ ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}
