/*
 * Uptime is an atomic count of Duration ticks. now() adds it in seconds to the start date, and
 * advance() raises it with a compare-and-swap retry loop.
 */
#include "platform/foundation/VirtualClock.h"

#include <limits>

namespace platform {

VirtualClock::VirtualClock(Date start) : start_(start) {}

Duration VirtualClock::uptime() const { return Duration(uptime_.load()); }

Date VirtualClock::now() const { return Date {start_.secondsSince1970 + toSeconds(uptime())}; }

void VirtualClock::advance(Duration duration) {
    if (duration <= Duration::zero())
        return;
    auto current = uptime_.load();
    Duration::rep next;
    do {
        constexpr auto maximum = std::numeric_limits<Duration::rep>::max();
        // Saturates at the largest count rather than overflowing.
        next = duration.count() > maximum - current ? maximum : current + duration.count();
    } while (!uptime_.compare_exchange_weak(current, next));
}

} // namespace platform
