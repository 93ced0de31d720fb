#pragma once
// TRLReachability — watches one host or address through the platform's
// reachability and turns its flags into a network status: 0 not reachable,
// 1 through the cellular network, 2 through Wi-Fi. While its notifier runs,
// every change of the flags posts "kNetworkReachabilityChangedNotification"
// on the default notification centre with the object as its sender, on a
// later turn of the run loop that started it.
//
// The constructors answer none when the platform cannot watch the target, so
// an object always has its platform reachability. Destruction stops the
// notifier. Main thread only.

#include "platform/core/Object.h"
#include "platform/net/Reachability.h"

#include <cstdint>
#include <memory>
#include <string_view>

class TRLReachability final : public platform::Object {
public:
    static constexpr std::string_view ChangedNotification = "kNetworkReachabilityChangedNotification";

    enum NetworkStatus : int { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

    static std::shared_ptr<TRLReachability> reachabilityWithHostName(std::string_view hostName);
    // address: an IPv4 or IPv6 address in text form.
    static std::shared_ptr<TRLReachability> reachabilityWithAddress(std::string_view address);
    // The IPv4 zero address: the Internet as a whole.
    static std::shared_ptr<TRLReachability> reachabilityForInternetConnection();
    // The link-local network 169.254.0.0; judged by the local Wi-Fi rule.
    static std::shared_ptr<TRLReachability> reachabilityForLocalWiFi();

    ~TRLReachability() override;

    // Schedules the platform reachability on the main run loop with this
    // object's callback; true when that worked.
    bool startNotifier();
    void stopNotifier();

    static NetworkStatus networkStatusForFlags(std::uint32_t flags);
    static NetworkStatus localWiFiStatusForFlags(std::uint32_t flags);
    bool connectionRequired() const;
    NetworkStatus currentReachabilityStatus() const;

    bool isLocalWiFi() const { return localWiFiRef_; }

private:
    explicit TRLReachability(std::shared_ptr<platform::Reachability> reference) :
        reachabilityRef_(std::move(reference)) {}
    static std::shared_ptr<TRLReachability> wrap(std::shared_ptr<platform::Reachability> reference);
    // The platform's flag-change callback; context is the object that scheduled it.
    static void reachabilityCallback(const std::weak_ptr<TRLReachability>& context);

    std::shared_ptr<platform::Reachability> reachabilityRef_;
    bool localWiFiRef_ = false;
};
