// Bridge throughput: a page queues N commands through trellis.exec, the host
// drains them, and the plugin answers each with a direct success callback
// (page → native → page). BareEvaluations does the page-side work and the
// script evaluations that drain needs (the fetch plus one callback script per
// command) without the native decoding and dispatch, so the two compare the
// bridge's own overhead. Also: one command's round trip, and whitelist checks.
// Built a second time as webkit_bench (TW_WEBKIT_BENCHMARKS), the WebKit*
// benchmarks run the same on the WebKitGTK engine (on real time; they need a
// display server: run under xvfb-run -a), beside the engine's bare script
// evaluation round trip. The engines get a process each: the headless one's
// JavaScriptCore and WebKit's do not share a process well.

#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewFactory.h"
#include "trellis/TRLCommandHost.h"
#include "trellis/TRLPlugin.h"
#include "trellis/TRLPluginResult.h"
#include "trellis/TRLQueue.h"
#include "trellis/TRLWhitelist.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class EchoPlugin final : public TRLPlugin {
public:
    static const ActionTable& actionTable() {
        static const ActionTable table = [] {
            ActionTable actions = TRLPlugin::actionTable();
            actions.add("echo:withDict:", &EchoPlugin::echo);
            return actions;
        }();
        return table;
    }
    const ActionTable& actions() const override { return actionTable(); }

    // Commands echoed since the process started.
    static inline std::int64_t echoed = 0;

    void echo(platform::Array& arguments, platform::Dictionary&) {
        ++echoed;
        auto callbackId = TRLQueue::pop(arguments);
        auto message = TRLQueue::queueHead(arguments);
        writeJavascript(TRLPluginResult::initWithStatus_message(TRLResultStatus::Ok, message)
                            ->toSuccessCallbackString(callbackId && callbackId->isText() ? *callbackId->text() : ""));
    }
};

class Host final : public TRLCommandHost, public platform::WebViewDelegate {
public:
    bool webView_shouldStartLoadWithRequest_navigationType(
        platform::WebView&, const platform::URLRequest& request, platform::WebViewNavigationType) override {
        if (request.URL().scheme() != "trellis")
            return true;
        flushCommandQueue();
        return false;
    }
    void webViewDidFinishLoad(platform::WebView&) override { loaded = true; }
    bool loaded = false;
};

// A page with the shipped bridge script, drained by a host with the echo
// plugin, on the engine given (made on a virtual clock when headless, on
// real time for WebKit, whose own timers run on it).
class BridgePage {
public:
    explicit BridgePage(platform::WebEngine engine = platform::WebEngine::Headless) :
        loop(platform::RunLoop::create(engine == platform::WebEngine::Headless
                ? std::shared_ptr<platform::Clock>(std::make_shared<platform::VirtualClock>())
                : std::make_shared<platform::RealClock>())) {
        platform::RunLoop::setMain(loop);
        if (platform::WebViewFactory::useEngine(engine).isError())
            throw std::runtime_error("the WebKit engine needs a display server: run under xvfb-run -a");
        webView = platform::WebViewFactory::create();
        platform::SystemLog::shared().setSink(nullptr);
        platform::ClassRegistry::shared().registerClass<EchoPlugin>("EchoPlugin");
        host->setCommandDelegate(host);
        host->setWebView(webView);
        host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"Echo", "EchoPlugin"}}));
        webView->setDelegate(host);
        webView->loadHTMLString("<script src=\"trellis-1.7.0.js\"></script><script>var answered = 0;"
                                "function answer() { ++answered; }</script>",
            platform::URL::fileURLWithPath(TW_SOURCE_DIR "/www/index.html"));
        if (!loop->runUntil([&] { return host->loaded; }, std::chrono::minutes(1)))
            throw std::runtime_error("page did not load");
    }
    std::string evaluate(std::string_view script) { return webView->stringByEvaluatingJavaScriptFromString(script); }

    std::shared_ptr<platform::RunLoop> loop;
    std::shared_ptr<platform::WebView> webView;
    std::shared_ptr<Host> host = std::make_shared<Host>();
};

std::string queueScript(std::int64_t count) {
    return "for (var i = 0; i < " + std::to_string(count) + "; ++i) trellis.exec('Echo', 'echo', [i], {}, answer);";
}

