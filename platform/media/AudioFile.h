#pragma once
// platform::AudioFile — an audio file opened for decoding: its format,
// length and samples. Decoding goes through libsndfile (WAV, AIFF, CAF, AU,
// FLAC, Ogg Vorbis, ... whatever the installed library reads); what it cannot
// read as audio is an error, so a file is only ever taken for a sound after
// a real decoder accepted it. Writing is limited to what tests and tools
// need: 16-bit PCM WAV.
//
// Errors are in the OS-status domain: FileNotFound (-43) when nothing is at
// the path, NotAudio (-1500, the system-sound "unspecified" status) when the
// decoder refuses the file, with the decoder's message as the underlying
// error (domain "libsndfile"). One thread at a time per file; separate files
// are independent.

#include "platform/core/ErrorOr.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AudioFile {
public:
    static constexpr std::string_view ErrorDomain = "NSOSStatusErrorDomain";
    enum ErrorCode : std::int64_t { FileNotFound = -43, NotAudio = -1500 };

    static ErrorOr<std::unique_ptr<AudioFile>> open(const std::string& path);
    // Writes interleaved samples (-1...1, clipped) as a 16-bit PCM WAV file.
    static ErrorOr<void> writeWAV(
        const std::string& path, std::span<const float> samples, int sampleRate, int channelCount);

    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t frameCount() const { return frameCount_; }
    int sampleRate() const { return sampleRate_; }
    int channelCount() const { return channelCount_; }
    // Seconds: frames over the sample rate.
    double duration() const;

    // Decodes up to maxFrames frames from the current position as
    // interleaved samples (-1...1). Fewer come back at the end of the file;
    // a decoding failure part-way is an error.
    ErrorOr<std::vector<float>> readFrames(std::int64_t maxFrames);

private:
    struct Handle;
    AudioFile(std::string path, std::unique_ptr<Handle> handle, std::int64_t frames, int rate, int channels);

    std::string path_;
    std::unique_ptr<Handle> handle_;
    std::int64_t frameCount_;
    int sampleRate_;
    int channelCount_;
};

} // namespace platform
