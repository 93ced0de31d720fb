#pragma once
// A headless web view on a virtual-clock main run loop, with a delegate that
// records what it is told, the system log captured, and a folder for pages.

#include "platform/foundation/URL.h"
#include "platform/web/HeadlessWebView.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/VirtualMainLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw::test {

class RecordingWebViewDelegate : public platform::WebViewDelegate {
public:
    // "start <url> <type>", "didStart", "didFinish", "didFail <code>".
    std::vector<std::string> events;
    int finishedLoads = 0;
    int failedLoads = 0;
    std::vector<platform::URLRequest> requests;
    // Answers shouldStartLoad; allows everything unless set.
    std::function<bool(platform::WebView&, const platform::URLRequest&)> decide;
    std::function<void(platform::WebView&)> onStart;
    std::function<void(platform::WebView&)> onFinish;

    bool webView_shouldStartLoadWithRequest_navigationType(
        platform::WebView& webView, const platform::URLRequest& request, platform::WebViewNavigationType type) override {
        events.push_back("start " + request.URL().absoluteString() + " " + std::to_string(static_cast<int>(type)));
        requests.push_back(request);
        return decide ? decide(webView, request) : true;
    }
    void webViewDidStartLoad(platform::WebView& webView) override {
        events.push_back("didStart");
        if (onStart)
            onStart(webView);
    }
    void webViewDidFinishLoad(platform::WebView& webView) override {
        events.push_back("didFinish");
        ++finishedLoads;
        if (onFinish)
            onFinish(webView);
    }
    void webView_didFailLoadWithError(platform::WebView&, const platform::Error& error) override {
        events.push_back("didFail " + std::to_string(error.code()));
        ++failedLoads;
    }
};

class WebViewTest : public ::testing::Test {
protected:
    WebViewTest();
    ~WebViewTest() override;

    platform::WebViewConfiguration configuration() const;
    // A new view with configuration(), this fixture's delegate, replacing webView.
    void makeWebView(platform::WebViewConfiguration configuration);

    // Writes a file below the folder and answers its file URL.
    platform::URL page(std::string_view relativePath, std::string_view contents) const;
    platform::URL fileURL(std::string_view relativePath) const;

    // Loads and runs the loop until the load finished or failed. False when
    // neither happened within a minute of virtual time.
    bool load(const platform::URL& url);
    bool loadHTML(std::string_view html, const platform::URL& baseURL);
    bool waitForLoads(int finishedOrFailed);
    // Runs the loop for that much virtual time.
    void run(platform::Duration duration);
    std::string evaluate(std::string_view script) { return webView->stringByEvaluatingJavaScriptFromString(script); }
    bool logContains(std::string_view text) const;

    VirtualMainLoop mainLoop;
    platform::VirtualClock& clock = *mainLoop.clock;
    platform::RunLoop& loop = *mainLoop.loop;
    LogCapture logCapture;
    TemporaryDirectory folder;
    std::shared_ptr<RecordingWebViewDelegate> delegate = std::make_shared<RecordingWebViewDelegate>();
    std::shared_ptr<platform::HeadlessWebView> webView;
};

} // namespace tw::test
