// How long the app takes to start: from launching the demo bundle (a fresh
// container, the bundle installed, the delegate made) to the first finished
// load of its decrypted start page, on a virtual clock so that only work is
// measured; and, built as webkit_bench (TW_WEBKIT_BENCHMARKS), the same on
// the WebKitGTK engine, on real time (it needs a display server: run under
// xvfb-run -a). And how fast the start page decrypts, to set beside
// `openssl speed -evp aes-256-ecb` on the same machine.

#include "app/AppDelegate.h"
#include "app/MainViewController.h"
#include "app/plugins/AppPlugins.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/sim/Automation.h"
#include "platform/sim/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewFactory.h"
#include "trellis/TRLBuiltInPlugins.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

bool firstLoadFinished() {
    auto delegate = std::dynamic_pointer_cast<AppDelegate>(platform::Application::sharedApplication().delegate());
    if (!delegate || !delegate->viewController())
        return false;
    auto webView = delegate->viewController()->webView();
    if (!webView || !webView->request() || webView->isLoading())
        return false;
    // WebKit reports its state from another process: ask the page itself.
    return platform::WebViewFactory::engine() == platform::WebEngine::Headless
        || webView->stringByEvaluatingJavaScriptFromString("document.readyState") == "complete";
}

void launchToFirstLoad(benchmark::State& state, platform::WebEngine engine) {
    registerBuiltInPlugins(platform::ClassRegistry::shared());
    registerAppPlugins(platform::ClassRegistry::shared());
    AppDelegate::registerClasses(platform::ClassRegistry::shared());
    auto previousSink = platform::SystemLog::shared().setSink(nullptr);
    auto previousLoop = platform::RunLoop::main();
    for (auto _ : state) {
        auto loop = platform::RunLoop::create(engine == platform::WebEngine::Headless
                ? std::shared_ptr<platform::Clock>(std::make_shared<platform::VirtualClock>())
                : std::make_shared<platform::RealClock>());
        platform::RunLoop::setMain(loop);
        if (platform::WebViewFactory::useEngine(engine).isError()) {
            state.SkipWithError("the WebKit engine needs a display server: run under xvfb-run -a");
            break;
        }
        platform::sim::Automation::startDevice(platform::sim::DeviceProfile::phone());
        auto container = platform::AppContainer::createTemporary().releaseValue();
        if (container->installBundle(TW_DEMO_BUNDLE).isError()) {
            state.SkipWithError("the demo bundle is not built");
            break;
        }
        platform::AppContainer::setCurrent(container);
        (void)platform::Application::sharedApplication().launchWithDelegateClassName("AppDelegate");
        loop->runUntil(firstLoadFinished, platform::seconds(60));
        state.PauseTiming();
        platform::Application::sharedApplication().reset();
        platform::AppContainer::setCurrent(nullptr);
        container.reset();
        state.ResumeTiming();
    }
    platform::RunLoop::setMain(previousLoop);
    platform::SystemLog::shared().setSink(previousSink);
}

#if TW_WEBKIT_BENCHMARKS
void launchDemoToFirstLoadInWebKit(benchmark::State& state) { launchToFirstLoad(state, platform::WebEngine::WebKit); }
BENCHMARK(launchDemoToFirstLoadInWebKit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#else
void launchDemoToFirstLoad(benchmark::State& state) { launchToFirstLoad(state, platform::WebEngine::Headless); }
BENCHMARK(launchDemoToFirstLoad)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void decodeStartPage(benchmark::State& state) {
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(state.range(0)), 0x5a);
    for (auto _ : state)
        benchmark::DoNotOptimize(MainViewController::decryptedPage(stored, "index.html"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(decodeStartPage)->Arg(16)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024);
#endif

} // namespace
