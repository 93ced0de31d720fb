/*
 * Keeps the page told about the device's connection by turning reachability status into a W3C type
 * string held in connectionType_. prepare subscribes to reachability change notifications, starts
 * the notifier, stores the first type and arms a one-shot timer for the first online or offline
 * event. Each later change goes through updateReachability, which writes the new type and the
 * online status with writeJavascript. Pause and resume stop and restart the notifier.
 * getConnectionInfo answers from the stored type without asking reachability again.
 */
#include "trellis/TRLConnection.h"

#include "platform/core/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "trellis/TRLPluginResult.h"

#include <chrono>

void TRLConnection::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLConnection>("TRLConnection");
}

// The pending first-status timer is invalidated here; its callback holds only a weak reference in
// any case.
TRLConnection::~TRLConnection() {
    if (onlineStatusTimer_)
        onlineStatusTimer_->invalidate();
}

// Built once by the static initialiser: the base table copied, plus the one action of this plugin.
const TRLPlugin::ActionTable& TRLConnection::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("getConnectionInfo:withDict:", &TRLConnection::getConnectionInfo);
        return actions;
    }();
    return table;
}

void TRLConnection::initWithWebView(std::shared_ptr<platform::WebView> webView) {
    TRLPlugin::initWithWebView(std::move(webView));
    // A second call re-runs the base initialisation but not prepare, so the observers and the
    // timer are not added twice.
    if (prepared_)
        return;
    prepared_ = true;
    connectionType_ = "none";
    prepare();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers are registered under the plugin's weak reference, while the lambdas
    // themselves capture a raw this.
    const std::weak_ptr<const void> self = weak_from_this();
    center.addObserver(self, std::string(platform::Application::DidEnterBackgroundNotification),
        [this](const platform::Notification&) { onPause(); });
    center.addObserver(self, std::string(platform::Application::WillEnterForegroundNotification),
        [this](const platform::Notification&) { onResume(); });
}

void TRLConnection::getConnectionInfo(platform::Array& arguments, platform::Dictionary&) {
    // Without a text callback identifier (no arguments, or a non-text element 0) nothing is
    // answered.
    const std::string* callbackId = arguments.empty() ? nullptr : arguments[0].text();
    if (!callbackId)
        return;
    auto result = TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Ok, connectionType_);
    writeJavascript(result->toSuccessCallbackString(*callbackId));
}

void TRLConnection::prepare() {
    platform::NotificationCenter::defaultCenter().addObserver(weak_from_this(),
        std::string(TRLReachability::ChangedNotification),
        [this](const platform::Notification& notification) { updateConnectionType(notification); });
    internetReach_ = TRLReachability::reachabilityForInternetConnection();
    if (internetReach_) {
        internetReach_->startNotifier();
        // The first type is only stored here; nothing is written to the page until it changes.
        connectionType_ = w3cConnectionTypeFor(*internetReach_);
    }
    // A weak reference, so a plugin gone before the one-second tick is skipped.
    std::weak_ptr<TRLConnection> weak = std::static_pointer_cast<TRLConnection>(shared_from_this());
    onlineStatusTimer_ = platform::RunLoop::main()->startOneShot(std::chrono::seconds(1), [weak] {
        if (auto self = weak.lock())
            self->updateOnlineStatus();
    });
}

// Cellular is always reported as "2g", whatever the network; NotReachable falls through to
// "unknown".
std::string TRLConnection::w3cConnectionTypeFor(const TRLReachability& reachability) {
    switch (reachability.currentReachabilityStatus()) {
    case TRLReachability::ReachableViaWWAN:
        return "2g";
    case TRLReachability::ReachableViaWiFi:
        return "wifi";
    case TRLReachability::NotReachable:
        break;
    }
    return "unknown";
}

// Of these three types, w3cConnectionTypeFor only ever produces "2g".
bool TRLConnection::isCellularConnection(std::string_view type) { return type == "2g" || type == "3g" || type == "4g"; }

// With a null reachability the comparison is skipped and the stored type is written again. With an
// unchanged type nothing is written, not even the online status.
void TRLConnection::updateReachability(const std::shared_ptr<TRLReachability>& reachability) {
    if (reachability) {
        std::string type = w3cConnectionTypeFor(*reachability);
        if (type == connectionType_)
            return;
        connectionType_ = std::move(type);
    }
    writeJavascript(platform::format("navigator.network.connection.type = '%@';", connectionType_));
    updateOnlineStatus();
}

void TRLConnection::updateConnectionType(const platform::Notification& notification) {
    // Notifications whose object is not a TRLReachability are ignored.
    if (auto reachability = notification.object().shared<TRLReachability>())
        updateReachability(reachability);
}

// Without a reachability object the page is told it is offline.
void TRLConnection::updateOnlineStatus() {
    const auto status = internetReach_ ? internetReach_->currentReachabilityStatus() : TRLReachability::NotReachable;
    writeJavascript(status == TRLReachability::NotReachable ? "trellis.fireDocumentEvent('offline');"
                                                            : "trellis.fireDocumentEvent('online');");
}

void TRLConnection::onPause() {
    if (internetReach_)
        internetReach_->stopNotifier();
}

// After the restart the type is compared with the stored one, so a change made in the background
// reaches the page once and no change writes nothing.
void TRLConnection::onResume() {
    if (!internetReach_)
        return;
    internetReach_->startNotifier();
    updateReachability(internetReach_);
}
