#pragma once
// Scenario — a scenario file read and checked: timed steps that drive the
// simulated phone during `tamberwhisk run --scenario FILE.json`
// (docs/scenario-files.md describes the format).
//
// The file is a JSON array of steps; each step is an object with "at" (a
// number of seconds of app time since launch, 0 or more) and exactly one
// action key from the ScenarioAction table, whose value that action reads.
// Reading is all or nothing: the first step that breaks a rule gives an error
// naming its index (from 0, its position in the array) and the problem, so a
// bad file is refused before anything runs. Steps are kept in the order they
// run: by time, steps with the same time in file order. Main thread.

#include "app/ScenarioAction.h"
#include "platform/core/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScenarioStep {
    std::size_t index = 0; // position in the file, from 0
    double at = 0; // seconds of app time since launch
    std::string action;
    ScenarioAction::Perform perform;
};

class Scenario {
public:
    static constexpr std::string_view ErrorDomain = "ScenarioErrorDomain";
    enum ErrorCode : std::int64_t {
        Unreadable = 1,
        NotJSON = 2,
        NotAnArray = 3,
        BadStep = 4, // not an object, or no usable "at"
        BadActionCount = 5, // no action key, or more than one
        UnknownAction = 6, // not in the table (planned actions included)
        BadValue = 7, // the action's value has the wrong shape
    };

    static platform::ErrorOr<Scenario> fromJSON(std::string_view text);
    static platform::ErrorOr<Scenario> fromFile(const std::string& path);

    // In the order they run.
    const std::vector<ScenarioStep>& steps() const { return steps_; }
    // The time of the last step; 0 without steps.
    double lastStepTime() const { return steps_.empty() ? 0 : steps_.back().at; }

private:
    std::vector<ScenarioStep> steps_;
};
