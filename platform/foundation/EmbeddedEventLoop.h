#pragma once
// platform::EmbeddedEventLoop — another library's event loop run inside a
// RunLoop's turns (GLib's main context under the WebKit engine), so that one
// thread blocks in one poll for both and neither has to poll the other.
//
// Each turn the RunLoop calls prepare() for the descriptors to wait on and the
// longest it may block, polls them together with its own, then calls
// dispatch() with what the poll reported, before its own sources, posted work
// and timers run. prepare() is always followed by dispatch() in the same turn.
// Main thread, like the RunLoop.

#include "platform/foundation/Clock.h"

#include <optional>
#include <poll.h>
#include <span>
#include <vector>

namespace platform {

class EmbeddedEventLoop {
public:
    virtual ~EmbeddedEventLoop() = default;

    // Appends the descriptors to poll; answers the longest the RunLoop may
    // block, none for no limit of its own.
    virtual std::optional<Duration> prepare(std::vector<pollfd>& descriptors) = 0;
    // The descriptors prepare() appended, with the poll's results; runs what
    // is ready. True when anything ran.
    virtual bool dispatch(std::span<pollfd> descriptors) = 0;
};

} // namespace platform
