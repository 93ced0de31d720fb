#pragma once
// ScenarioRunner — plays a scenario on a run loop: start() makes every step a
// one-shot timer due `at` seconds of app time from then (the launch), started
// in the scenario's order, so steps due at the same time run in file order.
// Virtual or real time alike: the steps follow the loop's clock. Destroying
// the runner cancels the steps that have not run. Main thread.

#include "app/Scenario.h"
#include "app/ScenarioContext.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {
class RunLoop;
class Timer;
} // namespace platform

class ScenarioRunner {
public:
    ScenarioRunner(Scenario scenario, ScenarioContext context);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Schedules the steps, counting their times from now. Once only.
    void start(platform::RunLoop& loop);

    std::size_t stepsRun() const { return stepsRun_; }
    bool finished() const { return stepsRun_ == scenario_.steps().size(); }
    // True when a step failed the run (a screenshot that could not be written).
    bool failed() const { return context_.failed(); }

private:
    void perform(const ScenarioStep& step);

    Scenario scenario_;
    ScenarioContext context_;
    std::vector<std::shared_ptr<platform::Timer>> timers_;
    std::size_t stepsRun_ = 0;
};
