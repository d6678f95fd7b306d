// MPEG audio Layer III made and decoded by a peer (libavcodec: its LAME
// encoder and its own float decoder), for comparing the legacy decoder with
// an independent one on real encoder output.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/soundsample/lame_encode.h"

namespace zqmp3 {

// The length of the frame whose header is at `p`, or 0.
inline int FrameLength(const uint8_t* p, size_t left) {
    if (left < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kKbps[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    const int version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int row = version == 3 ? 0 : version == 2 ? 1 : 2;
    const int rateCode = (p[2] >> 2) & 3, bitrate = p[2] >> 4;
    if (version == 1 || rateCode == 3 || bitrate == 0 || bitrate == 15) return 0;
    const int kbps = kKbps[version == 3 ? 0 : 1][bitrate];
    const int padding = (p[2] >> 1) & 1;
    return (version == 3 ? 144000 : 72000) * kbps / kRates[row][rateCode] + padding;
}

// The peer's decoding of every frame of `stream`: `sink` receives each
// decoded AVFrame (planar floats, full scale 1.0).
template <typename Sink>
void PeerDecodeFrames(const std::vector<uint8_t>& stream, Sink sink) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
    if (codec == nullptr) return;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (avcodec_open2(context, codec, nullptr) != 0) {
        avcodec_free_context(&context);
        return;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            sink(*frame);
            av_frame_unref(frame);
        }
    };
    for (size_t at = 0; at < stream.size();) {
        const int length = FrameLength(stream.data() + at, stream.size() - at);
        if (length <= 0 || at + size_t(length) > stream.size()) break;
        av_new_packet(packet, length);
        std::memcpy(packet->data, stream.data() + at, size_t(length));
        if (avcodec_send_packet(context, packet) == 0) drain();
        av_packet_unref(packet);
        at += size_t(length);
    }
    avcodec_send_packet(context, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

// The peer's decoding, per channel on the 16-bit scale.
inline std::vector<std::vector<float>> PeerDecode(const std::vector<uint8_t>& stream, int channels) {
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    PeerDecodeFrames(stream, [&](const AVFrame& frame) {
        for (int c = 0; c < channels && c < frame.ch_layout.nb_channels; ++c) {
            const auto* plane = reinterpret_cast<const float*>(frame.data[c]);
            for (int i = 0; i < frame.nb_samples; ++i) out[size_t(c)].push_back(plane[i] * 32768.0f);
        }
    });
    return out;
}

// Signal to noise of `test` against `reference` shifted by the lag (minLag
// to maxLag) that fits best, in dB over the overlapping samples.
inline double BestSnr(const std::vector<float>& reference, const std::vector<float>& test, int maxLag,
                      int* bestLag = nullptr, int minLag = 0) {
    double best = -1000.0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double signal = 0, noise = 0;
        for (size_t i = 0; i + size_t(lag) < reference.size() && i < test.size(); ++i) {
            const double r = reference[i + size_t(lag)], d = r - test[i];
            signal += r * r;
            noise += d * d;
        }
        if (signal <= 0) continue;
        const double snr = noise > 0 ? 10.0 * std::log10(signal / noise) : 200.0;
        if (snr > best) {
            best = snr;
            if (bestLag != nullptr) *bestLag = lag;
        }
    }
    return best;
}

}  // namespace zqmp3
