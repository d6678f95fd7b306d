// Whole MPEG audio Layer III frames from interleaved float samples, made by
// LAME through libavcodec. The same settings and samples give the same bytes,
// so sample data and tests can make their streams afresh.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <vector>

namespace zqmp3 {

// Interleaved float samples (-1..1) to whole Layer III frames, back to back.
// Empty when the encoder is missing or refuses the settings.
inline std::vector<uint8_t> Encode(const std::vector<float>& interleaved, int channels, int rate, int kbps) {
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (codec == nullptr) return out;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = rate;
    context->bit_rate = int64_t(kbps) * 1000;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&context->ch_layout, channels);
    if (avcodec_open2(context, codec, nullptr) != 0) {
        avcodec_free_context(&context);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int perFrame = context->frame_size;
    const int total = int(interleaved.size()) / channels;
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (int start = 0; start < total; start += perFrame) {
        frame->nb_samples = perFrame;
        frame->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        frame->sample_rate = rate;
        av_frame_get_buffer(frame, 0);
        for (int c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < perFrame; ++i)
                plane[i] = start + i < total ? interleaved[size_t(start + i) * size_t(channels) + size_t(c)] : 0.0f;
        }
        frame->pts = start;
        if (avcodec_send_frame(context, frame) == 0) drain();
        av_frame_unref(frame);
    }
    avcodec_send_frame(context, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
}

}  // namespace zqmp3
