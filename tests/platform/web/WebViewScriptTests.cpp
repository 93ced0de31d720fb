/*
 * Drives a web view's script engine through the shared WebViewTest fixture and compares what
 * scripts answer as text. Most tests load markup with loadHTML against a file URL, call evaluate,
 * and expect an exact string. Timer and clock tests move virtual time forward with run(). The
 * logging tests read the captured system log or the view's alert queue, and the DOM,
 * inserted-script and event tests check which scripts and listeners run, and in what order.
 */
#include "tests/platform/web/WebViewFixture.h"

using namespace tw::test;
using platform::URL;

// Each expected text is the completion value turned into a string, so arrays flatten through
// toString ([1, [2, 3]] gives 1,2,3) and plain objects give [object Object]. Undefined, null, a
// declaration, a thrown error, a syntax error and an empty script all give empty text.
TEST_F(WebViewTest, evaluation_answers_the_completion_value_as_text) {
    ASSERT_TRUE(loadHTML("<p>", fileURL("index.html")));
    // The UTF-8 case checks that non-ASCII text comes back unchanged. The lone-surrogate case
    // expects a different three-byte answer, because that code unit has no UTF-8 form of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 1", "2"},
        {"'text'", "text"},
        {"'caf\xC3\xA9 \xF0\x9F\x98\x80'", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"'\\ud800'", "\xEF\xBF\xBD"},
        {"true", "true"},
        {"0.1 + 0.2", "0.30000000000000004"},
        {"[1, [2, 3]]", "1,2,3"},
        {"({a: 1})", "[object Object]"},
        {"JSON.stringify({a: [1, 'b']})", "{\"a\":[1,\"b\"]}"},
        {"undefined", ""},
        {"null", ""},
        {"var declared = 5", ""},
        {"throw new Error('thrown')", ""},
        {"syntax error here", ""},
        {"", ""},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(evaluate(script), expected) << script;
    // Errors never reach the answer; they are logged with a JavaScript error: prefix, and these
    // checks run after the loop has run both failing cases.
    EXPECT_TRUE(logContains("JavaScript error: Error: thrown"));
    EXPECT_TRUE(logContains("JavaScript error: SyntaxError"));
}

// Without a load the view still has a blank document at about:blank, and the window's size follows
// the frame. The 320 by 460 frame gives innerWidth 320 and innerHeight 460, and the origin's y of
// 20 shows nowhere.
TEST_F(WebViewTest, evaluation_works_before_any_load) {
    webView->setFrame(platform::Rect(0, 20, 320, 460));
    EXPECT_EQ(evaluate("typeof document.body + ' ' + location.href + ' ' + innerWidth + 'x' + innerHeight"),
        "object about:blank 320x460");
    EXPECT_FALSE(webView->request());
}

// run() advances a virtual clock, so every due time in this page is hit exactly rather than
// measured.
TEST_F(WebViewTest, timers_run_on_the_virtual_clock) {
    ASSERT_TRUE(loadHTML(R"HTML(<script>
var fired = [];
setTimeout(function (a, b) { fired.push('once ' + a + b); }, 1000, 'x', 'y');
var cleared = setTimeout(function () { fired.push('cleared'); }, 500);
clearTimeout(cleared);
var ticks = 0;
var interval = setInterval(function () { if (++ticks === 3) clearInterval(interval); fired.push('tick'); }, 300);
setTimeout("fired.push('text handler')", 100);
function chain(n) { if (n < 100) setTimeout(function () { chain(n + 1); }, 0); else fired.push('chain done'); }
chain(0);
</script>)HTML",
        fileURL("index.html")));
    auto start = clock.uptime();

    // At 999 ms the string handler has fired at 100 and the interval at 300, 600 and 900, with the
    // third tick clearing it. The hundred nested zero-delay timeouts finish only after 300 ms. The
    // cleared 500 ms timeout never fires, and the 1000 ms one is not yet due.
    run(std::chrono::milliseconds(999));
    EXPECT_EQ(evaluate("fired.join()"), "text handler,tick,chain done,tick,tick");
    // The last millisecond reaches 1000 ms, and the one-shot timer gets the extra setTimeout
    // arguments x and y.
    run(std::chrono::milliseconds(1));
    EXPECT_EQ(evaluate("fired.slice(-1)[0]"), "once xy");
    // The clock moved by exactly the sum of the two run spans, measured from after the load.
    EXPECT_EQ(clock.uptime() - start, std::chrono::milliseconds(1000));
}

// A 10 ms interval left running would log about a hundred times in the second that run() covers.
TEST_F(WebViewTest, a_new_page_stops_the_old_page_timers) {
    ASSERT_TRUE(loadHTML("<script>setInterval(function () { console.log('old page'); }, 10);</script>",
        fileURL("a.html")));
    ASSERT_TRUE(loadHTML("<p>", fileURL("b.html")));
    // Drops what the two loads logged, so only lines written during run() count.
    logCapture.clear();
    run(std::chrono::seconds(1));
    EXPECT_FALSE(logContains("old page"));
}

