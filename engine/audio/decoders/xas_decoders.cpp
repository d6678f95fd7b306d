// The XAS decoders. Samples are never clamped: the predictor runs on the
// unrounded float samples, in units of full scale.
#include "engine/audio/decoders/xas_decoders.h"

#include <xmmintrin.h>

#include <cstring>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/kernels.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/request.h"
#include "engine/audio/decoders/xas_format.h"

namespace qv::audio::core {
namespace xas {

// Expands XAS blocks into float samples. A run opens with two samples stored in its header words,
// and each later sample is predicted from the two before it plus a scaled 4-bit value. "Xas0"
// holds one run per channel with the channels interleaved; "Xas1" holds four runs per channel,
// decoded together with SSE or one by one through DecodeRun. Both Decode functions take a new
// request once samplesLeft is used up, then deliver one block per call.
void DecodeRun(const uint8_t* h0, const uint8_t* h1, const uint8_t* data, int dataStride, float* out,
               System* system, bool checkShift) {
    int filter = HeaderParameter(h0);
    const int shift = HeaderParameter(h1);
    if (filter >= 4) {
        if (system != nullptr) system->Assert("filt < 4", nullptr, __FILE__, __LINE__);
        // Keeps the table index in range after the report: filter 5 is decoded as filter 1.
        filter &= 3;
    }
    if (checkShift && shift >= 13 && system != nullptr) system->Assert("shift < 13", nullptr, __FILE__, __LINE__);
    // The prediction is computed in double and rounded once per sample. The SSE path works in
    // float throughout, so the two may differ in the last bits.
    const double k0 = kFilterK0[filter];
    const double k1 = kFilterK1[filter];
    const float scale = ShiftScale(shift);
    out[0] = float(HeaderSample(h0)) / 32768.0f;
    out[1] = float(HeaderSample(h1)) / 32768.0f;
    for (int b = 0; b < kDataBytes; ++b) {
        const uint8_t byte = data[b * dataStride];
        const int n = 2 + 2 * b;
        // The high nibble comes first: byte 0xA3 gives 10 for sample n and 3 for n + 1. The second
        // prediction uses the sample just written, so the order cannot change.
        const float hi = float(NibbleTop(byte >> 4)) * scale;
        out[n] = float(k0 * out[n - 1] + k1 * out[n - 2] + hi);
        const float lo = float(NibbleTop(byte & 15)) * scale;
        out[n + 1] = float(k0 * out[n] + k1 * out[n - 1] + lo);
    }
}

namespace {

// Each sample depends on the two before it, so a single run cannot be decoded in parallel. Instead
// the four runs go side by side, lane k filling out[32 * k] onwards.
void DecodeXas1ChannelSse(const uint8_t* block, float* out, System* system) {
    alignas(16) float k0[4], k1[4], sc[4], s0[4], s1[4];
    for (int k = 0; k < 4; ++k) {
        // Each run has four header bytes: the filter word, then the shift word. The 16 header
        // bytes come before all the data.
        const uint8_t* h = block + 4 * k;
        int filter = HeaderParameter(h);
        const int shift = HeaderParameter(h + 2);
        if (filter >= 4) {
            if (system != nullptr) system->Assert("filt < 4", nullptr, __FILE__, __LINE__);
            filter &= 3;
        }
        if (shift >= 13 && system != nullptr) system->Assert("shift < 13", nullptr, __FILE__, __LINE__);
        k0[k] = kFilterK0[filter];
        k1[k] = kFilterK1[filter];
        sc[k] = ShiftScale(shift);
        s0[k] = float(HeaderSample(h)) / 32768.0f;
        s1[k] = float(HeaderSample(h + 2)) / 32768.0f;
        out[32 * k] = s0[k];
        out[32 * k + 1] = s1[k];
    }
    const __m128 vk0 = _mm_load_ps(k0), vk1 = _mm_load_ps(k1), vsc = _mm_load_ps(sc);
    __m128 prev2 = _mm_load_ps(s0), prev1 = _mm_load_ps(s1);
    for (int r = 0; r < kDataBytes; ++r) {
        // Every row holds one byte for each run, so row 0 is bytes 16 to 19 of the block.
        const uint8_t* row = block + 16 + 4 * r;
        alignas(16) float hi[4], lo[4], a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            hi[k] = float(NibbleTop(row[k] >> 4));
            lo[k] = float(NibbleTop(row[k] & 15));
        }
        const __m128 x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vk0, prev1), _mm_mul_ps(vk1, prev2)),
                                    _mm_mul_ps(_mm_load_ps(hi), vsc));
        // Here x is already the latest sample and prev1 the one before it, so this step has to
        // follow the one above.
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vk0, x), _mm_mul_ps(vk1, prev1)),
                                    _mm_mul_ps(_mm_load_ps(lo), vsc));
        _mm_store_ps(a, x);
        _mm_store_ps(b, y);
        for (int k = 0; k < 4; ++k) {
            // For run 2 and row 1 the pair lands in out[68] and out[69].
            out[32 * k + 2 + 2 * r] = a[k];
            out[32 * k + 3 + 2 * r] = b[k];
        }
        prev2 = x;
        prev1 = y;
    }
}

}  // namespace

// Without SSE the runs are decoded one after another; the data stride of 4 picks each run's byte
// out of the shared rows.
void DecodeXas1Channel(const uint8_t* block, float* out, System* system) {
    if (CpuFeatures::HasSse()) {
        DecodeXas1ChannelSse(block, out, system);
        return;
    }
    for (int k = 0; k < 4; ++k)
        DecodeRun(block + 4 * k, block + 4 * k + 2, block + 16 + k, 4, out + 32 * k, system, true);
}

}  // namespace xas

