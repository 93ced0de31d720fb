#pragma once
// platform::Clock — where the system reads time. Nothing reads std::chrono
// directly: the executable runs on a RealClock, tests and fast runs on a
// VirtualClock that only moves when told to (or when an idle run loop jumps
// it to its next timer).
//
// uptime() is monotonic and is what timers are scheduled on; now() is the
// wall clock. Both may be read from any thread.

#include "platform/core/Value.h"

#include <chrono>

namespace platform {

// Every span of time in the platform, in nanoseconds.
using Duration = std::chrono::nanoseconds;

// A duration from seconds, rounded to the nanosecond (4.9 is exactly
// 4'900'000'000 ns). Not-a-number gives zero; values beyond the range of
// Duration saturate.
Duration seconds(double seconds);
double toSeconds(Duration duration);

class Clock {
public:
    virtual ~Clock() = default;

    virtual Duration uptime() const = 0;
    virtual Date now() const = 0;
};

// The wall clock as milliseconds since 1970, the form in which times cross the
// bridge to the page.
double millisecondsSince1970(const Clock& clock);

} // namespace platform
