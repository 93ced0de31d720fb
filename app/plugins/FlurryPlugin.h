#pragma once
// FlurryPlugin — records the page's analytics events with FlurryAnalytics.
// Both actions read the event name from argument 1 (argument 0, the callback
// identifier, is not read) and log their line first: "[** Fire **] Flurry
// logEvent" or "[** Fire **] Flurry logPageView". logPageView records an
// ordinary event named by argument 1, exactly as logEvent does. A command
// without a text at argument 1 records nothing. Nothing reaches the page.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "trellis/TRLPlugin.h"

class FlurryPlugin final : public TRLPlugin {
public:
    // Name "FlurryPlugin", actions "logEvent:withDict:" and "logPageView:withDict:".
    static void registerClass(platform::ClassRegistry& registry);

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }
    void logEvent(platform::Array& arguments, platform::Dictionary& options);
    void logPageView(platform::Array& arguments, platform::Dictionary& options);

private:
    static void record(const platform::Array& arguments);
};
