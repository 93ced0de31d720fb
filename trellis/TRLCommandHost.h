#pragma once
// TRLCommandHost — the bridge half of the web host: the plugin map, the live
// plugins and the drain of the page's command queue. TRLViewController derives
// from it and is so the command delegate of every plugin.
//
// The drain: a "trellis:" navigation makes the host call flushCommandQueue(),
// which fetches the page's queued commands (JSON text of an array of command
// texts) round after round until a fetch brings none, and runs each command
// through execute(). Whatever the page sends, a bad element is logged with
// "FAILED pluginJSON = ..." and dropped; the others still run.
//
// One drain runs at most MaxRoundsPerDrain rounds: a queue that never
// empties (a callback that queues again, for ever) must not hold the main
// thread. Past the bound the drain logs "Command queue still not empty after
// 100 rounds: the drain goes on at a later turn of the run loop." (once, until
// a drain ends with an empty queue), clears the page's flushing flag and goes
// on DrainContinuationDelay later on the main loop, so timers, sockets and the
// user get their turns in between (on a virtual clock too, whose time moves
// only when the loop is idle) and no queued command is lost. A drain
// asked for while one runs (a signal from inside an action) does nothing: the
// running drain fetches those commands in its next round.
//
// Plugins are made from class names through platform::ClassRegistry::shared()
// on first use, one instance per class, owned here for the host's lifetime.
//
// The owner must hand over itself as commandDelegate (a weak reference; the
// plugins get it at registration), its web view and its view controller.
// Main thread only.

#include "platform/core/Value.h"
#include "platform/foundation/Clock.h"
#include "trellis/TRLCommandDelegate.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Timer;
class ViewController;
class WebView;
} // namespace platform

class TRLCommandHost : public TRLCommandDelegate {
public:
    using PluginObjects = std::map<std::string, std::shared_ptr<TRLPlugin>, std::less<>>;

    static constexpr std::size_t MaxRoundsPerDrain = 100;
    static constexpr platform::Duration DrainContinuationDelay = std::chrono::milliseconds(1);

    TRLCommandHost() = default;
    ~TRLCommandHost() override;
    TRLCommandHost(const TRLCommandHost&) = delete;
    TRLCommandHost& operator=(const TRLCommandHost&) = delete;

    // Class name → live plugin.
    const PluginObjects& pluginObjects() const { return pluginObjects_; }
    // Lower-cased service name → class name.
    const platform::Dictionary& pluginsMap() const { return pluginsMap_; }
    void setPluginsMap(platform::Dictionary pluginsMap) { pluginsMap_ = std::move(pluginsMap); }
    // The settings' "Plugins" dictionary with every key lower-cased.
    static platform::Dictionary pluginsMapFromPlugins(const platform::Dictionary& plugins);
    // The whole settings dictionary; a plugin's own settings are the entry
    // named after its class.
    const platform::Dictionary& settings() const { return settings_; }
    void setSettings(platform::Dictionary settings) { settings_ = std::move(settings); }

    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    void setWebView(std::shared_ptr<platform::WebView> webView) { webView_ = std::move(webView); }
    // The view controller that plugins get (the host itself).
    std::shared_ptr<platform::ViewController> viewControllerForPlugins() const { return viewController_.lock(); }
    void setViewControllerForPlugins(std::weak_ptr<platform::ViewController> controller) {
        viewController_ = std::move(controller);
    }
    // The command delegate that plugins get (the host itself).
    std::shared_ptr<TRLCommandDelegate> commandDelegate() const { return commandDelegate_.lock(); }
    void setCommandDelegate(std::weak_ptr<TRLCommandDelegate> delegate) { commandDelegate_ = std::move(delegate); }

    // Sets trellis.commandQueueFlushing, drains until a fetch brings nothing
    // (or the round bound, see above), clears the flag. Does nothing without a
    // web view or while a drain runs.
    void flushCommandQueue();
    // One fetch and its commands; the number of elements fetched (failed ones
    // included), 0 when the answer was not a JSON array.
    std::size_t executeQueuedCommands();
    // The commands of one fetched answer, as executeQueuedCommands runs them.
    std::size_t executeCommandsFromJSONString(std::string_view fetched);

    bool execute(const TRLInvokedUrlCommand& command) override;
    std::shared_ptr<TRLPlugin> getCommandInstance(std::string_view pluginName) override;
    void registerPlugin_withClassName(std::shared_ptr<TRLPlugin> plugin, std::string className) override;

    // For memory warnings: logs every live plugin with a pending operation
    // and answers whether there was one (then the purge must wait).
    bool logPluginsWithPendingOperation() const;
    // Forgets every plugin (the host is going away or reloading).
    void dropPlugins() { pluginObjects_.clear(); }

private:
    void continueDrainLater();

    PluginObjects pluginObjects_;
    platform::Dictionary pluginsMap_;
    platform::Dictionary settings_;
    std::shared_ptr<platform::WebView> webView_;
    std::weak_ptr<platform::ViewController> viewController_;
    std::weak_ptr<TRLCommandDelegate> commandDelegate_;
    bool draining_ = false;
    bool overrunLogged_ = false;
    std::shared_ptr<platform::Timer> continuation_;
    // Observed weakly by work that outlives a call (a plugin action that ends
    // the host, the drain's continuation); last member, so it goes first.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
