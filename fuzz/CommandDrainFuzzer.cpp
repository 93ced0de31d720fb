// Feeds arbitrary text to the command drain as a fetched answer, and again as
// the one command text of an answer. The drain must log and drop whatever is
// not a well-formed command; the sanitizers catch everything else.

#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "trellis/TRLBuiltInPlugins.h"
#include "trellis/TRLCommandHost.h"
#include "json/JSONCoding.h"

#include <cstdint>
#include <memory>

namespace {

std::shared_ptr<TRLCommandHost> makeHost() {
    platform::SystemLog::shared().setSink(nullptr);
    registerBuiltInPlugins(platform::ClassRegistry::shared());
    auto host = std::make_shared<TRLCommandHost>();
    host->setCommandDelegate(host);
    host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {
        {"Debug Console", "TRLDebugConsole"},
        {"Ghost", "TRLNoSuchClass"},
    }));
    host->setSettings(platform::Dictionary {{"TRLDebugConsole", platform::Dictionary {{"a", 1}}}});
    return host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::shared_ptr<TRLCommandHost> host = makeHost();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host->executeCommandsFromJSONString(text);
    host->executeCommandsFromJSONString(json::JSONString(platform::Value(platform::Array {platform::Value(text)})));
    return 0;
}
