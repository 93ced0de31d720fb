/*
 * Exposes two plugin actions that toggle the visibility of the host's launch image and spinner;
 * both call __show, which does nothing unless the plugin's view controller is a TRLViewController.
 */
#include "trellis/TRLSplashScreenPlugin.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "trellis/TRLViewController.h"

void TRLSplashScreenPlugin::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLSplashScreenPlugin>("TRLSplashScreen");
}

const TRLPlugin::ActionTable& TRLSplashScreenPlugin::actionTable() {
    // Built once on first call: it copies the base TRLPlugin actions and adds the two selectors,
    // so the inherited actions stay reachable through this class's table.
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("show:withDict:", &TRLSplashScreenPlugin::show);
        actions.add("hide:withDict:", &TRLSplashScreenPlugin::hide);
        return actions;
    }();
    return table;
}

void TRLSplashScreenPlugin::show(platform::Array&, platform::Dictionary&) { __show(true); }

void TRLSplashScreenPlugin::hide(platform::Array&, platform::Dictionary&) { __show(false); }

void TRLSplashScreenPlugin::__show(bool show) {
    auto host = std::dynamic_pointer_cast<TRLViewController>(viewController());
    if (!host)
        return;
    // Each view is checked on its own, so either one may be null and the other still changes; only
    // the hidden flag is touched.
    if (const auto& image = host->imageView())
        image->setHidden(!show);
    if (const auto& spinner = host->activityView())
        spinner->setHidden(!show);
}
