/*
 * Registers the plugin by name and adds two actions to the base action table. Each action logs a
 * line and calls the shared AdManager: one passes the status bar orientation read at call time,
 * the other removes the banner.
 */
#include "app/plugins/AdManagerPlugin.h"

#include "app/AdManager.h"
#include "platform/core/Log.h"
#include "platform/ui/Application.h"

void AdManagerPlugin::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<AdManagerPlugin>("AdManagerPlugin");
}

const TRLPlugin::ActionTable& AdManagerPlugin::actionTable() {
    // Built once, on first use: the base class's actions are copied, then these two are added.
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("resetPosition:withDict:", &AdManagerPlugin::resetPosition)
            .add("removeAds:withDict:", &AdManagerPlugin::removeAds);
        return actions;
    }();
    return table;
}

void AdManagerPlugin::resetPosition(platform::Array&, platform::Dictionary&) {
    platform::log("[** Fire **] Medley deviceRotated");
    AdManager::getInstance()->rotateToOrientation(platform::Application::sharedApplication().statusBarOrientation());
}

void AdManagerPlugin::removeAds(platform::Array&, platform::Dictionary&) {
    platform::log("[** Fire **] Medley removeAds");
    AdManager::getInstance()->removeAdView();
}
