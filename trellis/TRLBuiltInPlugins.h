#pragma once
// registerBuiltInPlugins — makes the plugin classes that ship with the web
// host known to the class registry by name. Called once at start-up, before
// the first settings list is read; calling it again changes nothing.

#include "platform/core/ClassRegistry.h"

void registerBuiltInPlugins(platform::ClassRegistry& registry);
