/*
 * Tests how navigations started by page script, frames, taps, history and the host reach the
 * delegate and change the view. The delegate's `decide` hook allows or refuses each request. In
 * some tests it evaluates script from inside the question, which checks that the view can be
 * re-entered. Expectations come from the recorded "start <url> <type>" events, from the view's
 * request and history state, and from script evaluated in the page.
 */
#include "tests/platform/web/WebViewFixture.h"

#include <algorithm>

using namespace tw::test;
using platform::URL;
using platform::URLRequest;
using platform::WebView;

namespace {

// Compares only the scheme of the request's URL with the given text.
bool isScheme(const URLRequest& request, std::string_view scheme) { return request.URL().scheme() == scheme; }

} // namespace

TEST_F(WebViewTest, a_script_navigation_reaches_the_delegate_after_the_script_returns) {
    URL index = page("index.html", "<p>first</p>");
    folder.write("next.html", "<script>var arrived = location.pathname.split('/').pop();</script>");
    ASSERT_TRUE(load(index));
    std::string stateWhenAsked;
    // Records the page's `step` at the moment of asking, and refuses only trellis URLs.
    delegate->decide = [&](WebView& view, const URLRequest& request) {
        stateWhenAsked = view.stringByEvaluatingJavaScriptFromString("step");
        return !isScheme(request, "trellis");
    };

    delegate->events.clear();
    // Two writes to location in one script. Only the last one is asked about, and only after the
    // script has set step to 'after'.
    evaluate("var step = 'before'; location.href = 'trellis://first'; location.href = 'trellis://ready'; step = 'after';");
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"start trellis://ready 5"}));
    EXPECT_EQ(stateWhenAsked, "after");
    // The refusal leaves the page where it was, checked both on the view's request and on the
    // page's own location.
    run(std::chrono::seconds(1));
    EXPECT_EQ(webView->request()->URL(), index);
    EXPECT_EQ(evaluate("location.href"), index.absoluteString());

    delegate->events.clear();
    evaluate("window.location = 'next.html'");
    // Two, because loading index already counted one finish.
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"start " + fileURL("next.html").absoluteString() + " 5",
                                    "didStart", "didFinish"}));
    // A top-level navigation names itself as its main document URL.
    EXPECT_EQ(delegate->requests.back().mainDocumentURL(), fileURL("next.html"));
    EXPECT_EQ(evaluate("arrived"), "next.html");
    EXPECT_EQ(webView->request()->URL(), fileURL("next.html"));
}

TEST_F(WebViewTest, the_delegate_can_evaluate_script_that_starts_the_next_navigation) {
    // The bridge's round: the page signals, the host drains the queue from inside
    // its answer, and a command queued meanwhile signals again afterwards.
    ASSERT_TRUE(loadHTML(R"(<script>
var queue = [], answered = [];
function exec(command) { queue.push(command); if (queue.length === 1) location.href = 'trellis://ready'; }
function fetchQueue() { var text = JSON.stringify(queue); queue = []; return text; }
function callback(command) { answered.push(command); if (command === 'one') exec('two'); }
</script>)",
        fileURL("index.html")));
    std::vector<std::string> drained;
    // Returning false keeps the page. Draining from inside the decision runs callback('one'),
    // which queues 'two' and sets location again while the first question is still being answered.
    delegate->decide = [&](WebView& view, const URLRequest& request) {
        if (!isScheme(request, "trellis"))
            return true;
        std::string commands = view.stringByEvaluatingJavaScriptFromString("fetchQueue()");
        drained.push_back(commands);
        if (commands == "[\"one\"]")
            view.stringByEvaluatingJavaScriptFromString("callback('one')");
        return false;
    };

    evaluate("exec('one')");

    // The second signal must lead to a question of its own after the first one returns. So drained
    // holds both batches, and the queue ends up empty.
    EXPECT_EQ(drained, (std::vector<std::string> {"[\"one\"]", "[\"two\"]"}));
    EXPECT_EQ(evaluate("answered.join() + ' ' + queue.length"), "one 0");
}

