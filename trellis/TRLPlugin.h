#pragma once
// TRLPlugin — the base of every native service the page can call. A plugin
// is made by the class registry from its class name, then initialised with
// the host's web view (and its own settings when the settings list has an
// entry named after its class). It hears the application's will-terminate
// and memory-warning notifications and "TRLPluginHandleOpenURLNotification"
// (observed weakly, through the hooks below) for as long as it lives.
//
// Actions are member functions `action(arguments, options)` found by their
// selector text "action:withDict:" in the class's action table; a subclass
// returns its table from actions(), built on a copy of its base's
// actionTable().
//
// A plugin answers the page with writeJavascript (the callback runs inside
// the evaluation) or success_callbackId / error_callbackId (the callback is
// deferred to the page's next turn). Main thread only, except
// hasPendingOperation, which any thread may read and write.

#include "platform/core/Object.h"
#include "platform/core/SelectorTable.h"
#include "platform/core/Value.h"
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class ApplicationDelegate;
class ViewController;
class WebView;
} // namespace platform

class TRLCommandDelegate;
class TRLPluginResult;

class TRLPlugin : public platform::Object {
public:
    using ActionTable = platform::SelectorTable<TRLPlugin, platform::Array&, platform::Dictionary&>;

    static constexpr std::string_view HandleOpenURLNotification = "TRLPluginHandleOpenURLNotification";

    TRLPlugin() = default;
    ~TRLPlugin() override;

    // Stores the web view and starts observing the three notifications.
    // The plugin must already be owned by a std::shared_ptr.
    virtual void initWithWebView(std::shared_ptr<platform::WebView> webView);
    // initWithWebView, then stores the settings.
    virtual void initWithWebView_settings(std::shared_ptr<platform::WebView> webView, platform::Dictionary settings);

    // The base's actions (none); a subclass builds its own table on a copy.
    static const ActionTable& actionTable();
    // The actions of the object's class, by selector text.
    virtual const ActionTable& actions() const { return actionTable(); }
    bool respondsToAction(std::string_view selector) const { return actions().respondsTo(selector); }
    // Calls the action; false when the class has none under selector.
    bool performAction(std::string_view selector, platform::Array& arguments, platform::Dictionary& options) {
        return actions().perform(selector, *this, arguments, options);
    }

    // Hooks. The base's handleOpenURL only checks that the object is a URL.
    virtual void handleOpenURL(const platform::Notification& notification);
    virtual void onAppTerminate() {}
    virtual void onMemoryWarning() {}

    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::optional<platform::Dictionary>& settings() const { return settings_; }
    std::shared_ptr<platform::ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(std::weak_ptr<platform::ViewController> controller) {
        viewController_ = std::move(controller);
    }
    std::shared_ptr<TRLCommandDelegate> commandDelegate() const { return commandDelegate_.lock(); }
    void setCommandDelegate(std::weak_ptr<TRLCommandDelegate> delegate) { commandDelegate_ = std::move(delegate); }
    bool hasPendingOperation() const { return hasPendingOperation_.load(); }
    void setHasPendingOperation(bool pending) { hasPendingOperation_.store(pending); }

    std::shared_ptr<platform::ApplicationDelegate> appDelegate() const;
    std::shared_ptr<platform::ViewController> appViewController() const { return viewController(); }

    // Evaluates script in the web view; its completion value as text ("" without a web view).
    std::string writeJavascript(std::string_view script);
    // Evaluates the result's callback script inside
    // "setTimeout(function() { ...; }, 0);" and answers the empty text.
    std::string success_callbackId(const TRLPluginResult& result, std::string_view callbackId);
    std::string error_callbackId(const TRLPluginResult& result, std::string_view callbackId);

    // True when arguments has at least expectedCount elements. Otherwise the
    // count text goes to the error callback of callbackId (status 9), or to
    // the log as "<file name>::<function> - Error: <text>" without one.
    bool verifyArguments_withExpectedCount_andCallbackId_callerFileName_callerFunctionName(
        const platform::Array& arguments, unsigned expectedCount, std::optional<std::string_view> callbackId,
        const char* callerFileName, const char* callerFunctionName);

private:
    std::shared_ptr<platform::WebView> webView_;
    std::optional<platform::Dictionary> settings_;
    std::weak_ptr<platform::ViewController> viewController_;
    std::weak_ptr<TRLCommandDelegate> commandDelegate_;
    std::atomic<bool> hasPendingOperation_ = false;
    bool observing_ = false;
};
