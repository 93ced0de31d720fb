/*
 * Owns a context group and, for a positive limit, registers shouldTerminate with this object as
 * user data. The callback records the overrun in a flag that takeTimeLimitExceeded reads and
 * clears.
 */
#include "platform/web/JSVirtualMachine.h"

#include "platform/web/JSExecutionTimeLimit.h"

#include <utility>

namespace platform {

JSVirtualMachine::JSVirtualMachine(Duration timeLimit) : group_(JSContextGroupCreate()), timeLimit_(timeLimit) {
    if (timeLimit_ > Duration::zero())
        JSContextGroupSetExecutionTimeLimit(group_, toSeconds(timeLimit_), &JSVirtualMachine::shouldTerminate, this);
}

JSVirtualMachine::~JSVirtualMachine() {
    // Unregisters the callback, which points at this object, before the group is released.
    JSContextGroupClearExecutionTimeLimit(group_);
    JSContextGroupRelease(group_);
}

bool JSVirtualMachine::takeTimeLimitExceeded() { return std::exchange(timeLimitExceeded_, false); }

bool JSVirtualMachine::shouldTerminate(JSContextRef, void* userData) {
    static_cast<JSVirtualMachine*>(userData)->timeLimitExceeded_ = true;
    return true;
}

} // namespace platform
