/*
 * Runs commands the page has queued. flushCommandQueue repeatedly evaluates the page's queue-fetch
 * script, decodes the returned JSON array and executes each entry, for up to MaxRoundsPerDrain
 * rounds. If the queue is still not empty after that, it schedules a one-shot continuation on the
 * main run loop. execute resolves the plugin through getCommandInstance, which maps service names
 * case-insensitively to class names, creates and caches one plugin per class, and wires up its
 * view controller and command delegate. Weak pointers to alive_ let a drain or timer stop once the
 * host is gone.
 */
#include "trellis/TRLCommandHost.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/web/WebView.h"
#include "trellis/TRLInvokedUrlCommand.h"
#include "trellis/TRLPlugin.h"
#include "json/JSONCoding.h"

#include <algorithm>

// Keys are lowercased so lookups ignore case; services that differ only in case collapse into one
// key.
platform::Dictionary TRLCommandHost::pluginsMapFromPlugins(const platform::Dictionary& plugins) {
    platform::Dictionary map;
    for (const auto& [service, className] : plugins)
        map.set(platform::asciiLowercased(service), className);
    return map;
}

// Cancels a pending continuation so the scheduled drain does not run after destruction.
TRLCommandHost::~TRLCommandHost() {
    if (continuation_)
        continuation_->invalidate();
}

void TRLCommandHost::flushCommandQueue() {
    // draining_ blocks re-entry: an action that triggers another flush while a drain runs returns
    // at once.
    if (!webView_ || draining_)
        return;
    // An action may end the host: keep the web view for the closing flag and
    // stop at once when the host is gone.
    const std::shared_ptr<platform::WebView> webView = webView_;
    const std::weak_ptr<const bool> alive = alive_;
    draining_ = true;
    // The page flag brackets the whole drain and is cleared through the local web view copy, even
    // when the host ends mid-drain.
    webView->stringByEvaluatingJavaScriptFromString("trellis.commandQueueFlushing = true");
    bool emptied = false;
    // Each round fetches the whole current queue, and an empty fetch means done; actions may queue
    // more, so the rounds are capped.
    for (std::size_t round = 0; round < MaxRoundsPerDrain; ++round) {
        const std::size_t fetched = executeQueuedCommands();
        if (alive.expired())
            break;
        if (fetched == 0) {
            emptied = true;
            break;
        }
    }
    webView->stringByEvaluatingJavaScriptFromString("trellis.commandQueueFlushing = false");
    // Once the host has ended, no member may be touched.
    if (alive.expired())
        return;
    draining_ = false;
    if (emptied) {
        overrunLogged_ = false;
        return;
    }
    // The overrun is logged once, and logged again only after some drain has emptied the queue.
    if (!overrunLogged_) {
        overrunLogged_ = true;
        platform::log("Command queue still not empty after %lu rounds: the drain goes on at a later turn of the run "
                      "loop.",
            static_cast<unsigned long>(MaxRoundsPerDrain));
    }
    continueDrainLater();
}

void TRLCommandHost::continueDrainLater() {
    // At most one continuation is pending at a time.
    if (continuation_ && continuation_->isValid())
        return;
    continuation_ = platform::RunLoop::main()->startOneShot(
        DrainContinuationDelay, [this, alive = std::weak_ptr<const bool>(alive_)] {
            if (!alive.expired())
                flushCommandQueue();
        });
}

std::size_t TRLCommandHost::executeQueuedCommands() {
    if (!webView_)
        return 0;
    return executeCommandsFromJSONString(
        webView_->stringByEvaluatingJavaScriptFromString("trellis.require('trellis/plugin/ios/nativecomm')()"));
}

