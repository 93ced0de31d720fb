/*
 * Checks that seconds() turns a double into a Duration by rounding to whole nanoseconds and
 * clamping out-of-range input, and that VirtualClock moves uptime and its wall-clock reading
 * forward together.
 */
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Duration;

TEST(Clock, seconds_round_to_the_nanosecond_and_saturate) {
    struct Case {
        double seconds;
        Duration expected;
    };
    // The rows cover whole and fractional values, a negative value, 1e-10 s (a tenth of a
    // nanosecond, which rounds to zero), NaN (which gives zero), and a huge or infinite value
    // (which clamps to the Duration limits).
    const Case cases[] {
        {4.9, Duration(4'900'000'000)},
        {0.3, Duration(300'000'000)},
        {-1.5, Duration(-1'500'000'000)},
        {1e-10, Duration::zero()},
        {std::nan(""), Duration::zero()},
        {1e300, Duration::max()},
        {-std::numeric_limits<double>::infinity(), Duration::min()},
    };
    for (const auto& row : cases)
        EXPECT_EQ(platform::seconds(row.seconds), row.expected) << row.seconds;
}

TEST(VirtualClock, advances_uptime_and_wall_clock_together_and_never_backwards) {
    platform::VirtualClock clock;
    EXPECT_EQ(clock.uptime(), Duration::zero());
    EXPECT_EQ(platform::millisecondsSince1970(clock), 1.8e12);

    clock.advance(platform::seconds(1.5));
    // A negative advance is ignored, so uptime stays at 1.5 s instead of moving back.
    clock.advance(platform::seconds(-10));
    EXPECT_EQ(clock.uptime(), platform::seconds(1.5));
    EXPECT_EQ(platform::millisecondsSince1970(clock), 1.8e12 + 1500);

    clock.advance(Duration::max());
    EXPECT_EQ(clock.uptime(), Duration::max()) << "an overflowing advance must saturate, not wrap";
}
