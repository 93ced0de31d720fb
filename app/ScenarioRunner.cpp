#include "app/ScenarioRunner.h"

#include "platform/foundation/RunLoop.h"

#include <utility>

ScenarioRunner::ScenarioRunner(Scenario scenario, ScenarioContext context) :
    scenario_(std::move(scenario)), context_(std::move(context)) {}

ScenarioRunner::~ScenarioRunner() {
    // The timers call back into this runner.
    for (const auto& timer : timers_)
        timer->invalidate();
}

void ScenarioRunner::start(platform::RunLoop& loop) {
    if (!timers_.empty())
        return;
    timers_.reserve(scenario_.steps().size());
    for (const ScenarioStep& step : scenario_.steps())
        timers_.push_back(loop.startOneShot(platform::seconds(step.at), [this, &step] { perform(step); }));
}

void ScenarioRunner::perform(const ScenarioStep& step) {
    // A step may run the loop (a script waiting on a synchronous request), and
    // later steps with it; notes after that still name this one.
    std::size_t outerIndex = context_.stepIndex();
    std::string outerAction = context_.stepAction();
    context_.setStep(step.index, step.action);
    step.perform(context_);
    context_.setStep(outerIndex, outerAction);
    ++stepsRun_;
}
