/*
 * Defines the WebViewTest fixture. The constructor makes a view whose local storage lives inside
 * the temporary folder. Each load helper counts finished plus failed loads, starts one load, and
 * then runs the virtual loop until that sum grows by one or a minute of virtual time passes. The
 * destructor releases the view before it drains the loop.
 */
#include "tests/platform/web/WebViewFixture.h"

#include <algorithm>

namespace tw::test {

WebViewTest::WebViewTest() { makeWebView(configuration()); }

WebViewTest::~WebViewTest() {
    // The view goes first, so the work it queues while being torn down runs in the zero-length
    // turn below, before members such as the folder are destroyed.
    webView.reset();
    // Whatever the pages left on the loop (storage writes) runs before it goes.
    loop.runFor(platform::Duration::zero());
}

platform::WebViewConfiguration WebViewTest::configuration() const {
    platform::WebViewConfiguration configuration;
    configuration.localStorageDirectory = folder / "Library/Caches";
    return configuration;
}

void WebViewTest::makeWebView(platform::WebViewConfiguration configuration) {
    webView = platform::HeadlessWebView::create(std::move(configuration));
    webView->setDelegate(delegate);
}

platform::URL WebViewTest::page(std::string_view relativePath, std::string_view contents) const {
    folder.write(relativePath, contents);
    return fileURL(relativePath);
}

platform::URL WebViewTest::fileURL(std::string_view relativePath) const {
    return platform::URL::fileURLWithPath(folder / relativePath);
}

bool WebViewTest::waitForLoads(int finishedOrFailed) {
    return loop.runUntil(
        [&] { return delegate->finishedLoads + delegate->failedLoads >= finishedOrFailed; }, std::chrono::minutes(1));
}

bool WebViewTest::load(const platform::URL& url) {
    // The target counts from the current total, not from zero, so later loads in a test wait for
    // their own end. For example, after two loads `before` is 2 and the wait ends at 3.
    int before = delegate->finishedLoads + delegate->failedLoads;
    webView->loadRequest(platform::URLRequest(url));
    return waitForLoads(before + 1);
}

bool WebViewTest::loadHTML(std::string_view html, const platform::URL& baseURL) {
    int before = delegate->finishedLoads + delegate->failedLoads;
    webView->loadHTMLString(std::string(html), baseURL);
    return waitForLoads(before + 1);
}

void WebViewTest::run(platform::Duration duration) { loop.runFor(duration); }

bool WebViewTest::logContains(std::string_view text) const {
    auto lines = logCapture.lines();
    return std::ranges::any_of(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace tw::test
