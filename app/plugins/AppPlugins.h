#pragma once
// registerAppPlugins — makes the app's own plugin classes (game service,
// sounds, analytics, banner control) known to the class registry by name.
// Called once at start-up beside registerBuiltInPlugins, before the first
// settings list is read; calling it again changes nothing.

#include "platform/core/ClassRegistry.h"

void registerAppPlugins(platform::ClassRegistry& registry);
