// platform::format calls per second for the texts the system writes most.

#include "platform/core/Format.h"

#include <benchmark/benchmark.h>

namespace {

void logLine(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::format("[%@] %@", "WARN", "hello from the page"));
    state.SetItemsProcessed(state.iterations());
}

void hexByte(benchmark::State& state) {
    int byte = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::format("%02X", byte++ & 0xFF));
    state.SetItemsProcessed(state.iterations());
}

void fixedPoint(benchmark::State& state) {
    // The number grows by 0.001 per call; the first call formats 3.14159 as "3.142".
    double number = 3.14159;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::format("%.3f", number));
        number += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}

void callbackScript(benchmark::State& state) {
    const std::string callbackId = "Debug Console1234";
    const std::string result = R"({"status":1,"message":{"x":0.25,"y":-9.81,"z":0.0},"keepCallback":false})";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::format("trellis.callbackSuccess('%@',%@);", callbackId, result));
    state.SetItemsProcessed(state.iterations());
}

void valueDescription(benchmark::State& state) {
    const platform::Value value(platform::Dictionary {{"status", 1}, {"message", "OK"}});
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::format("%@", value));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(logLine);
BENCHMARK(hexByte);
BENCHMARK(fixedPoint);
BENCHMARK(callbackScript);
BENCHMARK(valueDescription);
