#pragma once
// A bridge host on a headless web view: the view's delegate drains the page's
// queue on every "trellis:" navigation, as the web host does. The probe
// plugin records each call and answers through the three delivery paths.
// Pages either load the shipped trellis-1.7.0.js or speak the wire format
// through a small stand-in whose fetch answers are chosen by the test.

#include "platform/web/HeadlessWebView.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"
#include "trellis/TRLCommandHost.h"
#include "trellis/TRLPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

struct ProbeCall {
    std::string selector;
    const TRLPlugin* instance = nullptr;
    platform::Value arguments;
    platform::Value options;
    std::optional<platform::Dictionary> settings;
};

// "BridgeProbe": echo (direct callback with argument 1), echoLater (deferred
// callback), fail (deferred error {"code":3}), getLocation (records only).
class BridgeProbe : public TRLPlugin {
public:
    static std::vector<ProbeCall>& calls();
    static std::vector<std::string>& notices();

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void echo(platform::Array& arguments, platform::Dictionary& options);
    void echoLater(platform::Array& arguments, platform::Dictionary& options);
    void fail(platform::Array& arguments, platform::Dictionary& options);
    void getLocation(platform::Array& arguments, platform::Dictionary& options);

    void handleOpenURL(const platform::Notification& notification) override;
    void onMemoryWarning() override { notices().push_back("memory warning"); }

private:
    void record(std::string selector, platform::Array& arguments, platform::Dictionary& options);
};

class BridgeHost final : public TRLCommandHost, public platform::WebViewDelegate {
public:
    bool webView_shouldStartLoadWithRequest_navigationType(
        platform::WebView&, const platform::URLRequest& request, platform::WebViewNavigationType) override;
};

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest();
    ~BridgeTest() override;

    // The page with the shipped bridge script and a `results` array.
    void loadBridgePage();
    // A page with its own trellis stand-in: `answers` (fetch answers, served
    // in order, then "[]"), `fetches` (the flag seen at each fetch) and
    // `delivered` (callbacks as [kind, id, result]).
    void loadWirePage();
    // Serves these fetch answers and signals the host, as a page would.
    void signalWithAnswers(const std::vector<std::string>& answers);
    std::string evaluate(std::string_view script) { return webView->stringByEvaluatingJavaScriptFromString(script); }
    // The JSON text of a page expression, decoded.
    platform::Value pageValue(std::string_view expression);
    void runDueWork() { mainLoop.loop->runFor(platform::Duration::zero()); }

    Watchdog watchdog;
    VirtualMainLoop mainLoop;
    LogCapture log;
    std::shared_ptr<platform::HeadlessWebView> webView = platform::HeadlessWebView::create();
    std::shared_ptr<BridgeHost> host = std::make_shared<BridgeHost>();

private:
    void load(std::string html);
};

} // namespace tw::test
