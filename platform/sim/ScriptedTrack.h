#pragma once
// platform::sim::ScriptedTrack — the changes a device profile scripts over app
// time (fixes, headings, acceleration samples): each is a one-shot timer on
// the main run loop, counted from when the profile was applied. reset()
// cancels every change not yet made. Main thread only; one per process.

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Timer;
}

namespace platform::sim {

class ScriptedTrack {
public:
    static ScriptedTrack& shared();

    // change runs once atSeconds of app time from now.
    void schedule(double atSeconds, std::function<void()> change);
    // Changes not made yet.
    std::size_t pendingCount() const;
    void reset();

private:
    ScriptedTrack() = default;
    std::vector<std::shared_ptr<Timer>> timers_;
};

} // namespace platform::sim
