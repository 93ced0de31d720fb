/*
 * Makes each built-in plugin class known to the given registry under the name its own
 * registerClass chooses, for example "TRLBattery" or "TRLCamera". Each registration is delegated
 * to the class, and this function adds nothing beyond the list of classes.
 */
#include "trellis/TRLBuiltInPlugins.h"

#include "trellis/TRLAccelerometer.h"
#include "trellis/TRLBattery.h"
#include "trellis/TRLCamera.h"
#include "trellis/TRLCapture.h"
#include "trellis/TRLConnection.h"
#include "trellis/TRLContacts.h"
#include "trellis/TRLDebugConsole.h"
#include "trellis/TRLFile.h"
#include "trellis/TRLFileTransfer.h"
#include "trellis/TRLLocalStorage.h"
#include "trellis/TRLLocation.h"
#include "trellis/TRLMotion.h"
#include "trellis/TRLNotification.h"
#include "trellis/TRLSound.h"
#include "trellis/TRLSplashScreenPlugin.h"

// Fifteen plugin classes are registered, one call each.
void registerBuiltInPlugins(platform::ClassRegistry& registry) {
    TRLDebugConsole::registerClass(registry);
    TRLConnection::registerClass(registry);
    TRLFile::registerClass(registry);
    TRLFileTransfer::registerClass(registry);
    TRLAccelerometer::registerClass(registry);
    TRLBattery::registerClass(registry);
    TRLSplashScreenPlugin::registerClass(registry);
    TRLLocalStorage::registerClass(registry);
    TRLContacts::registerClass(registry);
    TRLNotification::registerClass(registry);
    TRLLocation::registerClass(registry);
    TRLMotion::registerClass(registry);
    TRLSound::registerClass(registry);
    TRLCamera::registerClass(registry);
    TRLCapture::registerClass(registry);
}
