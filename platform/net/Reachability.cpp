/*
 * Wraps one host, as a name or a canonical address, and reports its flags from NetworkConditions.
 * flags() reads them at once. Scheduling registers the object with NetworkConditions and posts
 * answers through the run loop. Each post carries the generation current when it was made, and
 * scheduling or unscheduling bumps that generation, so posts from an earlier scheduling are
 * dropped when they run.
 */
#include "platform/net/Reachability.h"

#include <arpa/inet.h>

#include <array>

namespace platform {

std::shared_ptr<Reachability> Reachability::createWithName(std::string_view hostname) {
    // Names are limited to 1 to 255 bytes without NUL; nothing else about them is checked.
    if (hostname.empty() || hostname.size() > 255 || hostname.find('\0') != std::string_view::npos)
        return nullptr;
    return std::shared_ptr<Reachability>(new Reachability(std::string(hostname), false));
}

std::shared_ptr<Reachability> Reachability::createWithAddress(std::string_view address) {
    std::string text(address);
    if (text.find('\0') != std::string::npos)
        return nullptr;
    std::array<unsigned char, 16> binary {};
    std::array<char, INET6_ADDRSTRLEN> canonical {};
    // IPv4 is tried first, then IPv6. The inet_pton/inet_ntop round trip stores the canonical
    // text, so "::0:1" becomes "::1".
    for (int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, text.c_str(), binary.data()) == 1
            && inet_ntop(family, binary.data(), canonical.data(), canonical.size()))
            return std::shared_ptr<Reachability>(new Reachability(canonical.data(), true));
    }
    return nullptr;
}

Reachability::~Reachability() { NetworkConditions::shared().removeScheduled(*this); }

bool Reachability::setCallback(Callback callback) {
    callback_ = std::move(callback);
    return true;
}

bool Reachability::scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop) {
    if (!loop || isScheduled())
        return false;
    loop_ = loop;
    ++generation_;
    NetworkConditions::shared().addScheduled(shared_from_this());
    // The first answer comes on a later turn, as a name resolves.
    post(flags());
    return true;
}

bool Reachability::unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop) {
    if (!loop || loop_.lock() != loop)
        return false;
    loop_.reset();
    ++generation_;
    NetworkConditions::shared().removeScheduled(*this);
    return true;
}

std::uint32_t Reachability::flags() const { return NetworkConditions::shared().flagsForHost(host_); }

void Reachability::conditionsChanged() {
    std::uint32_t now = flags();
    // Posts only when the flags differ from the last posted ones, so conditions that change and
    // return before being read deliver nothing.
    if (now != announcedFlags_)
        post(now);
}

void Reachability::post(std::uint32_t flags) {
    auto loop = loop_.lock();
    if (!loop)
        return;
    // Recorded when posting, not when the callback runs, so a second change before the loop turns
    // is compared against the value already posted.
    announcedFlags_ = flags;
    loop->dispatch([weak = weak_from_this(), generation = generation_, flags] {
        auto self = weak.lock();
        // The posted call checks the object is alive, still in the same scheduling, scheduled, and
        // has a callback; self stays referenced until the callback returns.
        if (!self || self->generation_ != generation || !self->isScheduled() || !self->callback_)
            return;
        // A copy: the callback may replace itself.
        auto callback = self->callback_;
        callback(*self, flags);
    });
}

} // namespace platform
