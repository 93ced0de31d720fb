#pragma once
// ScenarioAction — one action a scenario step may take: the step's key for it,
// what its value must be, how the value is read, and what the action does to
// the running app. ScenarioAction::named looks an action up in the table of
// every action this build performs (ScenarioAction.cpp); a new action is one
// entry there:
//
//     entry<Point>("tap", "[x, y]: two numbers, screen points", readPoint, performTap),
//
// where readPoint turns the JSON value into a Point (none when the value has
// the wrong shape) and performTap(context, point) acts at the step's time.
//
// The table is immutable; values are read before launch, so a performer only
// meets values its reader accepted. Main thread.

#include "app/ScenarioContext.h"
#include "platform/core/Value.h"

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

class ScenarioAction {
public:
    // A step's work with its value read, done at the step's time.
    using Perform = std::function<void(ScenarioContext&)>;

    std::string_view name;
    // What the value must be, completing "\"name\" must be ...".
    std::string_view expectation;
    // The step's work for value; none when the value has the wrong shape.
    std::function<std::optional<Perform>(const platform::Value&)> prepare;

    template <typename T>
    static ScenarioAction entry(std::string_view name, std::string_view expectation,
        std::optional<T> (*read)(const platform::Value&), void (*perform)(ScenarioContext&, const T&)) {
        return {name, expectation, [read, perform](const platform::Value& value) -> std::optional<Perform> {
                    auto argument = read(value);
                    if (!argument)
                        return std::nullopt;
                    return Perform([perform, argument = std::move(*argument)](
                                       ScenarioContext& context) { perform(context, argument); });
                }};
    }

    // The action with that key; none when this build has no such action.
    static const ScenarioAction* named(std::string_view name);
};
