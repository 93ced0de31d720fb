/*
 * Writes a .mov file through FFmpeg: an MPEG-4 encoder with time base 1/10 feeds the muxer. Every
 * frame is filled with the value 128 in all three YUV 4:2:0 planes and stamped with its index, and
 * the encoder is flushed before the trailer. ok carries success through each stage, so later
 * stages are skipped after a failure while the cleanup at the end still runs.
 */
#pragma once
// Short movie files for tests, written by FFmpeg's own encoder and muxer: a
// QuickTime (.mov) file of grey MPEG-4 frames at 10 frames a second. Tests
// that include this link platform_media (which brings FFmpeg).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <string>

namespace tw::test {

// True when the file was written.
inline bool writeMovie(const std::string& path, int width, int height, int frames) {
    AVFormatContext* output = nullptr;
    // Returns before anything else is allocated.
    if (avformat_alloc_output_context2(&output, nullptr, "mov", path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = codec ? avformat_new_stream(output, nullptr) : nullptr;
    AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = stream && encoder && frame && packet;
    if (ok) {
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = AVRational {1, 10};
        encoder->framerate = AVRational {10, 1};
        // Some containers want codec headers once in the stream description rather than in the
        // bitstream.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0
            && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
        stream->time_base = encoder->time_base;
    }
    if (ok)
        ok = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, nullptr) >= 0;
    if (ok) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    auto drain = [&](AVFrame* input) {
        if (avcodec_send_frame(encoder, input) < 0)
            return false;
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            // Each frame lasts one tick, so the file lasts frames ÷ 10 seconds.
            if (packet->duration == 0)
                packet->duration = 1;
            // The muxer may change the stream's time base when writing the header, so timestamps
            // move from 1/10 into it.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(output, packet) < 0)
                return false;
        }
        return true;
    };
    for (int index = 0; ok && index < frames; ++index) {
        ok = av_frame_make_writable(frame) >= 0;
        for (int plane = 0; ok && plane < 3; ++plane) {
            // 4:2:0 chroma planes have half the rows, and each row is filled across its full
            // linesize, padding included.
            const int rows = plane == 0 ? height : height / 2;
            for (int row = 0; row < rows; ++row)
                std::fill_n(frame->data[plane] + row * frame->linesize[plane], frame->linesize[plane], 128);
        }
        frame->pts = index;
        ok = ok && drain(frame);
    }
    // Sending nullptr flushes the packets the encoder still holds before the trailer is written.
    ok = ok && drain(nullptr) && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    // pb is set only once avio_open has succeeded.
    if (output && output->pb)
        avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

} // namespace tw::test
