#pragma once
// platform::WindowTimers — the page's setTimeout / setInterval /
// clearTimeout / clearInterval on the main run loop (and so on its clock,
// virtual in tests). Delays below zero count as zero; as in browsers, a timer
// set from a timer nested more than five deep waits at least 4 ms, and an
// interval repeats no faster than every 4 ms, so chains of zero-delay timers
// cannot keep a virtual clock from moving. A callback that throws is logged.
// A handler given as text is evaluated as a script. Closing the page stops
// every timer. Main thread; owned by its page.

#include "platform/foundation/Timer.h"
#include "platform/web/JSProtectedValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class WebPage;

class WindowTimers {
public:
    explicit WindowTimers(WebPage& page) : page_(page) {}
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    static void install(WebPage& page);

    // The timer's identifier, never 0.
    int start(JSValueRef handler, std::vector<JSValueRef> arguments, double delayMilliseconds, bool repeats);
    void clear(int identifier);
    void stopAll();
    std::size_t count() const { return timers_.size(); }

private:
    struct Entry {
        std::shared_ptr<Timer> timer;
        JSProtectedValue handler;
        std::vector<JSProtectedValue> arguments;
        bool repeats = false;
        int nesting = 0;
    };

    void fire(int identifier);

    WebPage& page_;
    std::map<int, Entry> timers_;
    int nextIdentifier_ = 1;
    int currentNesting_ = 0;
};

} // namespace platform
