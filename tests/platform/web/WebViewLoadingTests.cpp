/*
 * Tests how the headless view loads documents and their scripts. Covered are script order and src
 * resolution, load-event order, error logging, time and parse limits, delegate refusals, failed
 * document loads, held network loads and cancellation, HTTP status failures, file-scheme
 * restrictions and body size limits. Each test goes through the WebViewTest fixture and drives the
 * virtual run loop. Results are read back by evaluating script in the page, from the delegate's
 * recorded events, and by searching the captured system log.
 */
#include "tests/platform/web/WebViewFixture.h"

#include "platform/net/URLError.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/Watchdog.h"

#include <cstdint>

using namespace tw::test;
using platform::URL;

namespace {

// A loader that keeps http requests until the test answers them; files come from disk.
class HeldLoader final : public platform::SubresourceLoader {
public:
    // File URLs go straight to the platform loader together with their completion. Only other
    // requests wait in `held`, in the order they arrived.
    void load(const platform::URLRequest& request, Completion completion) override {
        if (request.URL().isFileURL()) {
            platformLoader()->load(request, std::move(completion));
            return;
        }
        held.emplace_back(request, std::move(completion));
    }
    // Completes the oldest held request with the given body. Call it only while `held` is
    // non-empty.
    void answer(std::string_view body) {
        // The pair is moved out before the erase, so the completion can still be called after its
        // slot is gone. Because it is called last, anything it starts already sees the shortened
        // `held`.
        auto [request, completion] = std::move(held.front());
        held.erase(held.begin());
        completion(platform::Bytes(body.begin(), body.end()));
    }
    // Pending non-file requests with their completions, oldest first. Tests read the count and the
    // request's main document URL.
    std::vector<std::pair<platform::URLRequest, Completion>> held;
};

constexpr std::string_view orderedScripts = R"(<html><head>
<script>var order = ['inline'];</script>
<script src="js/a.js"></script>
<script src="../shared/b.js"></script>
<script type="text/template">order.push('template');</script>
</head><body><script>order.push('last');</script></body></html>)";

} // namespace

// With the parameter true, the markup goes through loadHTML with a base URL whose file is never
// written. With false, the same markup is written to disk and loaded by URL.
class ScriptOrderTest : public WebViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScriptOrderTest, scripts_run_in_document_order_with_src_resolved_against_the_document) {
    folder.write("www/js/a.js", "order.push('a:' + document.currentScript.getAttribute('src'));");
    folder.write("shared/b.js", "\xEF\xBB\xBForder.push('b');");
    bool fromString = GetParam();
    // In the string case fileURL only builds the URL, so both cases share the same base URL while
    // nothing is written for index.html.
    URL index = fromString ? fileURL("www/index.html") : page("www/index.html", orderedScripts);
    ASSERT_TRUE(fromString ? loadHTML(orderedScripts, index) : load(index));

    // currentScript's src attribute gives the text as written, js/a.js, not the resolved file URL.
    EXPECT_EQ(evaluate("order.join()"), "inline,a:js/a.js,b,last");
    // Exactly one start, didStart and didFinish means the script fetches are not reported to the
    // delegate as loads of their own. The 5 is the navigation type recorded for this load started
    // by the host.
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"start " + index.absoluteString() + " 5", "didStart", "didFinish"}));
    ASSERT_TRUE(webView->request());
    EXPECT_EQ(webView->request()->URL(), index);
}

INSTANTIATE_TEST_SUITE_P(LoadRequestAndHTMLString, ScriptOrderTest, ::testing::Bool());

