/*
 * Turns scenario text or a file into a Scenario: fromFile reads the bytes and hands them to
 * fromJSON, which parses the text, requires a top-level array and builds each step with readStep
 * in array order. readStep checks that the step is an object, that it has a usable "at" time and
 * that it has exactly one known action key. It then asks that action's prepare to read the value
 * into a ready Perform. The first failure is returned at once as an error in
 * Scenario::ErrorDomain, so a partly read Scenario is never returned. Steps that pass are
 * stable-sorted by time afterwards.
 */
#include "app/Scenario.h"

#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONReader.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::Error;
using platform::ErrorOr;
using platform::Value;

Error scenarioError(Scenario::ErrorCode code, std::string description) {
    return Error::withDescription(std::string(Scenario::ErrorDomain), code, std::move(description));
}

// Prefixes the problem with the step's array position; for example, index 2 and "no action" give
// "step 2: no action".
Error stepError(std::size_t index, Scenario::ErrorCode code, std::string_view problem) {
    return scenarioError(code, platform::format("step %lu: %@", static_cast<unsigned long>(index), problem));
}

ErrorOr<ScenarioStep> readStep(const Value& value, std::size_t index) {
    const platform::Dictionary* object = value.dictionary();
    if (!object)
        return stepError(index, Scenario::BadStep, "not an object");
    const Value* at = object->find("at");
    if (!at)
        return stepError(index, Scenario::BadStep, "no \"at\" time");
    // Booleans count as numbers on the platform, but not as a time.
    if (!at->isInteger() && !at->isDouble())
        return stepError(index, Scenario::BadStep, "\"at\" must be a number of seconds");
    double seconds = *at->number();
    // NaN fails isfinite and negative times fail the second test, while 0 itself is allowed, so a
    // step may be due at launch.
    if (!std::isfinite(seconds) || seconds < 0)
        return stepError(index, Scenario::BadStep, "\"at\" must be 0 or more");

    // Every key other than "at" counts as an action, whatever its value, so {"at": 1, "tap": [0,
    // 0], "note": "x"} fails as having two actions instead of the extra key being ignored.
    std::vector<std::string> actionKeys;
    for (const auto& [key, member] : *object) {
        if (key != "at")
            actionKeys.push_back(key);
    }
    if (actionKeys.empty())
        return stepError(index, Scenario::BadActionCount, "no action");
    if (actionKeys.size() > 1) {
        std::string names;
        // Joins the quoted keys with commas in the order the dictionary yields them; keys tap and
        // rotate give "tap", "rotate".
        for (const auto& key : actionKeys)
            names += (names.empty() ? "" : ", ") + platform::format("\"%@\"", key);
        return stepError(index, Scenario::BadActionCount, "more than one action (" + names + ")");
    }

    const std::string& name = actionKeys.front();
    const ScenarioAction* action = ScenarioAction::named(name);
    if (!action)
        return stepError(index, Scenario::UnknownAction, platform::format("unknown action \"%@\"", name));
    // prepare runs the action's reader now, so a badly shaped value is refused while the file is
    // read, not when the step's time comes; the Perform it returns already holds the read
    // argument.
    auto perform = action->prepare(object->get(name));
    if (!perform)
        return stepError(index, Scenario::BadValue, platform::format("\"%@\" must be %@", name, action->expectation));
    return ScenarioStep {index, seconds, name, std::move(*perform)};
}

} // namespace

ErrorOr<Scenario> Scenario::fromJSON(std::string_view text) {
    auto read = platform::readJSON(text);
    if (!read.value)
        return scenarioError(NotJSON,
            platform::format(
                "not JSON: %@ (at byte %lu)", read.failure.message, static_cast<unsigned long>(read.failure.offset)));
    const platform::Array* items = read.value->array();
    if (!items)
        return scenarioError(NotAnArray, "not a JSON array of steps");
    Scenario scenario;
    scenario.steps_.reserve(items->size());
    // The index passed is the position in the array before sorting, so errors here and notes at
    // run time name the step as it stands in the file.
    for (std::size_t index = 0; index < items->size(); ++index) {
        auto step = readStep((*items)[index], index);
        if (step.isError())
            return step.releaseError();
        scenario.steps_.push_back(step.releaseValue());
    }
    // A stable sort keeps array order among equal times: times 5, 1, 5 at indexes 0, 1, 2 become
    // 1, 5, 5, with index 0 still before index 2.
    std::ranges::stable_sort(scenario.steps_, {}, &ScenarioStep::at);
    return scenario;
}

ErrorOr<Scenario> Scenario::fromFile(const std::string& path) {
    auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
    if (contents.isError())
        return scenarioError(Unreadable, "cannot read it: " + contents.error().localizedDescription());
    const platform::Bytes& bytes = contents.value();
    // The view points into contents' bytes without copying them; fromJSON uses it only during this
    // call, while contents is still alive.
    return fromJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
