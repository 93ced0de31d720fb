/*
 * Registers the "log:withDict:" action, which writes one line to the system log as "[LEVEL]
 * message" and sends nothing back to the page.
 */
#include "trellis/TRLDebugConsole.h"

#include "platform/core/Log.h"

void TRLDebugConsole::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLDebugConsole>("TRLDebugConsole");
}

const TRLPlugin::ActionTable& TRLDebugConsole::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("log:withDict:", &TRLDebugConsole::log);
        return actions;
    }();
    return table;
}

void TRLDebugConsole::log(platform::Array& arguments, platform::Dictionary& options) {
    const platform::Value* level = options.find("logLevel");
    // Index 0 is the callback identifier, so the message is index 1; with fewer arguments an empty
    // value is logged.
    const platform::Value message = arguments.size() > 1 ? arguments[1] : platform::Value();
    platform::log("[%@] %@", level ? *level : platform::Value("INFO"), message);
}
