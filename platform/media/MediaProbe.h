#pragma once
// platform::MediaProbe — reads what a media file holds (container, duration,
// bit rate, the first audio and video stream) through FFmpeg's libraries,
// and tells whether the file really decodes as audio.
//
// The files come from pages and downloads, so probing is fenced in: only
// FFmpeg's "file" protocol may be opened (a crafted playlist or reference
// file cannot fetch a URL or open another file), and only the demuxers in
// allowedDemuxers may read the file. Probing reads headers and a bounded
// number of packets; it never decodes a whole file. Images are not probed
// here (Image reads their size from the header).
//
// Errors are in AudioFile's OS-status domain: FileNotFound (-43) when
// nothing is at the path, NotAudio (-1500) when no allowed demuxer takes the
// file or (for probeAudio) no audio stream decodes; FFmpeg's message is the
// underlying error (domain "FFmpeg"). Any thread; calls are independent.

#include "platform/core/ErrorOr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct MediaInfo {
    // The demuxer that read the file ("wav", "mp3", "mov,mp4,m4a,3gp,3g2,mj2", ...).
    std::string container;
    // Seconds; 0 when the container does not tell.
    double duration = 0;
    // Bits per second of the whole file; 0 when unknown.
    std::int64_t bitRate = 0;
    struct Audio {
        std::string codec;
        int sampleRate = 0;
        int channelCount = 0;
        std::int64_t bitRate = 0;
    };
    struct Video {
        std::string codec;
        int width = 0;
        int height = 0;
    };
    std::optional<Audio> audio;
    std::optional<Video> video;
};

class MediaProbe {
public:
    // The demuxers a probe may use, as FFmpeg's comma-separated list.
    static constexpr std::string_view allowedDemuxers
        = "wav,w64,aiff,au,caf,mp3,aac,ac3,flac,ogg,amr,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi";

    static ErrorOr<MediaInfo> probe(const std::string& path);
    // probe, and in addition the first audio stream must decode at least one
    // frame; the answer always has an audio stream.
    static ErrorOr<MediaInfo> probeAudio(const std::string& path);
};

} // namespace platform
