#include "trellis/TRLBuiltInPlugins.h"

#include "trellis/TRLConnection.h"
#include "trellis/TRLDebugConsole.h"
#include "trellis/TRLFile.h"

void registerBuiltInPlugins(platform::ClassRegistry& registry) {
    TRLConnection::registerClass(registry);
    TRLDebugConsole::registerClass(registry);
    TRLFile::registerClass(registry);
}
