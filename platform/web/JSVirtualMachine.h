#pragma once
// platform::JSVirtualMachine — one JavaScriptCore context group: the engine
// instance that a web view's pages (one global context per load) run in. It
// enforces the script time limit: a script that runs longer than the limit
// (CPU time) is stopped with an uncatchable exception, and the page that ran
// it asks takeTimeLimitExceeded() to tell that apart from a thrown error.
// Main thread.

#include "platform/foundation/Clock.h"

#include <JavaScriptCore/JavaScript.h>

namespace platform {

class JSVirtualMachine {
public:
    explicit JSVirtualMachine(Duration timeLimit);
    ~JSVirtualMachine();
    JSVirtualMachine(const JSVirtualMachine&) = delete;
    JSVirtualMachine& operator=(const JSVirtualMachine&) = delete;

    JSContextGroupRef group() const { return group_; }
    Duration timeLimit() const { return timeLimit_; }

    // True when the time limit stopped a script since the last call.
    bool takeTimeLimitExceeded();

private:
    static bool shouldTerminate(JSContextRef context, void* userData);

    JSContextGroupRef group_;
    Duration timeLimit_;
    bool timeLimitExceeded_ = false;
};

} // namespace platform
