/*
 * Runs each scripted change once, after a delay, on a one-shot timer on the main run loop, and
 * keeps the timers so they can be counted or cancelled together.
 */
#include "platform/sim/ScriptedTrack.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <algorithm>

namespace platform::sim {

ScriptedTrack& ScriptedTrack::shared() {
    static ScriptedTrack track;
    return track;
}

void ScriptedTrack::schedule(double atSeconds, std::function<void()> change) {
    // Timers that have fired or been invalidated are dropped here, so the list only grows with
    // changes still pending.
    std::erase_if(timers_, [](const std::shared_ptr<Timer>& timer) { return !timer->isValid(); });
    timers_.push_back(RunLoop::main()->startOneShot(seconds(atSeconds), std::move(change)));
}

std::size_t ScriptedTrack::pendingCount() const {
    return static_cast<std::size_t>(std::count_if(
        timers_.begin(), timers_.end(), [](const std::shared_ptr<Timer>& timer) { return timer->isValid(); }));
}

// Invalidating before clearing stops every pending change from running; changes already made are
// not undone.
void ScriptedTrack::reset() {
    for (auto& timer : timers_)
        timer->invalidate();
    timers_.clear();
}

} // namespace platform::sim