// Returns the number of entries fetched, executed or not, so the drain loop can tell an empty
// queue; invalid JSON or a non-array counts as 0.
std::size_t TRLCommandHost::executeCommandsFromJSONString(std::string_view fetched) {
    const std::optional<platform::Value> queue = json::objectFromJSONString(fetched);
    const platform::Array* elements = queue ? queue->array() : nullptr;
    if (!elements)
        return 0;
    const std::weak_ptr<const bool> alive = alive_;
    for (const platform::Value& element : *elements) {
        if (alive.expired())
            break;
        bool executed = false;
        // Each entry is itself JSON text; non-text entries are not executed and are logged as
        // their JSON.
        if (const std::string* text = element.text()) {
            const std::optional<platform::Value> object = json::mutableObjectFromJSONString(*text);
            const auto command = TRLInvokedUrlCommand::commandFromObject(object ? *object : platform::Value());
            executed = execute(*command);
        }
        if (!executed)
            platform::log("FAILED pluginJSON = %@", element.isText() ? *element.text() : json::JSONString(element));
    }
    return elements->size();
}

bool TRLCommandHost::execute(const TRLInvokedUrlCommand& command) {
    // A malformed command, or one missing its class or method name, returns false so the caller
    // logs the entry.
    if (command.isMalformed() || !command.className() || !command.methodName())
        return false;
    const std::string& className = *command.className();
    const std::shared_ptr<TRLPlugin> plugin = getCommandInstance(className);
    if (!plugin) {
        platform::log(
            "ERROR: Plugin '%@' not found, or is not a TRLPlugin. Check your plugin mapping in Trellis.plist.",
            className);
        return false;
    }
    // Method "foo" becomes selector "foo:withDict:", the form used in the plugins' action tables.
    const std::string selector = platform::format("%@:withDict:", *command.methodName());
    if (!plugin->respondsToAction(selector)) {
        platform::log("ERROR: Method '%@' not defined in Plugin '%@'", selector, className);
        return false;
    }
    plugin->performAction(selector, command.arguments(), command.options());
    return true;
}

std::shared_ptr<TRLPlugin> TRLCommandHost::getCommandInstance(std::string_view pluginName) {
    const platform::Value* mapped = pluginsMap_.find(platform::asciiLowercased(pluginName));
    if (!mapped)
        return nullptr;
    // A non-text mapping value is used through its description.
    const std::string className = mapped->isText() ? *mapped->text() : mapped->description();
    // One instance per class name, cached after first creation.
    if (auto found = pluginObjects_.find(className); found != pluginObjects_.end())
        return found->second;

    const auto object = platform::ClassRegistry::shared().create(className);
    auto plugin = std::dynamic_pointer_cast<TRLPlugin>(object);
    if (!plugin) {
        platform::log("TRLPlugin class %@ (pluginName: %@) does not exist.", className, pluginName);
        return nullptr;
    }
    // Settings keyed by class name go to the plugin only when they are a dictionary.
    const platform::Value* ownSettings = settings_.find(className);
    if (ownSettings && ownSettings->isDictionary())
        plugin->initWithWebView_settings(webView_, *ownSettings->dictionary());
    else
        plugin->initWithWebView(webView_);
    registerPlugin_withClassName(plugin, className);
    return plugin;
}

// Null plugins are ignored; registering under an existing class name replaces the cached instance.
void TRLCommandHost::registerPlugin_withClassName(std::shared_ptr<TRLPlugin> plugin, std::string className) {
    if (!plugin)
        return;
    plugin->setViewController(viewController_);
    plugin->setCommandDelegate(commandDelegate_);
    pluginObjects_.insert_or_assign(std::move(className), std::move(plugin));
}

// Logs every plugin with pending work, not just the first, and returns whether any had some.
bool TRLCommandHost::logPluginsWithPendingOperation() const {
    bool pending = false;
    for (const auto& [className, plugin] : pluginObjects_) {
        if (plugin->hasPendingOperation()) {
            platform::log(
                "Plugin '%@' has a pending operation, memory purge is delayed for didReceiveMemoryWarning.", className);
            pending = true;
        }
    }
    return pending;
}
