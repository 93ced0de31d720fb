/*
 * Uptime truncates the monotonic steady_clock to Duration; now() turns system-clock time since its
 * epoch into fractional seconds.
 */
#include "platform/foundation/RealClock.h"

namespace platform {

Duration RealClock::uptime() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

Date RealClock::now() const {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Date {std::chrono::duration<double>(sinceEpoch).count()};
}

} // namespace platform