TEST_F(WebViewTest, native_code_the_page_calls_can_evaluate_script_synchronously) {
    ASSERT_TRUE(loadHTML("<p>", fileURL("index.html")));
    class EvaluatingSink final : public platform::LogSink {
    public:
        explicit EvaluatingSink(WebView& view) : view_(view) {}
        // Runs inside the page's console.log call, evaluating script in the same view while the
        // page's script is paused in that call.
        void writeLine(std::string_view line) override {
            if (line == "console.log: ping")
                seen = view_.stringByEvaluatingJavaScriptFromString("progress");
        }
        std::string seen;

    private:
        WebView& view_;
    };
    auto sink = std::make_shared<EvaluatingSink>(*webView);
    // setSink returns the sink it replaced, so the test can restore it afterwards.
    auto previous = platform::SystemLog::shared().setSink(sink);
    std::string result = evaluate("var progress = 'during'; console.log('ping'); progress = 'after'; progress");
    platform::SystemLog::shared().setSink(previous);

    // 'during' shows the nested evaluate saw the page partway through its script. The outer result
    // shows the script then ran to its end.
    EXPECT_EQ(sink->seen, "during");
    EXPECT_EQ(result, "after");
}

TEST_F(WebViewTest, an_iframe_src_navigation_reports_its_own_start_and_finish) {
    URL index = page("index.html", "<body><iframe id=frame></iframe></body>");
    ASSERT_TRUE(load(index));
    delegate->decide = [](WebView&, const URLRequest& request) { return request.URL().scheme() != "refused"; };

    delegate->events.clear();
    // Three frames are involved. The existing one is pointed at trellis, a new one with a refused
    // scheme is appended, and a third is never attached.
    evaluate("document.getElementById('frame').src = 'trellis://frame'; "
             "var added = document.createElement('iframe'); added.setAttribute('src', 'refused://x'); "
             "document.body.appendChild(added); "
             "document.createElement('iframe').src = 'detached://not-asked';");
    run(std::chrono::seconds(1));

    // The detached frame is never asked about. Only the allowed trellis frame load starts and
    // finishes, and it reports its own didStart and didFinish.
    EXPECT_EQ(delegate->events,
        (std::vector<std::string> {"start trellis://frame 5", "start refused://x 5", "didStart", "didFinish"}));
    // The second-to-last request belongs to the trellis frame, and its main document URL is the
    // top page.
    EXPECT_EQ(delegate->requests[delegate->requests.size() - 2].mainDocumentURL(), index);
    // The frame's load leaves the view's own request unchanged and the view not loading.
    EXPECT_EQ(webView->request()->URL(), index);
    EXPECT_FALSE(webView->isLoading());
}

TEST_F(WebViewTest, frame_navigations_are_never_merged_with_the_pages_own) {
    // The bridge signals through a hidden frame: whatever the page does with
    // its own location in the same turn, every frame navigation is asked.
    URL index = page("index.html", "<body><iframe id=frame></iframe></body>");
    ASSERT_TRUE(load(index));
    delegate->decide = [](WebView&, const URLRequest&) { return false; };

    delegate->events.clear();
    evaluate("var frame = document.getElementById('frame'); frame.src = 'trellis://one'; "
             "location.href = 'next.html'; frame.src = 'trellis://two'; location.hash = 'x'; "
             "frame.src = 'trellis://one';");
    run(std::chrono::seconds(1));

    EXPECT_EQ(delegate->events,
        (std::vector<std::string> {"start trellis://one 5", "start trellis://two 5",
            "start " + index.absoluteString() + "#x 5", "start trellis://one 5"}));
}

