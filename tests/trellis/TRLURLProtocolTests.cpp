#include "trellis/TRLURLProtocol.h"

#include "platform/foundation/VirtualClock.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/web/HeadlessWebView.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/URLLoadRecorder.h"
#include "tests/support/Watchdog.h"
#include "trellis/TRLHTTPURLResponse.h"

#include <gtest/gtest.h>

using platform::URLRequest;
using tw::test::URLLoadRecorder;

namespace {

// Dereferences the parsed URL without a check, so every text passed in must be one the platform
// parses.
URLRequest requestFor(const std::string& text) { return URLRequest(*platform::URL::URLWithString(text)); }

// Builds the array of text patterns a host configuration would supply, so the whitelist is made
// the same way the application makes it.
std::shared_ptr<const TRLWhitelist> whitelistOf(std::initializer_list<const char*> hosts) {
    platform::Array patterns;
    for (const char* host : hosts)
        patterns.push_back(platform::Value(host));
    return TRLWhitelist::initWithArray(patterns);
}

// The filter as the application installs it, with a host whose whitelist the
// test chooses; the process-wide state is put back afterwards.
class RequestFilter : public ::testing::Test {
protected:
    RequestFilter() {
        TRLURLProtocol::registerURLProtocol();
        // Only the numeric address is allowed, so the same local server is refused when addressed
        // as "localhost".
        TRLURLProtocol::setWhitelist(whitelistOf({"127.0.0.1"}));
        loop->setSourceWait(platform::seconds(5));
    }
    // Puts back the null whitelist, under which the filter claims nothing, so no test inherits
    // another's hosts.
    ~RequestFilter() override { TRLURLProtocol::setWhitelist(nullptr); }

    tw::test::Watchdog watchdog;
    tw::test::LogCapture log;
    std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::create(std::make_shared<platform::VirtualClock>());
    tw::test::LocalHTTPServer server {[](httplib::Server& routes) {
        routes.Get("/ok",
            [](const httplib::Request&, httplib::Response& response) { response.set_content("served", "text/plain"); });
        routes.Get("/away", [](const httplib::Request& request, httplib::Response& response) {
            // The target is built from the X-Port header, so it points back at this same server
            // under the refused host name.
            response.set_redirect("http://localhost:" + request.get_header_value("X-Port") + "/secret", 302);
        });
    }};
};

// Records what a protocol tells its client, in order.
class RecordingClient final : public platform::URLProtocolClient {
public:
    void URLProtocol_wasRedirectedToRequest_redirectResponse(
        platform::URLProtocol&, URLRequest, std::shared_ptr<const platform::URLResponse>) override {
        events.push_back("redirect");
    }
    void URLProtocol_didReceiveResponse_cacheStoragePolicy(platform::URLProtocol&,
        std::shared_ptr<const platform::URLResponse> received, platform::URLCacheStoragePolicy policy) override {
        // Stays null when the response is not an HTTP one; tests that read it assert it first.
        response = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(received);
        // The policy is recorded as its integer; the refusal test expects 2, which its name calls
        // never cached.
        events.push_back("response, cache policy " + std::to_string(static_cast<int>(policy)));
    }
    void URLProtocol_didLoadData(platform::URLProtocol&, platform::Bytes data) override {
        events.push_back("data " + std::string(data.begin(), data.end()));
    }
    void URLProtocolDidFinishLoading(platform::URLProtocol&) override { events.push_back("finish"); }
    void URLProtocol_didFailWithError(platform::URLProtocol&, platform::Error) override { events.push_back("fail"); }

    std::vector<std::string> events;
    std::shared_ptr<const platform::HTTPURLResponse> response;
};

} // namespace

TEST_F(RequestFilter, refusal_is_a_401_with_the_realm_and_the_rejection_text_never_cached) {
    auto client = std::make_shared<RecordingClient>();
    auto protocol = std::make_shared<TRLURLProtocol>(requestFor("http://evil.example/x?y=1"), client, loop);
    // The events are checked straight after this call with no loop run, so a refusal is answered
    // entirely inside startLoading.
    protocol->startLoading();

    EXPECT_EQ(client->events,
        (std::vector<std::string> {
            "response, cache policy 2", "data ERROR whitelist rejection: url='http://evil.example/x?y=1'", "finish"}));
    ASSERT_TRUE(client->response);
    EXPECT_EQ(client->response->statusCode(), 401);
    EXPECT_EQ(client->response->URL().absoluteString(), "http://evil.example/x?y=1");
    EXPECT_EQ(client->response->valueForHTTPHeaderField("WWW-Authenticate"),
        "Digest realm = \"Trellis.plist/ExternalHosts\"");
    EXPECT_EQ(client->response->requestTime(), 1.0);
}

