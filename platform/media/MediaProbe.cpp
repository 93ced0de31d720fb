/*
 * Probes media files through FFmpeg inside a fence. openFenced checks the path, opens it with only
 * the file protocol and the allowed demuxers, and reads the stream info. describe turns the opened
 * context into a MediaInfo. probeAudio then also runs decodesAudio on the same context, which must
 * turn a bounded number of packets into at least one audio frame. Every failure after the path
 * check becomes a NotAudio error whose underlying error carries FFmpeg's reason.
 */
#include "platform/media/MediaProbe.h"

#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/media/AudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <memory>
#include <mutex>

namespace platform {

namespace {

// Packets of every stream count toward this bound, so a file that interleaves much video before
// its audio can fail the decode check.
constexpr int packetsTriedForAudio = 64;

// Wraps reason as an "FFmpeg" error with code 0 beneath a NotAudio error that names the path.
Error failure(const std::string& path, std::string reason) {
    auto underlying = std::make_shared<const Error>(Error::withDescription("FFmpeg", 0, std::move(reason)));
    return Error::withDescription(std::string(AudioFile::ErrorDomain), AudioFile::NotAudio,
        format("The file \"%@\" could not be read as media.", path), std::move(underlying));
}

std::string ffmpegMessage(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return text;
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

ErrorOr<FormatContext> openFenced(const std::string& path) {
    static std::once_flag quiet;
    // FFmpeg's log level is process-wide; setting it once under call_once keeps concurrent probes
    // from racing on it.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    bool isDirectory = false;
    if (!FileManager::defaultManager().fileExistsAtPath(path, &isDirectory))
        return Error::withDescription(
            std::string(AudioFile::ErrorDomain), AudioFile::FileNotFound, format("No file at \"%@\".", path));
    // A folder exists at the path but is reported as NotAudio, not FileNotFound.
    if (isDirectory)
        return failure(path, "a folder");

    AVDictionary* options = nullptr;
    // The whitelists travel in the options dictionary, so they apply only to this open and to
    // anything it opens in turn.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", std::string(MediaProbe::allowedDemuxers).c_str(), 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        av_dict_free(&options);
        return failure(path, "out of memory");
    }
    // The "file:" prefix keeps a path such as "http:x" or "concat:a|b" a plain file name.
    const std::string target = "file:" + path;
    const int status = avformat_open_input(&raw, target.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0)
        return failure(path, ffmpegMessage(status));
    // raw is wrapped only after a successful open, because avformat_open_input frees the context
    // itself when it fails.
    FormatContext context(raw);
    if (const int found = avformat_find_stream_info(context.get(), nullptr); found < 0)
        return failure(path, ffmpegMessage(found));
    return context;
}

MediaInfo describe(const AVFormatContext& context) {
    MediaInfo info;
    info.container = context.iformat && context.iformat->name ? context.iformat->name : "";
    // Container durations are in AV_TIME_BASE units (microseconds); for example 2500000 gives 2.5
    // s.
    if (context.duration > 0)
        info.duration = static_cast<double>(context.duration) / AV_TIME_BASE;
    info.bitRate = context.bit_rate > 0 ? context.bit_rate : 0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVCodecParameters& parameters = *context.streams[i]->codecpar;
        const char* codec = avcodec_get_name(parameters.codec_id);
        // Only the first audio stream is described; later ones are ignored.
        if (parameters.codec_type == AVMEDIA_TYPE_AUDIO && !info.audio) {
            info.audio = MediaInfo::Audio {codec ? codec : "", parameters.sample_rate, parameters.ch_layout.nb_channels,
                parameters.bit_rate > 0 ? parameters.bit_rate : 0};
            // The fallback uses the stream's own time base: 88200 ticks at 1/44100 give 2 s.
            if (info.duration == 0 && context.streams[i]->duration > 0)
                info.duration
                    = static_cast<double>(context.streams[i]->duration) * av_q2d(context.streams[i]->time_base);
        } else if (parameters.codec_type == AVMEDIA_TYPE_VIDEO && !info.video
            && !(context.streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            info.video = MediaInfo::Video {codec ? codec : "", parameters.width, parameters.height};
        }
    }
    return info;
}

// Whether the audio stream's decoder turns one of the first packets into samples.
ErrorOr<void> decodesAudio(AVFormatContext& context, const std::string& path) {
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(&context, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return failure(path, "no audio stream with a decoder");
    std::unique_ptr<AVCodecContext, CodecContextFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), context.streams[stream]->codecpar) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return failure(path, "the audio decoder cannot be opened");
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return failure(path, "out of memory");
    // One frame is asked for after each packet sent; a decoder that needs several packets before
    // its first frame simply gets the next one.
    for (int tried = 0; tried < packetsTriedForAudio && av_read_frame(&context, packet.get()) >= 0; ++tried) {
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
        // The packet is unreferenced whether or not it was sent, so no packet data outlives its
        // turn.
        av_packet_unref(packet.get());
        if (!ours || sent < 0)
            continue;
        if (avcodec_receive_frame(codec.get(), frame.get()) >= 0 && frame->nb_samples > 0)
            return {};
    }
    // A null packet drains the decoder, so a frame it held back is still counted when the packet
    // budget or the file ran out.
    avcodec_send_packet(codec.get(), nullptr);
    if (avcodec_receive_frame(codec.get(), frame.get()) >= 0 && frame->nb_samples > 0)
        return {};
    return failure(path, "no audio frame decodes");
}

} // namespace

ErrorOr<MediaInfo> MediaProbe::probe(const std::string& path) {
    auto context = openFenced(path);
    if (context.isError())
        return context.releaseError();
    return describe(*context.value());
}

ErrorOr<MediaInfo> MediaProbe::probeAudio(const std::string& path) {
    auto context = openFenced(path);
    if (context.isError())
        return context.releaseError();
    MediaInfo info = describe(*context.value());
    if (!info.audio)
        return failure(path, "no audio stream");
    // Decoding reads packets from the same context that describe used, after stream info has been
    // found.
    if (auto decoded = decodesAudio(*context.value(), path); decoded.isError())
        return decoded.releaseError();
    return info;
}

} // namespace platform