TEST_F(WebViewTest, tapping_a_link_navigates_as_a_link_click_unless_the_click_is_cancelled) {
    URL index = page("index.html", R"HTML(<body>
<a id=plain href="other.html"><span id=inside>text</span></a>
<a id=cancelled href="other.html" onclick="clicks.push('cancelled'); return false;">no</a>
<a id=script href="javascript:clicks.push('script%20url')">js</a>
<a id=fragment href="#part">part</a>
<script>var clicks = []; document.addEventListener('click', function (e) { clicks.push('bubbled ' + e.target.id); });</script>
</body>)HTML");
    ASSERT_TRUE(load(index));
    delegate->decide = [](WebView&, const URLRequest&) { return false; };
    struct Case {
        const char* id;
        bool found;
        std::vector<std::string> asked;
    };
    // The tapped span sits inside its link. The click with return false asks nothing, and neither
    // does the javascript: link, which runs its code instead. The fragment link asks for the
    // page's URL plus #part. An absent id returns false.
    const Case cases[] = {
        {"inside", true, {"start " + fileURL("other.html").absoluteString() + " 0"}},
        {"cancelled", true, {}},
        {"script", true, {}},
        {"fragment", true, {"start " + index.absoluteString() + "#part 0"}},
        {"absent", false, {}},
    };
    for (const Case& testCase : cases) {
        delegate->events.clear();
        EXPECT_EQ(webView->tapLinkWithId(testCase.id), testCase.found) << testCase.id;
        EXPECT_EQ(delegate->events, testCase.asked) << testCase.id;
    }
    // onclick runs before the document's bubbling listener. The javascript: URL runs after the
    // click has bubbled, with its %20 decoded to a space.
    EXPECT_EQ(evaluate("clicks.join()"),
        "bubbled inside,cancelled,bubbled cancelled,bubbled script,script url,bubbled fragment");
}

TEST_F(WebViewTest, history_goes_back_and_forward_between_documents) {
    URL first = page("first.html", "<a id=next href='second.html'>next</a><script>var name = 'first';</script>");
    URL second = page("second.html", "<script>var name = 'second';</script>");
    ASSERT_TRUE(load(first));
    EXPECT_FALSE(webView->canGoBack());
    ASSERT_TRUE(webView->tapLinkWithId("next"));
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_TRUE(webView->canGoBack());
    // history.length counts both documents.
    EXPECT_EQ(evaluate("name + ' ' + history.length"), "second 2");

    delegate->events.clear();
    webView->goBack();
    ASSERT_TRUE(waitForLoads(3));
    // Going back is recorded with type 2 and the earlier document's URL.
    EXPECT_EQ(delegate->events.front(), "start " + first.absoluteString() + " 2");
    EXPECT_EQ(evaluate("name"), "first");
    EXPECT_TRUE(webView->canGoForward());

    webView->goForward();
    ASSERT_TRUE(waitForLoads(4));
    EXPECT_EQ(evaluate("name"), "second");
    EXPECT_FALSE(webView->canGoForward());

    // history.back() from page script goes back just as goBack does.
    evaluate("history.back()");
    ASSERT_TRUE(waitForLoads(5));
    EXPECT_EQ(evaluate("name"), "first");
    EXPECT_EQ(webView->request()->URL(), first);
}

TEST_F(WebViewTest, a_fragment_navigation_stays_in_the_document) {
    URL index = page("index.html", R"(<script>
var changes = [];
window.onhashchange = function (event) { changes.push(event.oldURL.split('#')[1] + '>' + event.newURL.split('#')[1]); };
</script>)");
    ASSERT_TRUE(load(index));
    delegate->events.clear();

    evaluate("location.hash = 'one'");
    // A short run between the two changes lets each one be handled in its own turn.
    run(std::chrono::milliseconds(1));
    evaluate("location.hash = '#two'");
    run(std::chrono::milliseconds(1));

    EXPECT_EQ(delegate->events, (std::vector<std::string> {"start " + index.absoluteString() + "#one 5",
                                    "start " + index.absoluteString() + "#two 5"}));
    // The first oldURL has no fragment, so split('#')[1] gives undefined.
    EXPECT_EQ(evaluate("changes.join() + ' ' + location.hash"), "undefined>one,one>two #two");
    EXPECT_EQ(webView->request()->URL().absoluteString(), index.absoluteString() + "#two");

    webView->goBack();
    run(std::chrono::seconds(1));
    // goBack returns to #one within the same document and fires hashchange from two to one.
    // finishedLoads stays at the first load, and no didStart is recorded.
    EXPECT_EQ(evaluate("location.hash + ' ' + changes.pop()"), "#one two>one");
    EXPECT_EQ(delegate->finishedLoads, 1);
    EXPECT_EQ(std::ranges::count(delegate->events, "didStart"), 0);
}

