/*
 * Measures the run loop and the notification center on a virtual clock, so runFor advances app
 * time without waiting. The measured work is a simulated minute of timers, batches of dispatched
 * blocks drained in one pass, and a post reaching half of its observers.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

#include <benchmark/benchmark.h>

namespace {

// A minute of app time with the timers an app typically has running: a 1 s
// status timer, a 0.5 s recorder timer and a one-shot every 4.9 s.
void BM_VirtualMinute(benchmark::State& state) {
    for (auto _ : state) {
        // A new loop each iteration starts the timers from zero. A minute gives roughly 60 + 120 +
        // 12 firings.
        auto loop = platform::RunLoop::create(std::make_shared<platform::VirtualClock>());
        int fired = 0;
        loop->startRepeating(platform::seconds(1), [&] { ++fired; });
        loop->startRepeating(platform::seconds(0.5), [&] { ++fired; });
        // The one-shot re-arms itself through request, captured by reference.
        std::function<void()> request = [&] {
            ++fired;
            loop->startOneShot(platform::seconds(4.9), request);
        };
        loop->startOneShot(platform::seconds(4.9), request);
        loop->runFor(platform::seconds(60));
        benchmark::DoNotOptimize(fired);
    }
}
BENCHMARK(BM_VirtualMinute)->Unit(benchmark::kMicrosecond);

void BM_DispatchAndRun(benchmark::State& state) {
    auto loop = platform::RunLoop::create(std::make_shared<platform::VirtualClock>());
    int ran = 0;
    for (auto _ : state) {
        // A thousand blocks are queued, then drained by one zero-timeout runOnce, so items count
        // per block.
        for (int i = 0; i < 1000; ++i)
            loop->dispatch([&] { ++ran; });
        loop->runOnce(platform::Duration::zero());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_DispatchAndRun);

void BM_PostToObservers(benchmark::State& state) {
    platform::NotificationCenter center;
    std::vector<std::shared_ptr<int>> observers;
    int delivered = 0;
    // Even indices observe "Even" and odd ones "Odd", so each post reaches half of them: 5 for an
    // argument of 10. The vector keeps every observer alive.
    for (int i = 0; i < state.range(0); ++i) {
        observers.push_back(std::make_shared<int>(i));
        center.addObserver(
            observers.back(), i % 2 ? "Odd" : "Even", [&](const platform::Notification&) { ++delivered; });
    }
    for (auto _ : state)
        center.post("Even");
    benchmark::DoNotOptimize(delivered);
}
BENCHMARK(BM_PostToObservers)->Arg(10)->Arg(100);

} // namespace