TEST_F(RequestFilter, judges_only_web_and_ftp_urls_outside_the_whitelist) {
    struct Row {
        const char* url;
        bool refused;
    };
    const Row rows[] = {
        {"http://127.0.0.1/", false},
        {"https://127.0.0.1:8443/a", false},
        {"http://localhost/", true},
        {"HTTP://localhost/", true},
        {"ftp://localhost/file", true},
        {"mailto:someone@localhost", false},
        {"file:///etc/hosts", false},
        {"trellis://ready", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TRLURLProtocol::canInitWithRequest(requestFor(row.url)), row.refused) << row.url;
}

TEST_F(RequestFilter, refuses_nothing_until_the_host_hands_over_a_whitelist_then_judges_by_the_latest) {
    auto host = requestFor("http://localhost/");
    TRLURLProtocol::setWhitelist(nullptr);
    // With no whitelist, even a host that a later whitelist refuses is let through.
    EXPECT_FALSE(TRLURLProtocol::canInitWithRequest(host));

    TRLURLProtocol::setWhitelist(whitelistOf({"127.0.0.1"}));
    EXPECT_TRUE(TRLURLProtocol::canInitWithRequest(host));

    TRLURLProtocol::setWhitelist(whitelistOf({"localhost"}));
    // Each setWhitelist replaces the previous one outright; nothing is merged.
    EXPECT_FALSE(TRLURLProtocol::canInitWithRequest(host));
}

TEST_F(RequestFilter, host_without_external_hosts_refuses_every_web_url) {
    // A whitelist built without patterns refuses every web URL, even the fixture's allowed
    // address, while non-web schemes stay unclaimed.
    TRLURLProtocol::setWhitelist(TRLWhitelist::initWithArray(std::nullopt));
    EXPECT_TRUE(TRLURLProtocol::canInitWithRequest(requestFor("http://127.0.0.1/")));
    EXPECT_FALSE(TRLURLProtocol::canInitWithRequest(requestFor("file:///etc/hosts")));
}

TEST_F(RequestFilter, refused_request_never_reaches_the_network) {
    // This goes through the ordinary loading path, addressing the server by the refused name.
    auto refused = URLLoadRecorder::load(URLRequest(server.url("/ok", "localhost")), loop);
    EXPECT_EQ(refused->events, (std::vector<std::string> {"response 401", "data", "finish"}));
    EXPECT_EQ(refused->bodyText(), "ERROR whitelist rejection: url='" + server.urlText("/ok", "localhost") + "'");
    // The empty path list proves that nothing was sent, not merely that the reply was replaced.
    EXPECT_TRUE(server.requestedPaths().empty());
    EXPECT_TRUE(log.contains("ERROR whitelist rejection: url='" + server.urlText("/ok", "localhost") + "'"));

    // The same path on the default, allowed host loads normally, which shows the refusal above
    // came from the host name alone.
    auto allowed = URLLoadRecorder::load(URLRequest(server.url("/ok")), loop);
    EXPECT_EQ(allowed->events, (std::vector<std::string> {"response 200", "data", "finish"}));
    EXPECT_EQ(allowed->bodyText(), "served");
}

TEST_F(RequestFilter, redirect_to_a_refused_host_is_answered_by_the_filter) {
    URLRequest request(server.url("/away"));
    // Tells the server its own port so it can build the redirect target.
    request.setValue_forHTTPHeaderField(std::to_string(server.port()), "X-Port");
    auto recorder = URLLoadRecorder::load(request, loop);
    EXPECT_EQ(recorder->status(), 401);
    // The 401 carries the redirect target's URL, so the filter judged the redirected request, and
    // the server saw only the first hop.
    EXPECT_EQ(recorder->response->URL(), server.url("/secret", "localhost"));
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string> {"/away"});
}

TEST_F(RequestFilter, synchronous_requests_pass_the_filter_too) {
    auto answer = platform::URLConnection::sendSynchronousRequest(URLRequest(server.url("/ok", "localhost")), loop);
    ASSERT_TRUE(answer.hasValue());
    // The cast proves the answer is the filter's own response type and not one from the server.
    auto response = std::dynamic_pointer_cast<const TRLHTTPURLResponse>(answer.value().response);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 401);
    EXPECT_TRUE(server.requestedPaths().empty());
}

// The web view's script loads are requests of the process like any other.
TEST_F(RequestFilter, a_page_script_from_a_refused_host_gets_the_401_and_never_reaches_the_network) {
    tw::test::VirtualMainLoop mainLoop;
    mainLoop.loop->setSourceWait(platform::seconds(5));
    tw::test::TemporaryDirectory folder;
    // The page sets order, then loads a script from the refused host, then pushes 'last'.
    folder.write("index.html",
        "<script>var order = [];</script><script src=\"" + server.urlText("/script.js", "localhost")
            + "\"></script><script>order.push('last');</script>");
    auto webView = platform::HeadlessWebView::create(platform::WebViewConfiguration {});
    webView->loadRequest(URLRequest(platform::URL::fileURLWithPath(folder / "index.html")));
    // Waits up to a minute of loop time until 'last' is pushed, that is, until the page has moved
    // past the refused script.
    ASSERT_TRUE(mainLoop.loop->runUntil(
        [&] { return webView->stringByEvaluatingJavaScriptFromString("order.join()") == "last"; },
        std::chrono::minutes(1)));
    EXPECT_TRUE(server.requestedPaths().empty());
    EXPECT_TRUE(log.contains("Failed to load script " + server.urlText("/script.js", "localhost")
        + ": the server answered with HTTP status 401"));
}