TEST_F(WebViewTest, location_shows_the_parts_of_the_document_url) {
    // Mixed-case host, a port, an encoded space, a query and a fragment, so each property shows
    // which parts keep their case and encoding.
    ASSERT_TRUE(loadHTML("<p>", *URL::URLWithString("http://Example.com:8080/dir/a%20b.html?q=1&r=2#top")));
    // An anchor without href gives an empty string. A relative href with a space resolves against
    // the document and is encoded. An unparsable href throws, and the wrapper returns the
    // exception's name.
    const std::pair<const char*, const char*> cases[] = {
        {"location.href", "http://Example.com:8080/dir/a%20b.html?q=1&r=2#top"},
        {"location.protocol", "http:"},
        {"location.host", "Example.com:8080"},
        {"location.hostname", "Example.com"},
        {"location.port", "8080"},
        {"location.pathname", "/dir/a%20b.html"},
        {"location.search", "?q=1&r=2"},
        {"location.hash", "#top"},
        {"location.origin", "http://Example.com:8080"},
        {"String(location)", "http://Example.com:8080/dir/a%20b.html?q=1&r=2#top"},
        {"document.URL", "http://Example.com:8080/dir/a%20b.html?q=1&r=2#top"},
        {"document.createElement('a').href", ""},
        {"(function(){var a = document.createElement('a'); a.setAttribute('href', '../x y.html'); return a.href;})()",
            "http://Example.com:8080/x%20y.html"},
        {"(function(){try { location.href = 'http://[bad'; } catch (e) { return e.name; }})()", "SyntaxError"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(evaluate(expression), expected) << expression;
}

TEST_F(WebViewTest, page_navigations_reach_the_delegate_with_their_type) {
    URL index = page("index.html", "<p>");
    ASSERT_TRUE(load(index));
    delegate->decide = [](WebView&, const URLRequest&) { return false; };
    // The folder's URL, which is the prefix of every expected URL below.
    std::string base = fileURL("").absoluteString();
    // Assignments and replace are asked as type 5, and reload and history.go(0) as 3. Back then
    // forward in one script asks nothing, and neither does a javascript: URL, which runs instead.
    // A throw after setting href still leaves the navigation asked.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"location.assign('a.html')", {"start " + base + "a.html 5"}},
        {"location.replace('b.html')", {"start " + base + "b.html 5"}},
        {"document.location = 'c.html'", {"start " + base + "c.html 5"}},
        {"location.search = 'q=1'", {"start " + base + "index.html?q=1 5"}},
        {"location.reload()", {"start " + base + "index.html 3"}},
        {"history.go(0)", {"start " + base + "index.html 3"}},
        {"history.back(); history.forward()", {}},
        {"location.href = 'javascript:void(window.ran = 1)'", {}},
        {"location.href = 'http://example.com/'; throw new Error('after')", {"start http://example.com/ 5"}},
    };
    for (const auto& [script, asked] : cases) {
        delegate->events.clear();
        evaluate(script);
        EXPECT_EQ(delegate->events, asked) << script;
    }
    // Set by the javascript: URL, which shows that it was run.
    EXPECT_EQ(evaluate("ran"), "1");

    // With refusals off, location.replace swaps the current history entry, so there is nothing to
    // go back to afterwards.
    delegate->decide = nullptr;
    page("b.html", "<p>");
    evaluate("location.replace('b.html')");
    run(std::chrono::seconds(1));
    EXPECT_EQ(webView->request()->URL(), fileURL("b.html"));
    EXPECT_FALSE(webView->canGoBack());
}
