#pragma once
// TRLDebugConsole — writes the page's log lines to the system log as
// "[LEVEL] message": the level is the "logLevel" option, "INFO" without one;
// the message is argument 1 (after the callback identifier). Answers nothing.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "trellis/TRLPlugin.h"

class TRLDebugConsole final : public TRLPlugin {
public:
    // Name "TRLDebugConsole", action "log:withDict:".
    static void registerClass(platform::ClassRegistry& registry);

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }
    void log(platform::Array& arguments, platform::Dictionary& options);
};
