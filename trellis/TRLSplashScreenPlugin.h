#pragma once
// TRLSplashScreenPlugin — registered as "TRLSplashScreen": lets the page show
// and hide the host's launch image and spinner again (actions "show:withDict:"
// and "hide:withDict:"). Both act on the views the host built at launch (see
// TRLSplashScreen) when the plugin's view controller is the web host; they
// change only whether those views are hidden, and answer nothing.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "trellis/TRLPlugin.h"

class TRLSplashScreenPlugin final : public TRLPlugin {
public:
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void show(platform::Array& arguments, platform::Dictionary& options);
    void hide(platform::Array& arguments, platform::Dictionary& options);
    void __show(bool show);
};
