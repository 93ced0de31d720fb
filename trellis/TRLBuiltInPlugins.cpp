#include "trellis/TRLBuiltInPlugins.h"

#include "trellis/TRLDebugConsole.h"

void registerBuiltInPlugins(platform::ClassRegistry& registry) { TRLDebugConsole::registerClass(registry); }
