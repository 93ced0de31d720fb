#pragma once
// platform::VirtualClock — time that moves only when advanced, so that every
// timed rule runs in microseconds and the same way on every run.
//
// Uptime starts at zero and the wall clock at the given date; by default
// 2027-01-15 08:00:00 UTC (1.8e9 seconds since 1970). advance() moves both
// together and never backwards. Any thread may read the clock; advancing is
// for the thread that runs the loop (or the test driving it).

#include "platform/foundation/Clock.h"

#include <atomic>

namespace platform {

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Date start = Date {1.8e9});

    Duration uptime() const override;
    Date now() const override;

    // Moves time forward by duration; zero or negative durations do nothing.
    void advance(Duration duration);

private:
    Date start_;
    std::atomic<Duration::rep> uptime_ {0};
};

} // namespace platform
