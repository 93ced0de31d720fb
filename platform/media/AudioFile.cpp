/*
 * Wraps libsndfile for reading and writing audio. open checks the path, lets libsndfile decode the
 * file and keeps the SNDFILE in a Handle owned by the AudioFile, so the file closes when the
 * object is destroyed. readFrames pulls interleaved floats from the handle's current position, so
 * each call continues where the previous one stopped. writeWAV works apart from any open file.
 * Decoder failures become NotAudio errors that carry libsndfile's message as an underlying error.
 */
#include "platform/media/AudioFile.h"

#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr std::string_view decoderDomain = "libsndfile";

// The reason becomes an underlying error in the libsndfile domain with code 0, while the outer
// error names the path.
Error notAudio(const std::string& path, std::string_view reason) {
    auto underlying
        = std::make_shared<const Error>(Error::withDescription(std::string(decoderDomain), 0, std::string(reason)));
    return Error::withDescription(std::string(AudioFile::ErrorDomain), AudioFile::NotAudio,
        format("The file \"%@\" could not be read as audio.", path), std::move(underlying));
}

} // namespace

// Closes the file in its destructor, so every early return in open after sf_open, and every
// destroyed AudioFile, releases it.
struct AudioFile::Handle {
    SNDFILE* file = nullptr;
    ~Handle() {
        if (file)
            sf_close(file);
    }
};

AudioFile::AudioFile(std::string path, std::unique_ptr<Handle> handle, std::int64_t frames, int rate, int channels) :
    path_(std::move(path)),
    handle_(std::move(handle)),
    frameCount_(frames),
    sampleRate_(rate),
    channelCount_(channels) {}

AudioFile::~AudioFile() = default;

ErrorOr<std::unique_ptr<AudioFile>> AudioFile::open(const std::string& path) {
    bool isDirectory = false;
    // Checked before decoding so that a missing path gives FileNotFound rather than the decoder's
    // message.
    if (!FileManager::defaultManager().fileExistsAtPath(path, &isDirectory))
        return Error::withDescription(std::string(ErrorDomain), FileNotFound, format("No file at \"%@\".", path));
    if (isDirectory)
        return notAudio(path, "a folder");

    SF_INFO info {};
    auto handle = std::make_unique<Handle>();
    handle->file = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle->file)
        return notAudio(path, sf_strerror(nullptr));
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0)
        return notAudio(path, "no sample rate or channels");
    return std::unique_ptr<AudioFile>(
        new AudioFile(path, std::move(handle), static_cast<std::int64_t>(info.frames), info.samplerate, info.channels));
}

double AudioFile::duration() const { return sampleRate_ > 0 ? static_cast<double>(frameCount_) / sampleRate_ : 0; }

ErrorOr<std::vector<float>> AudioFile::readFrames(std::int64_t maxFrames) {
    std::vector<float> samples;
    if (maxFrames <= 0)
        return samples;
    constexpr sf_count_t chunkFrames = 4096;
    // One chunk holds chunkFrames frames of interleaved samples, for example 8192 floats for
    // stereo.
    std::vector<float> chunk(static_cast<std::size_t>(chunkFrames) * channelCount_);
    std::int64_t remaining = maxFrames;
    while (remaining > 0) {
        // For maxFrames 10000 the reads ask for 4096, then 4096, then 1808 frames.
        sf_count_t wanted = std::min<sf_count_t>(chunkFrames, remaining);
        sf_count_t read = sf_readf_float(handle_->file, chunk.data(), wanted);
        if (int status = sf_error(handle_->file); status != SF_ERR_NO_ERROR)
            return notAudio(path_, sf_error_number(status));
        // Reading zero frames means the end of the file, so the samples gathered so far are
        // returned.
        if (read <= 0)
            break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + read * channelCount_);
        remaining -= read;
    }
    return samples;
}

ErrorOr<void> AudioFile::writeWAV(
    const std::string& path, std::span<const float> samples, int sampleRate, int channelCount) {
    // The samples must form whole frames: 5 samples with 2 channels are rejected.
    if (sampleRate <= 0 || channelCount <= 0 || samples.size() % static_cast<std::size_t>(channelCount) != 0)
        return Error::withDescription(std::string(ErrorDomain), NotAudio, "Samples do not fill whole frames.");
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return Error::withDescription(std::string(ErrorDomain), NotAudio,
            format("Cannot write \"%@\": %@", path, std::string(sf_strerror(nullptr))));
    // Values outside -1...1 are clipped rather than wrapped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_count_t frames = static_cast<sf_count_t>(samples.size() / channelCount);
    sf_count_t written = sf_writef_float(file, samples.data(), frames);
    // The first problem is the one reported: a short write wins even if closing also fails, and
    // the file is closed either way.
    std::string problem = written == frames ? std::string() : std::string(sf_strerror(file));
    if (sf_close(file) != 0 && problem.empty())
        problem = "closing failed";
    if (!problem.empty())
        return Error::withDescription(
            std::string(ErrorDomain), NotAudio, format("Cannot write \"%@\": %@", path, problem));
    return {};
}

} // namespace platform
