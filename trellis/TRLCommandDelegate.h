#pragma once
// TRLCommandDelegate — the host operations a plugin may call on its
// commandDelegate: run a command, find (or create) the plugin for a service
// name, register a plugin, and resolve a path in the www folder. The host
// (TRLCommandHost, and through it TRLViewController) implements them.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TRLInvokedUrlCommand;
class TRLPlugin;

class TRLCommandDelegate {
public:
    virtual ~TRLCommandDelegate() = default;

    // True when an action of a plugin was called.
    virtual bool execute(const TRLInvokedUrlCommand& command) = 0;
    // The plugin for a service name (matched ignoring case), created on first
    // use; none when the service is not mapped or its class cannot be made.
    virtual std::shared_ptr<TRLPlugin> getCommandInstance(std::string_view pluginName) = 0;
    virtual void registerPlugin_withClassName(std::shared_ptr<TRLPlugin> plugin, std::string className) = 0;
    // A path relative to the www folder as a file path; none when there is
    // no such file. The web host answers it; a bare bridge knows no folder.
    virtual std::optional<std::string> pathForResource(std::string_view) { return std::nullopt; }
};
