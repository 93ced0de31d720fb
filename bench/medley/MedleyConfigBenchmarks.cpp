// Parse time of mediation configuration documents, decoding included: a
// current-form document with 1,000 rations and a legacy document with 100
// networks. Log lines are dropped, as the formatting of the warnings still
// costs what it costs in the app.

#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/internal/MedleyConfig.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "json/JSONCoding.h"

#include <benchmark/benchmark.h>

using platform::Array;
using platform::Dictionary;

namespace {

// Fills a new registry with the built-in adapters. The ClassRegistry filled alongside it is local
// and discarded.
std::shared_ptr<MedleyAdNetworkRegistry> builtInAdapters() {
    auto adapters = std::make_shared<MedleyAdNetworkRegistry>();
    platform::ClassRegistry classes;
    registerBuiltInAdapters(*adapters, classes);
    return adapters;
}

Dictionary displaySettings() {
    return {{"background_color_rgb", Dictionary {{"red", 20}, {"green", 40}, {"blue", 60}}},
        {"text_color_rgb", Dictionary {{"red", 255}, {"green", 255}, {"blue", 255}, {"alpha", 0.9}}},
        {"refresh_interval", 45}, {"location_on", 0}, {"transition", 7}};
}

std::string currentDocument(int rations) {
    const std::int32_t types[] = {1, 9, 12, 16, 17};
    Array entries;
    // Rations cycle through the five types, and keys alternate between a string for odd i and a
    // dictionary for even i. For example, i = 3 gives type 16, priority 4, weight 0.3 and key
    // "pub-3".
    for (int i = 0; i < rations; ++i)
        entries.push_back(Dictionary {{"type", types[i % 5]}, {"nid", platform::format("%032x", i)},
            {"nname", platform::format("network %d", i)}, {"priority", i + 1}, {"weight", (i % 100) / 10.0},
            {"key",
                i % 2 ? platform::Value(platform::format("pub-%d", i))
                      : platform::Value(Dictionary {{"pubid", platform::format("pub-%d", i)}, {"site", i}})}});
    return json::JSONString(Dictionary {{"extra", displaySettings()}, {"rations", entries}});
}

// The 17 legacy network names and medley_ networks up to the given count, each
// with a ration, a key and a priority, in the three key elements.
std::string legacyDocument(int networks) {
    std::vector<std::string> names {"admob", "jumptap", "videoegg", "medialets", "liverail", "millennial", "greystripe",
        "quattro", "custom", "medley_10", "mobclix", "medley_12", "medley_13", "google_adsense", "google_doubleclick",
        "generic", "inmobi"};
    // Pads the 17 names with medley_100 upward until the count is reached: 100 networks adds
    // medley_100 through medley_182. A count of 17 or less adds none.
    for (int i = 100; static_cast<int>(names.size()) < networks; ++i)
        names.push_back(platform::format("medley_%d", i));
    // Rations starts with a medley_ration and a medley_key entry; keys and priorities start empty.
    Dictionary rations {{"medley_ration", 40}, {"medley_key", "medley-key"}}, keys, priorities;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Index i gets ration (i % 10) + 0.5 and priority i + 1, so admob gets 0.5 and 1, and
        // jumptap gets 1.5 and 2.
        rations.set(names[i] + "_ration", static_cast<double>(i % 10) + 0.5);
        keys.set(names[i] + "_key", "key-" + names[i]);
        priorities.set(names[i] + "_priority", static_cast<int>(i) + 1);
    }
    return json::JSONString(Array {rations, keys, priorities, displaySettings()});
}

// The registry is built and the log sink swapped out once, outside the timed loop. The previous
// sink is restored afterwards.
void parse(benchmark::State& state, const std::string& document) {
    auto adapters = builtInAdapters();
    auto previousSink = platform::SystemLog::shared().setSink(nullptr);
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    for (auto _ : state) {
        // A fresh config each iteration keeps parsed state from carrying over between runs. A
        // failed parse marks the benchmark as errored.
        MedleyConfig config("0123456789abcdef0123456789abcdef", nullptr);
        config.setAdNetworkRegistry(adapters);
        if (!config.parseConfig_error(bytes, nullptr))
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(config.adNetworkConfigs().data());
    }
    platform::SystemLog::shared().setSink(previousSink);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// The document is generated as the argument, before parse runs, so generation is not timed.
void BM_CurrentFormWith1000Rations(benchmark::State& state) { parse(state, currentDocument(1000)); }
void BM_LegacyFormWith100Networks(benchmark::State& state) { parse(state, legacyDocument(100)); }

} // namespace

BENCHMARK(BM_CurrentFormWith1000Rations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyFormWith100Networks)->Unit(benchmark::kMicrosecond);
