/*
 * Initialisation registers three notification observers under a weak reference to the plugin and
 * stores the web view, plus the settings in the settings variant. Every answer to the page then
 * goes through writeJavascript, which evaluates script in that stored web view and returns "" when
 * there is none. success_callbackId and error_callbackId wrap a result's callback script in a
 * zero-delay timer, so the page runs it on its next turn. The argument check sends a short list
 * either to the page's error callback or to the log.
 */
#include "trellis/TRLPlugin.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/web/WebView.h"
#include "trellis/TRLPluginResult.h"

#include <filesystem>

// Observers exist only once observing_ is set, so a plugin that was never initialised has nothing
// to remove; removal uses the same weak identity the observers were added under.
TRLPlugin::~TRLPlugin() {
    if (observing_)
        platform::NotificationCenter::defaultCenter().removeObserver(weak_from_this());
}

void TRLPlugin::initWithWebView(std::shared_ptr<platform::WebView> webView) {
    auto& center = platform::NotificationCenter::defaultCenter();
    // A repeated initialisation only replaces the web view, so the observers are not added a
    // second time.
    if (!observing_) {
        observing_ = true;
        // weak_from_this needs the plugin to be owned by a std::shared_ptr already. The lambdas
        // capture this, and the destructor removes them under this same identity.
        const std::weak_ptr<const void> self = weak_from_this();
        center.addObserver(self, std::string(platform::Application::WillTerminateNotification),
            [this](const platform::Notification&) { onAppTerminate(); });
        center.addObserver(self, std::string(platform::Application::DidReceiveMemoryWarningNotification),
            [this](const platform::Notification&) { onMemoryWarning(); });
        center.addObserver(self, std::string(HandleOpenURLNotification),
            [this](const platform::Notification& notification) { handleOpenURL(notification); });
    }
    webView_ = std::move(webView);
}

void TRLPlugin::initWithWebView_settings(std::shared_ptr<platform::WebView> webView, platform::Dictionary settings) {
    initWithWebView(std::move(webView));
    settings_ = std::move(settings);
    // Settings initialisation also clears the pending-operation flag that other threads may read.
    setHasPendingOperation(false);
}

const TRLPlugin::ActionTable& TRLPlugin::actionTable() {
    static const ActionTable table;
    return table;
}

void TRLPlugin::handleOpenURL(const platform::Notification& notification) {
    if (!notification.object().value<platform::URL>())
        return;
}

std::shared_ptr<platform::ApplicationDelegate> TRLPlugin::appDelegate() const {
    return platform::Application::sharedApplication().delegate();
}

std::string TRLPlugin::writeJavascript(std::string_view script) {
    if (!webView_)
        return {};
    return webView_->stringByEvaluatingJavaScriptFromString(script);
}

// The wrapper's completion value is the engine's timer number, not an answer
// of the page: a deferred callback has nothing to say yet.
std::string TRLPlugin::success_callbackId(const TRLPluginResult& result, std::string_view callbackId) {
    // For a callback script S, the page evaluates "setTimeout(function() { S; }, 0);".
    writeJavascript(platform::format("setTimeout(function() { %@; }, 0);", result.toSuccessCallbackString(callbackId)));
    return {};
}

std::string TRLPlugin::error_callbackId(const TRLPluginResult& result, std::string_view callbackId) {
    writeJavascript(platform::format("setTimeout(function() { %@; }, 0);", result.toErrorCallbackString(callbackId)));
    return {};
}

bool TRLPlugin::verifyArguments_withExpectedCount_andCallbackId_callerFileName_callerFunctionName(
    const platform::Array& arguments, unsigned expectedCount, std::optional<std::string_view> callbackId,
    const char* callerFileName, const char* callerFunctionName) {
    // Extra arguments are accepted; only too few fail. For example, 2 arguments with expectedCount
    // 3 produce "Incorrect no. of arguments for plugin: was 2, expected 3".
    if (arguments.size() >= expectedCount)
        return true;
    const std::string text = platform::format("Incorrect no. of arguments for plugin: was %d, expected %d",
        static_cast<int>(arguments.size()), expectedCount);
    // With a callback identifier, the page receives the text as the message of a status-Error
    // result; nothing is logged.
    if (callbackId) {
        auto result = TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Error, text);
        writeJavascript(result->toErrorCallbackString(*callbackId));
    } else {
        // Only the last component of the caller's file name is logged, so "dir/Foo.cpp" gives
        // "Foo.cpp". A null file or function name becomes empty text.
        const std::string fileName
            = callerFileName ? std::filesystem::path(callerFileName).filename().string() : std::string();
        platform::log("%@::%s - Error: %@", fileName, callerFunctionName ? callerFunctionName : "", text);
    }
    return false;
}
