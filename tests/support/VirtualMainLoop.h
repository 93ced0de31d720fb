#pragma once
// Makes a run loop on a fresh virtual clock the process's main loop for one
// test, and puts the previous main loop back afterwards. Everything that
// schedules on RunLoop::main() (animations, background task limits, posted
// notifications) then runs on virtual time.

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

#include <memory>

namespace tw::test {

class VirtualMainLoop {
public:
    VirtualMainLoop() : previous_(platform::RunLoop::main()) { platform::RunLoop::setMain(loop); }
    ~VirtualMainLoop() { platform::RunLoop::setMain(previous_); }
    VirtualMainLoop(const VirtualMainLoop&) = delete;
    VirtualMainLoop& operator=(const VirtualMainLoop&) = delete;

    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::create(clock);

private:
    std::shared_ptr<platform::RunLoop> previous_;
};

} // namespace tw::test