void roundTrips(benchmark::State& state, platform::WebEngine engine) {
    BridgePage page(engine);
    const std::string script = queueScript(state.range(0));
    const bool headless = engine == platform::WebEngine::Headless;
    const std::int64_t echoedBefore = EchoPlugin::echoed;
    std::int64_t expected = 0;
    for (auto _ : state) {
        page.evaluate(script);
        expected += state.range(0);
        // On WebKit the page signals the host from its own process: the
        // drain comes on a later turn.
        if (!headless
            && !page.loop->runUntil(
                [&] { return EchoPlugin::echoed - echoedBefore == expected; }, std::chrono::seconds(30))) {
            state.SkipWithError("the commands were not answered");
            break;
        }
    }
    if (page.evaluate("String(answered)") != std::to_string(expected))
        state.SkipWithError("not every command was answered");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#if TW_WEBKIT_BENCHMARKS
void WebKitBridgeRoundTrips(benchmark::State& state) { roundTrips(state, platform::WebEngine::WebKit); }
BENCHMARK(WebKitBridgeRoundTrips)->Arg(1)->Arg(100)->UseRealTime();

// The engine's own cost of one script evaluation and its answer.
void WebKitEvaluationRoundTrip(benchmark::State& state) {
    BridgePage page(platform::WebEngine::WebKit);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.evaluate("answered"));
}
BENCHMARK(WebKitEvaluationRoundTrip)->UseRealTime();
#else
void BridgeRoundTrips(benchmark::State& state) { roundTrips(state, platform::WebEngine::Headless); }
BENCHMARK(BridgeRoundTrips)->Arg(1)->Arg(100)->Arg(1000);
#endif

void bareEvaluations(benchmark::State& state, platform::WebEngine engine) {
    BridgePage page(engine);
    const std::string script = queueScript(state.range(0));
    // The callbacks as the plugin above writes them, each naming its own
    // identifier, so that the engine sees as many distinct scripts.
    std::int64_t nextCallback = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> callbacks;
        for (std::int64_t index = 0; index < state.range(0); ++index, ++nextCallback)
            callbacks.push_back(TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, 0)
                                    ->toSuccessCallbackString("Echo" + std::to_string(nextCallback)));
        state.ResumeTiming();
        page.evaluate("trellis.commandQueueFlushing = true");
        page.evaluate(script);
        benchmark::DoNotOptimize(page.evaluate("trellis.require('trellis/plugin/ios/nativecomm')()"));
        for (const auto& callback : callbacks)
            page.evaluate(callback);
        page.evaluate("trellis.require('trellis/plugin/ios/nativecomm')()");
        page.evaluate("trellis.commandQueueFlushing = false");
    }
    if (page.evaluate("String(answered)") != std::to_string(nextCallback))
        state.SkipWithError("not every callback was delivered");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#if TW_WEBKIT_BENCHMARKS
void WebKitBareEvaluations(benchmark::State& state) { bareEvaluations(state, platform::WebEngine::WebKit); }
BENCHMARK(WebKitBareEvaluations)->Arg(1)->Arg(100)->UseRealTime();
#else
void BareEvaluations(benchmark::State& state) { bareEvaluations(state, platform::WebEngine::Headless); }
BENCHMARK(BareEvaluations)->Arg(1)->Arg(100)->Arg(1000);

void WhitelistChecks(benchmark::State& state) {
    platform::Array patterns;
    for (int index = 0; index < 47; ++index)
        patterns.push_back(platform::Value("*.host" + std::to_string(index) + ".example.com"));
    patterns.push_back(platform::Value("10.0.*.*"));
    patterns.push_back(platform::Value("api.game.*"));
    patterns.push_back(platform::Value("cdn.game.net"));
    auto whitelist = TRLWhitelist::initWithArray(patterns);
    const platform::URL urls[] = {
        *platform::URL::URLWithString("http://cdn.game.net/a.png"),
        *platform::URL::URLWithString("https://www.host23.example.com/x"),
        *platform::URL::URLWithString("http://api.game.org/v1"),
        *platform::URL::URLWithString("http://evil.example.org/"),
    };
    std::size_t allowed = 0;
    for (auto _ : state)
        for (const auto& url : urls)
            allowed += whitelist->URLIsAllowed(url) ? 1 : 0;
    benchmark::DoNotOptimize(allowed);
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(WhitelistChecks);
#endif

} // namespace
