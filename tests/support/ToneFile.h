#pragma once
// Short sound files for tests, written by the real audio library: a mono
// 16-bit WAV of a 440 Hz tone. Tests that include this link platform_media.

#include "platform/media/AudioFile.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tw::test {

inline platform::ErrorOr<void> writeToneWAV(const std::string& path, double seconds, int sampleRate = 8000) {
    std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * sampleRate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i]
            = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / sampleRate));
    return platform::AudioFile::writeWAV(path, samples, sampleRate, 1);
}

} // namespace tw::test
