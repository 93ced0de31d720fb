/*
 * Registers the four app plugin classes with the given registry, calling each one's registerClass.
 */
#include "app/plugins/AppPlugins.h"

#include "app/plugins/AdManagerPlugin.h"
#include "app/plugins/FlurryPlugin.h"
#include "app/plugins/GameCenterPlugin.h"
#include "app/plugins/SoundPlug.h"

void registerAppPlugins(platform::ClassRegistry& registry) {
    GameCenterPlugin::registerClass(registry);
    SoundPlug::registerClass(registry);
    FlurryPlugin::registerClass(registry);
    AdManagerPlugin::registerClass(registry);
}
