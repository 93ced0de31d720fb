/*
 * Registers the plugin and adds two actions to the base table. Both log their own line and pass
 * through record, which sends the text at argument 1 to FlurryAnalytics as an event name.
 */
#include "app/plugins/FlurryPlugin.h"

#include "analytics/FlurryAnalytics.h"
#include "platform/core/Log.h"

void FlurryPlugin::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<FlurryPlugin>("FlurryPlugin");
}

const TRLPlugin::ActionTable& FlurryPlugin::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("logEvent:withDict:", &FlurryPlugin::logEvent)
            .add("logPageView:withDict:", &FlurryPlugin::logPageView);
        return actions;
    }();
    return table;
}

void FlurryPlugin::logEvent(platform::Array& arguments, platform::Dictionary&) {
    platform::log("[** Fire **] Flurry logEvent");
    record(arguments);
}

void FlurryPlugin::logPageView(platform::Array& arguments, platform::Dictionary&) {
    platform::log("[** Fire **] Flurry logPageView");
    record(arguments);
}

void FlurryPlugin::record(const platform::Array& arguments) {
    // Argument 1 is used only when it exists and is a text. A number there, or a single argument,
    // records nothing.
    const std::string* name = arguments.size() > 1 ? arguments[1].text() : nullptr;
    if (name)
        FlurryAnalytics::logEvent(*name);
}
