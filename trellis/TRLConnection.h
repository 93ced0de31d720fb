#pragma once
// TRLConnection — keeps the page informed about the device's connection. It
// watches the Internet's reachability, keeps the connection type ("unknown"
// without a connection, "2g" over the cellular network, "wifi"), writes it to
// the page's navigator.network.connection.type when it changes, fires the
// page's "online" and "offline" document events, and answers the page's
// getConnectionInfo action with the type.
//
// The type is "none" until prepare has run (during initWithWebView); the
// first online or offline event comes 1.0 s after that, and nothing is
// written to the page before the first change. In the background the
// notifier is stopped; on return to the foreground it is restarted and the
// type looked at again, so a change made meanwhile reaches the page once.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/foundation/Timer.h"
#include "trellis/TRLPlugin.h"
#include "trellis/TRLReachability.h"

#include <memory>
#include <string>
#include <string_view>

class TRLConnection final : public TRLPlugin {
public:
    // Name "TRLConnection", action "getConnectionInfo:withDict:".
    static void registerClass(platform::ClassRegistry& registry);

    ~TRLConnection() override;

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    // The base's initialisation, then prepare, then the background and
    // foreground observers. Only the first call prepares.
    void initWithWebView(std::shared_ptr<platform::WebView> webView) override;

    // Element 0 is the callback identifier; answers the type at once.
    void getConnectionInfo(platform::Array& arguments, platform::Dictionary& options);

    void prepare();
    static std::string w3cConnectionTypeFor(const TRLReachability& reachability);
    static bool isCellularConnection(std::string_view type);
    // With a reachability: stops when its type is the stored one, else stores
    // it. Then writes the type and the online status to the page.
    void updateReachability(const std::shared_ptr<TRLReachability>& reachability);
    void updateConnectionType(const platform::Notification& notification);
    void updateOnlineStatus();
    void onPause();
    void onResume();

    const std::string& connectionType() const { return connectionType_; }
    const std::shared_ptr<TRLReachability>& internetReach() const { return internetReach_; }

private:
    std::string connectionType_ = "none";
    std::shared_ptr<TRLReachability> internetReach_;
    std::shared_ptr<platform::Timer> onlineStatusTimer_;
    bool prepared_ = false;
};
