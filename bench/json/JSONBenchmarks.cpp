// JSON read and write throughput of the codec, against RapidJSON's own DOM on
// the same text: a ~1 MB configuration-like document and a bridge command queue
// (an array of command texts, each itself JSON, so heavy on escapes).

#include "platform/core/Format.h"
#include "json/JSONCoding.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

std::string configDocument() {
    std::mt19937 random(7);
    Array networks;
    std::string text;
    // Each pass adds 256 more entries to the same growing networks array and re-serializes the
    // whole document, so the text returned is the first serialization that reaches 1,000,000
    // bytes. The fixed seed of 7 gives the same text on every run.
    while (text.size() < 1'000'000) {
        for (int i = 0; i < 256; ++i) {
            // One draw n feeds several fields. For example, n = 123456 gives type 123456 % 20 =
            // 16, priority 123456 % 7 + 1 = 4 and weight 3456 / 100.0 = 34.56, so weights stay in
            // 0.00–99.99.
            auto n = random();
            networks.push_back(Dictionary {
                {"nid", platform::format("%08x%08x", n, random())},
                {"type", static_cast<int>(n % 20)},
                {"nname", "house \xC3\xA9t\xC3\xA9 " + std::to_string(n % 1000)},
                {"weight", (n % 10000) / 100.0},
                {"priority", static_cast<int>(n % 7) + 1},
                {"key",
                    Dictionary {{"url", "http://ads.example.com/custom.php?appid=" + std::to_string(n)}, {"w", 320},
                        {"h", 50}, {"alpha", 0.85}, {"enabled", n % 2 == 0}}},
                {"extra", Array {1, 2.5, Value(), "x", Array {}}},
            });
        }
        // The whole accumulated array is wrapped anew each pass, so the final document holds every
        // entry generated so far.
        Value document(
            Dictionary {{"extra", Dictionary {{"cycle_time", 30.0}, {"transition", 8}}}, {"rations", networks}});
        text = json::JSONString(document);
    }
    return text;
}

// Each command is serialized to a string first, and the array of those strings is serialized
// again. The quote, backslash and newline already in each argument are therefore escaped twice in
// the final text.
std::string commandQueue() {
    Array queue;
    for (int i = 0; i < 2000; ++i) {
        Value command(Dictionary {
            {"className", "Debug Console"},
            {"methodName", "log"},
            {"arguments",
                Array {"Debug Console" + std::to_string(i), "line " + std::to_string(i) + " said \"hi\"\\\n"}},
            {"options", Dictionary {{"logLevel", "WARN"}}},
        });
        queue.push_back(json::JSONString(command));
    }
    return json::JSONString(Value(queue));
}

// The function-local statics build both inputs once per process, on the first call. Callers fetch
// the input before their timed loop, so generation is never timed. A which of 0 gives the config
// document, and any other value gives the queue.
const std::string& inputNamed(int which) {
    static const std::string config = configDocument();
    static const std::string queue = commandQueue();
    return which == 0 ? config : queue;
}

void readValue(benchmark::State& state, int which) {
    const std::string& text = inputNamed(which);
    for (auto _ : state)
        benchmark::DoNotOptimize(json::objectFromJSONString(text));
    // Throughput is counted in input bytes: iterations times the text size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A new Document is made each iteration, so its allocation is timed along with the parse. Only the
// error flag is kept alive against optimization.
template <unsigned Flags>
void readRapidJSONWith(benchmark::State& state, int which) {
    const std::string& text = inputNamed(which);
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse<Flags>(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void readRapidJSON(benchmark::State& state, int which) {
    readRapidJSONWith<rapidjson::kParseDefaultFlags>(state, which);
}

// With the checks the codec makes: no recursion, UTF-8 validation, exact doubles.
void readRapidJSONSameChecks(benchmark::State& state, int which) {
    readRapidJSONWith<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag
        | rapidjson::kParseFullPrecisionFlag>(state, which);
}

void writeValue(benchmark::State& state, int which) {
    // The input is parsed once, outside the timed loop, so only serialization is measured.
    const Value value = *json::objectFromJSONString(inputNamed(which));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = json::JSONString(value);
        // Output sizes are summed per iteration because the re-serialized text need not match the
        // input length.
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void writeRapidJSON(benchmark::State& state, int which) {
    const std::string& input = inputNamed(which);
    rapidjson::Document document;
    // The document is parsed with default flags once. Each iteration then writes it into a fresh
    // buffer and copies the result into a std::string, so the copy is timed too.
    document.Parse(input.data(), input.size());
    std::size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        std::string text(buffer.GetString(), buffer.GetSize());
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

} // namespace

// The captured 0 or 1 is passed as which, selecting the config document or the command queue.
BENCHMARK_CAPTURE(readValue, config, 0);
BENCHMARK_CAPTURE(readRapidJSON, config_document, 0);
BENCHMARK_CAPTURE(readRapidJSONSameChecks, config_document, 0);
BENCHMARK_CAPTURE(writeValue, config, 0);
BENCHMARK_CAPTURE(writeRapidJSON, config_document, 0);
BENCHMARK_CAPTURE(readValue, command_queue, 1);
BENCHMARK_CAPTURE(readRapidJSON, command_queue_document, 1);
BENCHMARK_CAPTURE(readRapidJSONSameChecks, command_queue_document, 1);
BENCHMARK_CAPTURE(writeValue, command_queue, 1);
BENCHMARK_CAPTURE(writeRapidJSON, command_queue_document, 1);
