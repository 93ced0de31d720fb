/*
 * Converts seconds held in a double to nanosecond Durations, saturating at the range of Duration,
 * and back again. It also reads a Clock's wall time in milliseconds.
 */
#include "platform/foundation/Clock.h"

#include <cmath>
#include <limits>

namespace platform {

Duration seconds(double seconds) {
    if (std::isnan(seconds))
        return Duration::zero();
    double nanoseconds = std::round(seconds * 1e9);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // Without this check the cast below would be undefined. For example, 1e10 seconds is 1e19 ns,
    // which is at least 2^63, so the answer is max().
    if (nanoseconds >= limit)
        return Duration::max();
    if (nanoseconds <= -limit)
        return Duration::min();
    return Duration(static_cast<Duration::rep>(nanoseconds));
}

double toSeconds(Duration duration) { return std::chrono::duration<double>(duration).count(); }

double millisecondsSince1970(const Clock& clock) { return clock.now().millisecondsSince1970(); }

} // namespace platform