TEST_F(WebViewTest, events_fire_in_order_before_the_delegate_hears_the_load_finished) {
    std::string eventsAtFinish;
    // Reads the page's list at the moment didFinish arrives, so the expectation proves all four
    // handlers ran before the delegate heard of the finish.
    delegate->onFinish = [&](platform::WebView& view) {
        eventsAtFinish = view.stringByEvaluatingJavaScriptFromString("events.join('|')");
    };
    ASSERT_TRUE(load(page("index.html", R"HTML(<html><body onload="note('body onload ' + document.readyState)">
<script>
var events = [];
function note(text) { events.push(text); }
note('script ' + document.readyState);
document.addEventListener('DOMContentLoaded', function () { note('DOMContentLoaded ' + document.readyState); });
window.addEventListener('load', function () { note('load ' + document.readyState); });
</script></body></html>)HTML")));

    // readyState moves from loading to interactive to complete. The body onload attribute fires
    // before the window load listener that the script added.
    EXPECT_EQ(eventsAtFinish, "script loading|DOMContentLoaded interactive|body onload complete|load complete");
}

TEST_F(WebViewTest, a_failing_script_is_logged_and_the_next_one_runs) {
    folder.write("thrower.js", "var fine = 1;\nnull.property;\n");
    ASSERT_TRUE(load(page("index.html", R"(<html><body>
<script>var ran = [];</script>
<script src="gopher://127.0.0.1/remote.js"></script>
<script src="missing.js"></script>
<script src="thrower.js"></script>
<script>this is not javascript</script>
<script>document.body.appendChild(document.documentElement);</script>
<script>
window.addEventListener('load', function () { throw new Error('from a listener'); });
window.addEventListener('load', function () { ran.push('second listener'); });
setTimeout(function () { throw new Error('from a timer'); }, 10);
ran.push('last script');
</script></body></html>)")));
    // Twenty milliseconds of virtual time let the 10 ms timer fire, so its error reaches the log.
    run(std::chrono::milliseconds(20));

    // The first load listener's throw does not stop the second listener. Every failing script
    // before the last one still lets the last one run.
    EXPECT_EQ(evaluate("ran.join()"), "last script,second listener");
    EXPECT_TRUE(logContains("Failed to load script gopher://127.0.0.1/remote.js: unsupported URL"));
    EXPECT_TRUE(logContains("Failed to load script " + fileURL("missing.js").absoluteString()));
    EXPECT_TRUE(logContains("JavaScript error at " + fileURL("thrower.js").absoluteString() + ":2: TypeError"));
    // Line numbers count from the top of the document. The sixth line holds the text that is not
    // JavaScript, and the seventh holds the appendChild that throws.
    EXPECT_TRUE(logContains("JavaScript error at " + fileURL("index.html").absoluteString() + ":6: SyntaxError"));
    EXPECT_TRUE(logContains("JavaScript error at " + fileURL("index.html").absoluteString()
        + ":7: HierarchyRequestError: The operation would yield an incorrect node tree."));
    EXPECT_TRUE(logContains("Error: from a listener"));
    EXPECT_TRUE(logContains("Error: from a timer"));
    // None of these errors fails the document: there is exactly one finish.
    EXPECT_EQ(delegate->finishedLoads, 1);
}

TEST_F(WebViewTest, runaway_scripts_are_stopped_and_the_page_stays_usable) {
    auto configuration = this->configuration();
    // A 50 ms limit, which the log is expected to show as 0.05 s.
    configuration.scriptTimeLimit = std::chrono::milliseconds(50);
    makeWebView(configuration);
    // The endless loop is stopped after `survived` is set, and the endless recursion ends in a
    // RangeError. The third script still runs afterwards.
    ASSERT_TRUE(load(page("index.html", R"(<html><body>
<script>var survived = 'yes'; while (true) {}</script>
<script>function down() { return down() + 1; } down();</script>
<script>var after = 'ran';</script></body></html>)")));

    EXPECT_TRUE(logContains("JavaScript execution exceeded the time limit of 0.05 s and was stopped"));
    EXPECT_TRUE(logContains("RangeError: Maximum call stack size exceeded"));
    EXPECT_EQ(evaluate("survived + ' ' + after"), "yes ran");
    // A runaway script evaluated by the host is stopped as well and yields an empty string. The
    // next evaluate still works.
    EXPECT_EQ(evaluate("for (;;) {}"), "");
    EXPECT_EQ(evaluate("6 * 7"), "42");
}

TEST_F(WebViewTest, any_markup_leaves_the_view_usable) {
    auto configuration = this->configuration();
    // A 50 ms CPU budget for parsing. Of the cases below, only the 200000 nested divs are expected
    // to exceed it.
    configuration.parseBudget.cpuTime = std::chrono::milliseconds(50);
    makeWebView(configuration);
    // A paragraph tag followed by every byte value from 0 to 255.
    std::string binary = "<p>";
    for (int byte = 0; byte < 256; ++byte)
        binary += static_cast<char>(byte);
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<div>";
    struct Case {
        std::string markup;
        bool loads;
    };
    // `loads` tells whether the markup is expected to finish rather than fail. Only the deep
    // nesting is expected to fail, and it is what logs the parse-time message checked at the end.
    const Case cases[] = {
        {"<div><p>unclosed <b>bold <i>both</div></td></table><!-- open comment", true},
        {binary, true},
        {"<script>var s = '</script><p a=\"" + std::string(1 << 20, 'x') + "\">", true},
        {"\xEF\xBB\xBF<html><html><body><body><frameset>", true},
        {deep, false},
    };
    for (const Case& testCase : cases) {
        int failedBefore = delegate->failedLoads;
        // loadHTML returns true on a finish or a failure, so whether the case loaded is judged
        // separately, by whether failedLoads grew.
        ASSERT_TRUE(loadHTML(testCase.markup, fileURL("index.html"))) << testCase.markup.substr(0, 40);
        EXPECT_EQ(delegate->failedLoads == failedBefore, testCase.loads) << testCase.markup.substr(0, 40);
        // After every case, including the failing one, the view still has a working document.
        EXPECT_EQ(evaluate("typeof document.getElementById"), "function");
    }
    EXPECT_TRUE(logContains("The markup took too long to parse."));
}

TEST_F(WebViewTest, host_loads_ask_the_delegate_and_a_refusal_changes_nothing) {
    delegate->decide = [](platform::WebView&, const platform::URLRequest&) { return false; };
    // Called directly rather than through loadHTML, because a refused load is expected to neither
    // finish nor fail. With no base URL the delegate is asked about about:blank.
    webView->loadHTMLString("<p>error page</p>", std::nullopt);
    run(std::chrono::seconds(1));

    EXPECT_EQ(delegate->events, (std::vector<std::string> {"start about:blank 5"}));
    EXPECT_FALSE(webView->request());
    EXPECT_FALSE(webView->isLoading());

    // An empty `decide` falls back to allowing every request.
    delegate->decide = nullptr;
    ASSERT_TRUE(loadHTML("<p id=p>error page</p>", *URL::URLWithString("about:blank")));
    EXPECT_EQ(evaluate("document.getElementById('p').textContent + ' ' + location.href"), "error page about:blank");
}

TEST_F(WebViewTest, a_missing_document_fails_the_load_and_keeps_the_page) {
    ASSERT_TRUE(loadHTML("<script>var kept = true;</script>", fileURL("index.html")));
    // Returns true on failure as well, since it only waits for a finish or a failure.
    ASSERT_TRUE(load(fileURL("missing.html")));

    EXPECT_EQ(delegate->events.back(), "didFail " + std::to_string(platform::URLError::FileDoesNotExist));
    EXPECT_EQ(evaluate("kept"), "true");
    // The failed load leaves the view's request on the page that stays on screen.
    EXPECT_EQ(webView->request()->URL(), fileURL("index.html"));
}

TEST_F(WebViewTest, a_script_waiting_on_the_network_keeps_its_place_and_stopping_cancels_the_load) {
    auto loader = std::make_shared<HeldLoader>();
    auto configuration = this->configuration();
    // The view fetches subresources through this loader, so the http script waits in
    // `loader->held` until the test answers it.
    configuration.subresourceLoader = loader;
    makeWebView(configuration);
    URL index = page("index.html", R"(<script>var order = ['first'];</script>
<script src="http://example.com/slow.js"></script><script>order.push('third');</script>)");
    webView->loadRequest(platform::URLRequest(index));
    // Parsing stops at the script still waiting on the network. 'third' has not run yet, and the
    // view is still loading.
    run(std::chrono::seconds(1));
    ASSERT_EQ(loader->held.size(), 1u);
    // The held request carries the document that asked for it as its main document URL.
    EXPECT_EQ(loader->held[0].first.mainDocumentURL(), index);
    EXPECT_TRUE(webView->isLoading());
    EXPECT_EQ(evaluate("order.join()"), "first");

    loader->answer("order.push('second');");
    // One, because nothing in this test has finished or failed before this point.
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(evaluate("order.join()"), "first,second,third");

    // The reloaded page runs its first script again and holds a new request for slow.js. That is
    // why the order is expected to be back to 'first'.
    webView->reload();
    run(std::chrono::seconds(1));
    ASSERT_EQ(loader->held.size(), 1u);
    // Stopping ends the load at once with a Cancelled failure, even though a request is still
    // held.
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(delegate->events.back(), "didFail " + std::to_string(platform::URLError::Cancelled));
    // Answering the cancelled request afterwards must not run its body. The order stays 'first',
    // and the count of finished loads stays at the one from before.
    loader->answer("order.push('too late');");
    run(std::chrono::seconds(1));
    EXPECT_EQ(evaluate("order.join()"), "first");
    EXPECT_EQ(delegate->finishedLoads, 1);
}

TEST_F(WebViewTest, http_scripts_load_through_the_url_loading_system_and_error_statuses_fail) {
    tw::test::LocalHTTPServer server([](httplib::Server& routes) {
        routes.Get("/good.js", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("order.push('served');", "text/javascript");
        });
        routes.Get("/missing.js", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("order.push('error page');", "text/javascript");
        });
    });
    // Set in each test here that depends on LocalHTTPServer answering.
    loop.setSourceWait(std::chrono::seconds(5));
    URL index = page("index.html",
        "<script>var order = [];</script><script src=\"" + server.urlText("/good.js")
            + "\"></script><script src=\"" + server.urlText("/missing.js")
            + "\"></script><script>order.push('last');</script>");
    ASSERT_TRUE(load(index));
    // The 404 body is valid script, yet it is not run. Only 'served' and 'last' appear.
    EXPECT_EQ(evaluate("order.join()"), "served,last");
    EXPECT_TRUE(logContains("Failed to load script " + server.urlText("/missing.js")
        + ": the server answered with HTTP status 404"));
}

TEST_F(WebViewTest, only_documents_loaded_from_file_may_load_file_scripts) {
    tw::test::Watchdog watchdog;
    URL secret = page("Documents/secret.js", "window.secretRead = (window.secretRead || 0) + 1;");
    // The secret file is tried twice: once as a parsed script tag and once as a script inserted
    // from script. Each attempt has an onerror that records which one failed.
    std::string markup = "<script>var failed = [];</script>"
                         "<script src=\""
        + secret.absoluteString()
        + "\" onerror=\"failed.push('parsed')\"></script>"
          "<script>var inserted = document.createElement('script');"
          "inserted.onerror = function () { failed.push('inserted'); };"
          "inserted.src = '"
        + secret.absoluteString()
        + "';"
          "document.body.appendChild(inserted);</script>";
    tw::test::LocalHTTPServer server([&](httplib::Server& routes) {
        routes.Get("/index.html", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>" + markup + "</body></html>", "text/html");
        });
    });
    loop.setSourceWait(std::chrono::seconds(5));
    struct Row {
        URL document;
        bool loadsFileScripts;
    };
    // From the http document both attempts fail. From the file document both run, which takes
    // secretRead to 2.
    const Row rows[] = {
        {server.url("/index.html"), false},
        {page("index.html", "<html><body>" + markup + "</body></html>"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.document.absoluteString());
        // The log is cleared for each row, so the first row's blocked-load message cannot satisfy
        // the check for the second row.
        logCapture.clear();
        ASSERT_TRUE(load(row.document));
        run(std::chrono::seconds(1));
        // String() turns a global that was never set into "undefined".
        EXPECT_EQ(evaluate("String(window.secretRead)"), row.loadsFileScripts ? "2" : "undefined");
        EXPECT_EQ(evaluate("failed.join()"), row.loadsFileScripts ? "" : "parsed,inserted");
        EXPECT_EQ(logContains("Failed to load script " + secret.absoluteString()
                      + ": only documents loaded from file: may load file: resources"),
            !row.loadsFileScripts);
    }
}

TEST_F(WebViewTest, scripts_larger_than_the_loaders_limit_fail_to_load_and_the_next_one_runs) {
    tw::test::Watchdog watchdog;
    const std::uint64_t limit = platform::SubresourceLoader::defaultMaximumBodyLength;
    // A comment that takes the script just past the limit, then a statement
    // that must never run.
    std::string tooLong = "/*" + std::string(limit - 4 - 10, 'x') + "*/window.big=1;";
    // The two comment markers take 4 bytes and the filler takes limit minus 14, so the comment
    // ends at byte limit minus 10. The 13-byte statement brings the total to limit plus 3.
    ASSERT_GT(tooLong.size(), limit);
    tw::test::LocalHTTPServer server([&](httplib::Server& routes) {
        routes.Get("/big.js", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(tooLong, "application/octet-stream");
        });
    });
    loop.setSourceWait(std::chrono::seconds(5));
    // The same text is also loaded from disk, to check that file loads fail at the same limit.
    URL onDisk = page("big.js", tooLong);
    ASSERT_TRUE(load(page("index.html",
        "<script>var ran = [];</script><script src=\"" + server.urlText("/big.js") + "\"></script><script src=\""
            + onDisk.absoluteString() + "\"></script><script>ran.push('last');</script>")));

    // window.big stays undefined because neither oversized script runs at all, while the script
    // after them still pushes 'last'.
    EXPECT_EQ(evaluate("String(window.big) + ' ' + ran.join()"), "undefined last");
    for (const URL& url : {server.url("/big.js"), onDisk}) {
        EXPECT_TRUE(logContains("Failed to load script " + url.absoluteString()
            + ": The response body is larger than the limit of 16777216 bytes set for this request."))
            << url.absoluteString();
    }
}
