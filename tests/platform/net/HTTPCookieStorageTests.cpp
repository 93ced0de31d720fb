/*
 * Tests for the shared HTTPCookieStorage against a local HTTP server. The /set route answers with
 * a Set-Cookie header, and the /echo route returns the Cookie header it received as its body.
 * Together they show what the store keeps and what it sends back. Requests are loaded through
 * URLLoadRecorder on a run loop with a virtual clock. The store is a singleton, so each fixture
 * clears it and then restores the Always policy afterwards.
 */
#include "platform/net/HTTPCookieStorage.h"

#include "platform/foundation/VirtualClock.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/URLLoadRecorder.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

using platform::HTTPCookie;
using platform::HTTPCookieAcceptPolicy;
using platform::HTTPCookieStorage;
using platform::URLRequest;
using tw::test::URLLoadRecorder;

namespace {

class CookieTest : public ::testing::Test {
protected:
    CookieTest() {
        loop->setSourceWait(platform::seconds(5));
        // The shared store outlives each test, so cookies are cleared before and after.
        store.deleteAllCookies();
    }
    ~CookieTest() override {
        store.deleteAllCookies();
        // The accept policy is global too, and later tests expect the Always setting.
        store.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Always);
    }

    // The "Cookie" field the server received, "" when none.
    std::string cookieSentWith(URLRequest request) { return URLLoadRecorder::load(request, loop)->bodyText(); }
    // /echo returns the Cookie header as its body, so an empty body means no cookie was sent.
    std::string cookieSent() { return cookieSentWith(URLRequest(server.url("/echo"))); }
    std::vector<std::string> storedNames() const {
        std::vector<std::string> names;
        // Formats each stored cookie as name=value, so whole lists can be compared.
        for (const auto& cookie : store.cookies())
            names.push_back(cookie.name + "=" + cookie.value);
        return names;
    }

    tw::test::Watchdog watchdog;
    HTTPCookieStorage& store = HTTPCookieStorage::sharedHTTPCookieStorage();
    std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::create(std::make_shared<platform::VirtualClock>());
    tw::test::LocalHTTPServer server {[](httplib::Server& routes) {
        routes.Get("/set", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "session=abc; Path=/");
            response.set_content("set", "text/plain");
        });
        routes.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Cookie"), "text/plain");
        });
    }};
};

} // namespace

TEST_F(CookieTest, cookies_a_response_sets_are_stored_and_sent_back) {
    URLLoadRecorder::load(URLRequest(server.url("/set")), loop);
    EXPECT_EQ(storedNames(), (std::vector<std::string> {"session=abc"}));
    // The response set no Domain attribute, so the cookie takes the request's host.
    EXPECT_EQ(store.cookies().front().domain, "127.0.0.1");
    EXPECT_EQ(cookieSent(), "session=abc");
}

TEST_F(CookieTest, accept_policy_decides_which_responses_may_set_cookies) {
    struct Row {
        HTTPCookieAcceptPolicy policy;
        std::optional<std::string> mainDocument;
        bool stored;
    };
    // Always stores cookies whatever the main document is, and Never stores none.
    // OnlyFromMainDocumentDomain stores when there is no main document or when its host matches
    // the server's, and refuses a foreign host.
    const Row rows[] = {
        {HTTPCookieAcceptPolicy::Always, "http://elsewhere.example/", true},
        {HTTPCookieAcceptPolicy::Never, std::nullopt, false},
        {HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain, std::nullopt, true},
        {HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain, "http://127.0.0.1/index.html", true},
        {HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain, "http://elsewhere.example/", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.policy));
        SCOPED_TRACE(row.mainDocument.value_or("no main document"));
        // Each row starts with an empty store so its count stands alone.
        store.deleteAllCookies();
        store.setCookieAcceptPolicy(row.policy);
        URLRequest request(server.url("/set"));
        if (row.mainDocument)
            request.setMainDocumentURL(platform::URL::URLWithString(*row.mainDocument));
        URLLoadRecorder::load(request, loop);
        EXPECT_EQ(storedNames().size(), row.stored ? 1u : 0u);
    }
}

TEST_F(CookieTest, stored_cookies_are_sent_unless_the_request_brings_its_own) {
    // Never only limits what responses may set. A cookie set directly with setCookie is stored and
    // sent.
    store.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Never);
    HTTPCookie stored;
    stored.name = "stored";
    stored.value = "1";
    stored.domain = "127.0.0.1";
    store.setCookie(stored);
    EXPECT_EQ(cookieSent(), "stored=1");

    URLRequest own(server.url("/echo"));
    // A request that does not handle cookies sends its own Cookie header instead of the stored
    // one.
    own.setHTTPShouldHandleCookies(false);
    own.setValue_forHTTPHeaderField("mine=2", "Cookie");
    EXPECT_EQ(cookieSentWith(own), "mine=2");

    store.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Always);
    URLRequest ignoring(server.url("/set"));
    ignoring.setHTTPShouldHandleCookies(false);
    // Even under Always, a response to such a request stores nothing.
    URLLoadRecorder::load(ignoring, loop);
    EXPECT_EQ(storedNames(), (std::vector<std::string> {"stored=1"}));
}
