#pragma once
// AdManagerPlugin — lets the page re-place the banner after the interface
// turned, or take it away, through the shared AdManager.
//
// resetPosition logs "[** Fire **] Medley deviceRotated" and hands the
// application's current status bar orientation to AdManager
// rotateToOrientation (with no banner placed that moves nothing).
// removeAds logs "[** Fire **] Medley removeAds" and asks AdManager to remove
// the banner; a second call finds none and changes nothing. The next page
// load places a new banner. Neither action reads its arguments or options,
// nothing reaches the page, and the plugin keeps no state.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "trellis/TRLPlugin.h"

class AdManagerPlugin final : public TRLPlugin {
public:
    // Name "AdManagerPlugin", actions "resetPosition:withDict:" and "removeAds:withDict:".
    static void registerClass(platform::ClassRegistry& registry);

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }
    void resetPosition(platform::Array& arguments, platform::Dictionary& options);
    void removeAds(platform::Array& arguments, platform::Dictionary& options);
};
