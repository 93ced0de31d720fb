// The rotation view's own work per banner, on a virtual clock with its
// configuration already loaded (from the stored copy, set up once):
//   - a full request cycle: the fresh request, the list by priority, the
//     weighted choice, the adapter made from the registry and asked, the banner
//     answered at once, shown (replacing the last one) and the delegate told;
//   - a rollover: the first network fails at once, the online check answers on
//     the next turn, the next network by priority fails too, and the delegate
//     hears that none is left.
// Metric pings are left out (the adapters ping for themselves), since each is
// an HTTP request of its own. items_per_second is cycles per second of CPU.

#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "medley/internal/MedleyConfigStore.h"
#include "medley/internal/MedleyView.h"
#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

template <int Type, bool Answers>
class InstantAdapter final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "InstantAdapter";
    static std::int32_t networkType() { return Type; }
    void getAd() override {
        auto view = medleyView();
        if (!view)
            return;
        if (Answers) {
            auto banner = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 50));
            setAdNetworkView(banner);
            view->adapter_didReceiveAdView(*this, banner);
        } else {
            view->adapter_didFailAd(*this, std::nullopt);
        }
    }
    void stopBeingDelegate() override {}
    bool shouldSendExMetric() override { return false; }
};

class CountingDelegate final : public MedleyDelegate {
public:
    std::string medleyApplicationKey() override { return "0123456789abcdef0123456789abcdef"; }
    std::optional<platform::URL> medleyConfigURL() override { return configURL; }
    void medleyDidReceiveAd(MedleyView&) override { ++received; }
    void medleyDidFailToReceiveAd_usingBackup(MedleyView&, bool usingBackup) override {
        ++(usingBackup ? rollovers : failed);
    }
    std::optional<platform::URL> configURL;
    std::int64_t received = 0;
    std::int64_t failed = 0;
    std::int64_t rollovers = 0;
};

// A virtual main loop, a temporary container whose stored configuration is
// document, and a view that has loaded it. The configuration address is a
// port where nothing listens, so its download fails at once.
class Bench {
public:
    explicit Bench(const std::string& document) {
        platform::SystemLog::shared().setSink(nullptr);
        platform::RunLoop::setMain(loop);
        container = platform::AppContainer::createTemporary().releaseValue();
        platform::AppContainer::setCurrent(container);
        auto stored = platform::FileManager::defaultManager().writeFileAtomically(
            container->documentsDirectory() + "/system.dat",
            std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
        if (stored.isError())
            std::abort();
        auto& registry = *MedleyAdNetworkRegistry::sharedRegistry();
        registry.registerClass<InstantAdapter<2, true>>();
        registry.registerClass<InstantAdapter<3, false>>();
        registry.registerClass<InstantAdapter<4, false>>();
        MedleyConfigStore::resetStore();
        delegate->configURL = platform::URL::URLWithString("http://127.0.0.1:9/getInfo.php");
        view = MedleyView::requestMedleyViewWithDelegate(delegate);
        if (!loop->runUntil([&] { return view->config() && view->config()->hasConfig(); }, std::chrono::hours(1)))
            std::abort();
        settle();
    }
    ~Bench() {
        view = nullptr;
        MedleyConfigStore::resetStore();
        platform::AppContainer::setCurrent(nullptr);
    }

    // Runs what is due, then lets the next request come after the minimum.
    void settle() {
        for (int turn = 0; turn < 4; ++turn)
            loop->runFor(platform::Duration::zero());
        clock->advance(std::chrono::seconds(5));
    }

    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::create(clock);
    std::shared_ptr<platform::AppContainer> container;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<MedleyView> view;
};

std::string document(const std::string& rations) {
    return R"({"extra":{"refresh_interval":30000,"transition":0},"rations":[)" + rations + "]}";
}

void BM_RequestCycleWithInstantBanner(benchmark::State& state) {
    Bench bench(document(R"({"type":2,"nid":"a","nname":"instant","priority":1,"weight":100},
        {"type":3,"nid":"b","nname":"failing","priority":2,"weight":0})"));
    auto before = bench.delegate->received;
    for (auto _ : state) {
        bench.view->requestFreshAd();
        bench.settle();
    }
    if (bench.delegate->received - before != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every cycle delivered a banner");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestCycleWithInstantBanner);

void BM_RolloverToExhaustion(benchmark::State& state) {
    Bench bench(document(R"({"type":3,"nid":"b","nname":"failing","priority":1,"weight":50},
        {"type":4,"nid":"c","nname":"failing too","priority":2,"weight":50})"));
    auto failedBefore = bench.delegate->failed;
    auto rolloversBefore = bench.delegate->rollovers;
    for (auto _ : state) {
        bench.view->requestFreshAd();
        bench.settle();
    }
    auto cycles = static_cast<std::int64_t>(state.iterations());
    if (bench.delegate->failed - failedBefore != cycles || bench.delegate->rollovers - rolloversBefore != cycles
        || bench.view->lastError()->code() != 120)
        state.SkipWithError("not every cycle rolled over to the end");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RolloverToExhaustion);

} // namespace