TEST_F(WebViewTest, date_reads_the_platform_clock) {
    ASSERT_TRUE(loadHTML("<script>var start = Date.now();</script>", fileURL("index.html")));
    // No virtual time passes between the load and these evaluations, so Date.now at load equals a
    // new Date read now. Both equal the platform's milliseconds since 1970 for the fixture clock.
    EXPECT_EQ(evaluate("start"), evaluate("new Date().getTime()"));
    EXPECT_EQ(evaluate("start"), std::to_string(static_cast<long long>(platform::millisecondsSince1970(clock))));
    run(std::chrono::seconds(90));
    // Ninety seconds of virtual time shows in Date as exactly 90000 ms.
    EXPECT_EQ(evaluate("Date.now() - start"), "90000");
    // Date called without new answers a string, not a Date.
    EXPECT_EQ(evaluate("new Date(0).toISOString() + ' ' + (new Date() instanceof Date) + ' ' + typeof Date()"),
        "1970-01-01T00:00:00.000Z true string");
}

// console.log joins its arguments with spaces, writing objects as JSON and null as null. Each
// console method and alert has its own prefix, and alerts also queue on the view in call order.
TEST_F(WebViewTest, console_and_alert_write_to_the_system_log) {
    ASSERT_TRUE(loadHTML(R"(<script>
console.log('text', 42, {a: [1]}, null);
console.warn('careful');
console.error('broken');
alert('first');
alert('second');
</script>)",
        fileURL("index.html")));
    for (const char* line : {"console.log: text 42 {\"a\":[1]} null", "console.warn: careful", "console.error: broken",
             "JavaScript alert: first", "JavaScript alert: second"})
        EXPECT_TRUE(logCapture.contains(line)) << line;
    EXPECT_EQ(webView->alerts(), (std::deque<std::string> {"first", "second"}));
    // dismissAlert removes the oldest alert and answers false once none are left.
    EXPECT_TRUE(webView->dismissAlert());
    EXPECT_EQ(webView->alerts(), (std::deque<std::string> {"second"}));
    EXPECT_TRUE(webView->dismissAlert());
    EXPECT_FALSE(webView->dismissAlert());
}

// Line breaks inside page text are written as backslash escapes. Text that repeats the log's own
// prefixes after a break therefore still makes exactly one record per call.
TEST_F(WebViewTest, page_texts_with_line_breaks_stay_one_log_record_each) {
    ASSERT_TRUE(loadHTML(R"(<script>
console.log('one\n=> forged result\r\nconsole.log: forged');
alert('two\nJavaScript alert: forged');
</script>)",
        fileURL("index.html")));
    EXPECT_EQ(logCapture.lines(),
        (std::vector<std::string> {
            "console.log: one\\n=> forged result\\r\\nconsole.log: forged",
            "JavaScript alert: two\\nJavaScript alert: forged",
        }));
}

// Each case builds a new view from a copy of the fixture configuration with the model and version
// changed. The expected string holds the model's first word and the version with dots turned to
// underscores; the rest stays the same except for a shorter OS label in one case.
TEST_F(WebViewTest, the_user_agent_names_the_device_model_and_system_version) {
    struct Case {
        const char* model;
        const char* version;
        const char* userAgent;
    };
    const Case cases[] = {
        {"iPhone", "5.1", "Mozilla/5.0 (iPhone; CPU iPhone OS 5_1 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) Mobile/9B176"},
        {"iPad", "4.3.2", "Mozilla/5.0 (iPad; CPU OS 4_3_2 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) Mobile/9B176"},
        {"iPod touch", "5.0", "Mozilla/5.0 (iPod; CPU iPhone OS 5_0 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) Mobile/9B176"},
    };
    for (const Case& testCase : cases) {
        auto configuration = this->configuration();
        configuration.deviceModel = testCase.model;
        configuration.systemVersion = testCase.version;
        makeWebView(configuration);
        EXPECT_EQ(evaluate("navigator.userAgent"), testCase.userAgent);
    }
}

