// Probing media files through FFmpeg's fenced demuxers: a batch of 100 short
// WAV files (written once through libsndfile), as getFormatData and the audio
// player's initialisation each do per file.

#include "platform/core/Format.h"
#include "platform/media/AudioFile.h"
#include "platform/media/MediaProbe.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Writes count identical WAV files named sound_000.wav, sound_001.wav and so on into folder, and
// returns their paths in that order; any failed write aborts the process, so a benchmark never
// times a missing file.
std::vector<std::string> writeSounds(const std::filesystem::path& folder, int count) {
    // One buffer of 8000 samples of a sine wave at amplitude 0.5 is shared by every file.
    std::vector<float> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
    std::vector<std::string> paths;
    for (int index = 0; index < count; ++index) {
        const std::string path = (folder / platform::format("sound_%03d.wav", index)).string();
        if (platform::AudioFile::writeWAV(path, samples, 8000, 1).isError())
            std::abort();
        paths.push_back(path);
    }
    return paths;
}

void probeHundredFiles(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "tw_media_bench";
    std::filesystem::create_directories(folder);
    // The files are written before the timed loop, so writing them is not measured.
    const auto paths = writeSounds(folder, 100);
    for (auto _ : state) {
        // The durations are summed and the total goes to DoNotOptimize, which keeps every probe's
        // result in use.
        double total = 0;
        for (const std::string& path : paths)
            total += platform::MediaProbe::probe(path).value().duration;
        benchmark::DoNotOptimize(total);
    }
    // Each iteration probes all 100 files, so the item rate is files per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
    std::filesystem::remove_all(folder);
}
BENCHMARK(probeHundredFiles)->Unit(benchmark::kMillisecond);

// Works like probeHundredFiles, but in its own folder and with probeAudio in place of probe.
void probeAndDecodeHundredFiles(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "tw_media_bench_decode";
    std::filesystem::create_directories(folder);
    const auto paths = writeSounds(folder, 100);
    for (auto _ : state) {
        double total = 0;
        for (const std::string& path : paths)
            total += platform::MediaProbe::probeAudio(path).value().duration;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
    std::filesystem::remove_all(folder);
}
BENCHMARK(probeAndDecodeHundredFiles)->Unit(benchmark::kMillisecond);

} // namespace
