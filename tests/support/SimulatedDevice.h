#pragma once
// A freshly started simulated phone for one test: a virtual main loop, the
// device started with a profile (the built-in phone unless given), the
// system log captured, and an automation handle. Afterwards the application
// is reset and the phone profile applied again, so no test sees another's
// windows, delegate or device. Tests that use it link platform_sim.

#include "platform/sim/Automation.h"
#include "platform/ui/Application.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

namespace tw::test {

class SimulatedDevice {
public:
    explicit SimulatedDevice(const platform::sim::DeviceProfile& profile = platform::sim::DeviceProfile::phone()) {
        platform::sim::Automation::startDevice(profile);
    }
    ~SimulatedDevice() {
        platform::Application::sharedApplication().reset();
        platform::sim::Automation::startDevice(platform::sim::DeviceProfile::phone());
    }
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    Watchdog watchdog;
    VirtualMainLoop mainLoop;
    LogCapture log;
    platform::sim::Automation automation {mainLoop.loop};
};

} // namespace tw::test
