#pragma once
// platform::Timer — a one-shot or repeating timer on a RunLoop, made by
// RunLoop::startOneShot / startRepeating. Lives on the loop's thread.
//
// The loop keeps a scheduled timer alive: dropping the returned pointer does
// not stop it, invalidate() does. A timer holds its callback only while it is
// valid, so invalidating it (or a one-shot firing) releases what the callback
// captured. An invalidated timer never fires again, even when it is
// invalidated during another timer's callback in the same turn.

#include "platform/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class RunLoop;

class Timer {
public:
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops the timer for good. Safe to call more than once, from the timer's
    // own callback, and after the loop is gone.
    void invalidate();
    // True until invalidated; a one-shot timer stops being valid as it fires.
    bool isValid() const { return valid_; }
    bool repeats() const { return repeats_; }
    // The period of a repeating timer; zero for a one-shot timer.
    Duration interval() const { return interval_; }
    // The uptime at which the timer fires next (or last fired, once invalid).
    Duration fireUptime() const { return fireUptime_; }

private:
    friend class RunLoop;
    using Callback = std::function<void()>;

    Timer(std::weak_ptr<RunLoop> loop, std::uint64_t sequence, Duration fireUptime, Duration interval, bool repeats,
        Callback callback);

    std::weak_ptr<RunLoop> loop_;
    std::uint64_t sequence_;
    Duration fireUptime_;
    Duration interval_;
    bool repeats_;
    // For an external deadline on a virtual loop: the real uptime before
    // which the loop's clock may not reach the timer.
    std::optional<Duration> realDeadline_;
    bool valid_ = true;
    bool firing_ = false;
    std::shared_ptr<Callback> callback_;
};

} // namespace platform
