#pragma once
// platform::RealClock — the machine's time: uptime from the monotonic clock,
// now() from the system clock. Thread-safe.

#include "platform/foundation/Clock.h"

namespace platform {

class RealClock final : public Clock {
public:
    Duration uptime() const override;
    Date now() const override;
};

} // namespace platform
