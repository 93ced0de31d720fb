#pragma once
// platform::Reachability — whether a host can be reached, and how: the flag
// word of NetworkConditions.h for a host name or an address, read at once
// (flags) or watched (a callback scheduled on a run loop).
//
// A scheduled reachability calls back on later turns of its loop: once soon
// after scheduling (the first answer, as when the name has resolved), then
// each time its flags change. Nothing is delivered from within a call of the
// caller, and nothing after unscheduling. The reachability is kept alive while
// its callback runs, so the callback may drop the last reference to it.
//
// On the simulated device the flags come from NetworkConditions (the device
// profile and the automation API).
//
// Main thread (the thread that runs the loop it is scheduled on).

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkConditions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    // The reachability that calls back and its flags.
    using Callback = std::function<void(Reachability& target, std::uint32_t flags)>;

    // For a host name (UTF-8); none for an empty name or one with a NUL byte,
    // or one longer than 255 bytes.
    static std::shared_ptr<Reachability> createWithName(std::string_view hostname);
    // For an IPv4 or IPv6 address in text form ("127.0.0.1", "::1"); none when
    // the text is not one.
    static std::shared_ptr<Reachability> createWithAddress(std::string_view address);

    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The host name, or the address in its canonical text form.
    const std::string& host() const { return host_; }
    bool isAddress() const { return isAddress_; }

    // Replaces the callback (an empty one removes it). True.
    bool setCallback(Callback callback);
    // Starts watching on loop. False when already scheduled.
    bool scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop);
    // Stops watching. False when not scheduled on loop.
    bool unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop);
    bool isScheduled() const { return !loop_.expired(); }

    // The flags now.
    std::uint32_t flags() const;

private:
    friend class NetworkConditions;
    Reachability(std::string host, bool isAddress) : host_(std::move(host)), isAddress_(isAddress) {}

    // From NetworkConditions: posts a callback when the flags differ from the
    // last ones announced.
    void conditionsChanged();
    void post(std::uint32_t flags);

    std::string host_;
    bool isAddress_;
    Callback callback_;
    std::weak_ptr<RunLoop> loop_;
    // Counts schedulings, so that a callback posted before an unschedule never runs.
    std::uint64_t generation_ = 0;
    std::uint32_t announcedFlags_ = 0;
};

} // namespace platform