TEST_F(WebViewTest, the_document_offers_the_dom_over_the_parsed_markup) {
    ASSERT_TRUE(loadHTML(R"(<!DOCTYPE html><html><head><title> The   Title </title></head>
<body class="main"><div id="box" class="a b" data-x="1"><p>one</p><p class="b">two &amp; <em>three</em></p></div>
<ul><li>x</li><li id="last">y</li></ul></body></html>)",
        fileURL("index.html")));
    // Title whitespace collapses and trims. The 11 elements are html, head, title, body, div, two
    // p, em, ul and two li, and class b matches the div and the second p. Serialising re-escapes
    // &amp; and the text set through textContent. An element always answers the same wrapper, so
    // an added property persists. Moving the root under body is a hierarchy error, and :hover is
    // rejected.
    const std::pair<const char*, const char*> cases[] = {
        {"document.title", "The Title"},
        {"document.documentElement.tagName + document.head.tagName + document.body.tagName", "HTMLHEADBODY"},
        {"document.getElementById('box').textContent", "onetwo & three"},
        {"document.getElementById('box').getAttribute('data-x')", "1"},
        {"document.getElementById('nothing')", ""},
        {"document.getElementsByTagName('p').length + ',' + document.getElementsByTagName('*').length", "2,11"},
        {"document.getElementsByClassName('b').length", "2"},
        {"document.querySelector('div > p.b em').textContent", "three"},
        {"document.querySelectorAll('ul li, #box').length", "3"},
        {"document.querySelector('[data-x=\"1\"]').id", "box"},
        {"(function(){try { document.querySelector('p:hover'); } catch (e) { return e.name; }})()", "SyntaxError"},
        {"document.getElementById('last').previousElementSibling.textContent", "x"},
        {"document.getElementById('box').innerHTML", "<p>one</p><p class=\"b\">two &amp; <em>three</em></p>"},
        {"(function(){var e = document.createElement('span'); e.setAttribute('id', 'made'); e.textContent = '<b>';"
         "document.body.appendChild(e); return document.getElementById('made').outerHTML;})()",
            "<span id=\"made\">&lt;b&gt;</span>"},
        {"(function(){var e = document.getElementById('box'); e.innerHTML = '<i>new</i> text'; "
         "return e.firstChild.tagName + e.childNodes.length + e.textContent;})()",
            "I2new text"},
        {"(function(){try { var d = document.body; d.appendChild(document.documentElement); } catch (e) { return e.name; }})()",
            "HierarchyRequestError"},
        {"document.getElementById('box') === document.getElementById('box')", "true"},
        {"(function(){document.getElementById('last').marker = 7; return document.querySelector('#last').marker;})()", "7"},
        {"document.body.className + ' ' + document.body.classList.contains('main')", "main true"},
        {"document.readyState + ' ' + document.nodeType + ' ' + (document.body instanceof HTMLElement)", "complete 9 true"},
        {"(function(){document.title = 'New'; return document.title;})()", "New"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(evaluate(expression), expected) << expression;
}

// Of the scripts this page inserts, an inline one runs at once, and only on its first append. A
// src script runs after the inserting script ends and then fires onload. A missing file fires
// error, and a script added through insertAdjacentHTML never runs.
TEST_F(WebViewTest, scripts_the_page_inserts_run_like_a_browser_runs_them) {
    // This is the file the relative src added.js names; it logs its own name through
    // document.currentScript.
    folder.write("added.js", "order.push('src ' + document.currentScript.src.split('/').pop());");
    ASSERT_TRUE(loadHTML(R"HTML(<body><script>
var order = [];
var src = document.createElement('script');
src.src = 'added.js';
src.onload = function () { order.push('onload'); };
document.body.appendChild(src);
var inline = document.createElement('script');
inline.textContent = "order.push('inline')";
document.body.appendChild(inline);
document.body.appendChild(inline);
var broken = document.createElement('script');
broken.src = 'missing.js';
broken.addEventListener('error', function () { order.push('error event'); });
document.body.appendChild(broken);
document.getElementById('x');
document.body.insertAdjacentHTML('beforeend', '<script>order.push("never")<\/script>');
order.push('inserting script done');
</script></body>)HTML",
        fileURL("index.html")));
    // One millisecond lets the queued script loads finish before order is read.
    run(std::chrono::milliseconds(1));
    EXPECT_EQ(evaluate("order.join()"), "inline,inserting script done,src added.js,onload,error event");
}

TEST_F(WebViewTest, events_go_through_capture_target_and_bubble_phases) {
    ASSERT_TRUE(loadHTML("<div id=outer><p id=inner></p></div>", fileURL("index.html")));
    std::string result = evaluate(R"((function () {
var log = [];
var outer = document.getElementById('outer'), inner = document.getElementById('inner');
outer.addEventListener('ping', function () { log.push('outer capture'); }, true);
outer.addEventListener('ping', function () { log.push('outer bubble'); });
window.addEventListener('ping', function () { log.push('window bubble'); });
function once() { log.push('inner once'); }
inner.addEventListener('ping', once, { once: true });
inner.addEventListener('ping', function () { throw new Error('listener failed'); });
inner.addEventListener('ping', function (e) { log.push('inner ' + e.eventPhase); });
var removed = function () { log.push('removed'); };
inner.addEventListener('ping', removed);
inner.removeEventListener('ping', removed);
var event = document.createEvent('Event');
event.initEvent('ping', true, true);
log.push('dispatch ' + inner.dispatchEvent(event));
var custom = new CustomEvent('ping', { detail: 'd' });
inner.dispatchEvent(custom);
try { inner.dispatchEvent(document.createEvent('Event')); } catch (e) { log.push(e.name); }
return log.join('|');
})())");
    // The first event bubbles, so it reaches outer capture, then the target's listeners in
    // registration order (once, the thrower, phase 2; the removed one is gone), then outer and
    // window bubble; dispatch answers true. The CustomEvent doesn't bubble and once is spent, so
    // only outer capture and phase 2 follow. An uninitialised event throws InvalidStateError.
    EXPECT_EQ(result,
        "outer capture|inner once|inner 2|outer bubble|window bubble|dispatch true|outer capture|inner 2|InvalidStateError");
    // A throwing listener is logged and doesn't stop the listeners after it.
    EXPECT_TRUE(logContains("Error: listener failed"));
}