namespace {

int SizeXas0(int, int* alignment) {
    *alignment = 4;
    return CodecSize<XasDecState>();
}
int SizeXas1(int, int* alignment) {
    *alignment = 16;
    return CodecSize<XasDecState>();
}
// Zero samples left makes the first Decode call take a request.
bool Create(Decoder* decoder) {
    *CodecState<XasDecState>(decoder) = XasDecState{nullptr, 0, nullptr};
    return true;
}

}  // namespace

// The framework counts a request's startSample as delivered, so "Xas0"
// applies it as "Xas1" does: whole blocks are passed over and the rest is
// dropped from the first block, keeping the two counts in step.
int XasDec::Decode(Decoder* decoder, SampleBuffer* out, int) {
    auto* s = CodecState<XasDecState>(decoder);
    const int channels = decoder->GetNumChannels();
    int drop = 0;
    if (s->samplesLeft <= 0) {
        Decoder::RequestDesc* r = decoder->TakeNextRequest();
        if (r == nullptr || r->pSrc == nullptr) return 0;
        const int start = r->startSample > 0 ? r->startSample : 0;
        // A start of 70 passes over two blocks, drops 6 samples of the third and makes the first
        // call deliver 26.
        s->cursor = static_cast<const uint8_t*>(r->pSrc) + size_t(start / 32) * xas::kXas0BlockBytesPerChannel * size_t(channels);
        drop = start % 32;
        s->samplesLeft = r->numSamples - start;
        s->end = RequestDataEnd(r);
    }
    System* system = System::GetInstance();
    // A block the request's bytes do not hold plays as silence.
    const bool inside = BytesInside(s->cursor, xas::kXas0BlockBytesPerChannel * size_t(channels), s->end);
    for (int c = 0; c < channels; ++c) {
        float* dst = out->GetChannel(c);
        if (!inside) {
            std::memset(dst, 0, sizeof(float) * 32);
            continue;
        }
        // All first header words come first, then all second ones, then data bytes interleaved by
        // channel. In stereo, channel 1 reads its headers at bytes 2 and 6 and its data from byte
        // 9 in steps of 2.
        xas::DecodeRun(s->cursor + 2 * c, s->cursor + 2 * channels + 2 * c, s->cursor + 4 * channels + c, channels,
                       dst, system, false);
        // The two ranges overlap, so this has to be memmove.
        if (drop > 0) std::memmove(dst, dst + drop, sizeof(float) * size_t(32 - drop));
    }
    s->cursor += xas::kXas0BlockBytesPerChannel * size_t(channels);
    const int delivered = 32 - drop;
    // The last block can take this below zero, which is why the test for a new request is "<= 0".
    s->samplesLeft -= delivered;
    return delivered;
}

int Xas1Dec::Decode(Decoder* decoder, SampleBuffer* out, int) {
    auto* s = CodecState<XasDecState>(decoder);
    System* system = decoder->GetSystem();
    const int channels = decoder->GetNumChannels();
    int drop = 0;
    if (s->samplesLeft <= 0) {
        Decoder::RequestDesc* r = decoder->TakeNextRequest();
        if (r == nullptr) system->Assert("pRequestDesc", nullptr, __FILE__, __LINE__);
        if (r == nullptr) return 0;
        if (r->pSrc == nullptr) system->Assert("pRequestDesc->pSrc", nullptr, __FILE__, __LINE__);
        if (r->pSrc == nullptr) return 0;
        const int start = r->startSample > 0 ? r->startSample : 0;
        // A start of 300 passes over two blocks per channel and drops 44 samples, so the first
        // call delivers 84.
        s->cursor = static_cast<const uint8_t*>(r->pSrc) + size_t(start / 128) * xas::kXas1BlockBytes * size_t(channels);
        drop = start % 128;
        s->samplesLeft = r->numSamples - start;
        s->end = RequestDataEnd(r);
    }
    // Tested once for all channels, before the loop moves the cursor; a partly held group is
    // silent on every channel.
    const bool inside = BytesInside(s->cursor, xas::kXas1BlockBytes * size_t(channels), s->end);
    for (int c = 0; c < channels; ++c) {
        float* dst = out->GetChannel(c);
        if (inside)
            xas::DecodeXas1Channel(s->cursor, dst, system);
        else
            std::memset(dst, 0, sizeof(float) * 128);
        // Each channel has a whole block of its own here, one after another, so the cursor moves
        // inside the loop, for silent blocks too.
        s->cursor += xas::kXas1BlockBytes;
        if (drop > 0) std::memmove(dst, dst + drop, sizeof(float) * size_t(128 - drop));
    }
    const int delivered = 128 - drop;
    s->samplesLeft -= delivered;
    return delivered;
}

DecoderDesc* XasDec::GetDecoderDesc() {
    // No release function is set, because the state owns no memory, only pointers into the
    // request's bytes.
    static DecoderDesc desc = {&SizeXas0, &Create, nullptr, &XasDec::Decode, nullptr, MakeId('X', 'a', 's', '0'), 32};
    return &desc;
}

DecoderDesc* Xas1Dec::GetDecoderDesc() {
    // Uses the same state and Create as "Xas0"; a call delivers up to 128 samples, four runs of
    // 32.
    static DecoderDesc desc = {&SizeXas1, &Create, nullptr, &Xas1Dec::Decode, nullptr, MakeId('X', 'a', 's', '1'), 128};
    return &desc;
}

}  // namespace qv::audio::core
