/*
 * Measures the cost of evaluating a plugin callback script in a headless web view against the same
 * script in a bare JavaScriptCore global context, and times loading a page whose scripts come from
 * disk. BareEngine and LoadedWebView both run pageScript first, so trellis.callbackSuccess is
 * defined in each. No callback is registered under the identifier in callbackScript, so each
 * evaluation only returns the status and yields the text "1". LoadedWebView makes its own
 * virtual-clock run loop the main loop for its lifetime, and drives that loop until the delegate
 * counts a finished or failed load. The ratio benchmark alternates batches of both kinds in one
 * run and compares their thread CPU times.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/web/HeadlessWebView.h"

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// What a plugin answer looks like when the shell hands it to the page.
constexpr const char* callbackScript =
    "trellis.callbackSuccess('Geolocation1234567',{\"status\":1,\"message\":{\"coords\":{\"latitude\":52.3702,"
    "\"longitude\":4.8952,\"accuracy\":65,\"altitude\":0},\"timestamp\":1800000000000},\"keepCallback\":false});";

constexpr const char* pageScript = "var trellis = { callbacks: {}, callbackSuccess: function (id, result) {"
                                   " var callback = this.callbacks[id]; if (callback) callback(result.message);"
                                   " return result.status; } };";

// The engine alone: a plain global context, the script text in, its value out as UTF-8.
class BareEngine {
public:
    BareEngine() : context_(JSGlobalContextCreate(nullptr)) { evaluate(pageScript); }
    ~BareEngine() { JSGlobalContextRelease(context_); }

    std::string evaluate(const char* source) {
        JSStringRef script = JSStringCreateWithUTF8CString(source);
        JSValueRef value = JSEvaluateScript(context_, script, nullptr, nullptr, 1, nullptr);
        JSStringRelease(script);
        // Null, undefined and a thrown exception all give an empty string, because no exception
        // slot is passed to JSEvaluateScript.
        if (!value || JSValueIsUndefined(context_, value) || JSValueIsNull(context_, value))
            return {};
        JSStringRef text = JSValueToStringCopy(context_, value, nullptr);
        // The buffer is sized for the worst case, and JSStringGetUTF8CString returns the byte
        // count including the terminating null, hence the minus one; for the value 1 it writes two
        // bytes and the result has length 1.
        std::string result(JSStringGetMaximumUTF8CStringSize(text), '\0');
        result.resize(JSStringGetUTF8CString(text, result.data(), result.size()) - 1);
        JSStringRelease(text);
        return result;
    }

private:
    JSGlobalContextRef context_;
};

// Counts load endings, successful or failed, so waitForLoad returns either way and a failed load
// is caught only by later checks.
class WebViewDelegate final : public platform::WebViewDelegate {
public:
    void webViewDidFinishLoad(platform::WebView&) override { ++finished; }
    void webView_didFailLoadWithError(platform::WebView&, const platform::Error&) override { ++finished; }
    int finished = 0;
};

// A web view on a virtual-clock main loop, showing a page.
class LoadedWebView {
public:
    explicit LoadedWebView(const std::string& html) {
        platform::RunLoop::setMain(loop_);
        webView_->setDelegate(delegate_);
        webView_->loadHTMLString(html, platform::URL::URLWithString("file:///bench/index.html"));
        waitForLoad();
    }
    ~LoadedWebView() { platform::RunLoop::setMain(previous_); }

    platform::HeadlessWebView& webView() { return *webView_; }
    void load(const platform::URL& url) {
        webView_->loadRequest(platform::URLRequest(url));
        waitForLoad();
    }

private:
    void waitForLoad() {
        int before = delegate_->finished;
        // Waits until the count goes past its value at the call, so each load waits for its own
        // ending; the one-minute limit is measured on the loop's virtual clock.
        loop_->runUntil([&] { return delegate_->finished > before; }, std::chrono::minutes(1));
    }

    // previous_ is declared first, so it reads the old main loop before the constructor body
    // replaces it; the destructor restores that loop.
    std::shared_ptr<platform::RunLoop> previous_ = platform::RunLoop::main();
    std::shared_ptr<platform::RunLoop> loop_ = platform::RunLoop::create(std::make_shared<platform::VirtualClock>());
    std::shared_ptr<WebViewDelegate> delegate_ = std::make_shared<WebViewDelegate>();
    std::shared_ptr<platform::HeadlessWebView> webView_ = platform::HeadlessWebView::create();
};

void BM_BareEngineEvaluation(benchmark::State& state) {
    BareEngine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.evaluate(callbackScript));
}
BENCHMARK(BM_BareEngineEvaluation);

void BM_WebViewEvaluation(benchmark::State& state) {
    // The page script runs inside a script tag, so the view evaluates callbackScript in the same
    // state as BareEngine.
    LoadedWebView view(std::string("<script>") + pageScript + "</script>");
    for (auto _ : state)
        benchmark::DoNotOptimize(view.webView().stringByEvaluatingJavaScriptFromString(callbackScript));
}
BENCHMARK(BM_WebViewEvaluation);
// Both in one run, interleaved in batches so that machine noise hits both alike,
// timed in this thread's CPU time; "ratio" is the web view's time over the bare engine's.
double threadCPUSeconds() {
    timespec now {};
    // Thread CPU time leaves out time this thread spends waiting or descheduled.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_WebViewEvaluationOverBareEngine(benchmark::State& state) {
    BareEngine engine;
    LoadedWebView view(std::string("<script>") + pageScript + "</script>");
    constexpr int batch = 2000;
    double bare = 0;
    double webView = 0;
    for (auto _ : state) {
        double start = threadCPUSeconds();
        for (int i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(engine.evaluate(callbackScript));
        double middle = threadCPUSeconds();
        for (int i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(view.webView().stringByEvaluatingJavaScriptFromString(callbackScript));
        double end = threadCPUSeconds();
        bare += middle - start;
        webView += end - middle;
    }
    // For example, 10 iterations give 20,000 evaluations of each kind, and a bare total of 0.02 s
    // then gives bare_us 1.
    double evaluations = static_cast<double>(state.iterations()) * batch;
    state.counters["bare_us"] = bare / evaluations * 1e6;
    state.counters["webview_us"] = webView / evaluations * 1e6;
    // A ratio above 1 means the web view is slower per evaluation.
    state.counters["ratio"] = webView / bare;
}
BENCHMARK(BM_WebViewEvaluationOverBareEngine)->Unit(benchmark::kMillisecond);

// A page with ten script files of a few kilobytes each, loaded from disk.
void BM_LoadPageWithTenScripts(benchmark::State& state) {
    const char* temporary = std::getenv("TMPDIR");
    // An empty TMPDIR falls back to /tmp, just as an unset one does.
    std::filesystem::path folder = std::filesystem::path(temporary && *temporary ? temporary : "/tmp") / "tw-web-bench";
    std::filesystem::create_directories(folder / "js");
    std::string html = "<!DOCTYPE html><html><head><title>Bench</title>";
    for (int file = 0; file < 10; ++file) {
        std::ofstream script(folder / "js" / ("module" + std::to_string(file) + ".js"));
        script << "(function () {\n  var module = window.module" << file << " = {};\n";
        // Each module gets functions f0 to f39, where fk(a, b) returns b × (0 + 1 + … + (a − 1)) +
        // k.
        for (int function = 0; function < 40; ++function)
            script << "  module.f" << function << " = function (a, b) { var s = 0; for (var i = 0; i < a; ++i) s += i * b; "
                   << "return s + " << function << "; };\n";
        // f1(10, 2) = 2 × 45 + 1 = 91, the value that the last inline script writes into #score.
        script << "  module.ready = module.f1(10, 2);\n})();\n";
        html += "<script src=\"js/module" + std::to_string(file) + ".js\"></script>";
    }
    html += "</head><body><div id=game><canvas id=stage></canvas><p id=score>0</p></div>"
            "<script>document.getElementById('score').textContent = module9.ready;</script></body></html>";
    // The temporary stream is flushed and closed at the end of this statement, before any load
    // reads the file.
    std::ofstream(folder / "index.html") << html;
    auto url = platform::URL::fileURLWithPath((folder / "index.html").string());

    // The view starts on a trivial page, and each iteration then loads the disk page again and
    // waits for it.
    LoadedWebView view("<p>");
    for (auto _ : state)
        view.load(url);
    // Checked once after the loop: "91" shows that the last load ran module9.js and then the
    // inline script.
    if (view.webView().stringByEvaluatingJavaScriptFromString("document.getElementById('score').textContent") != "91")
        state.SkipWithError("the page did not run its scripts");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadPageWithTenScripts)->Unit(benchmark::kMicrosecond);

} // namespace
