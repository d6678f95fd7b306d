// The two PCM16 decoders. A request's startSample moves the big-endian
// decoder's cursor; the little-endian one applies it too, so that its count
// stays in step with the framework, which delivers numSamples - startSample.
#include "engine/audio/decoders/pcm16_decoders.h"

#include <emmintrin.h>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/kernels.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/request.h"

namespace qv::audio::core {
namespace {

// The size does not depend on the channel count, since the state holds one cursor into interleaved
// data.
int SizeFunction(int, int* alignment) {
    *alignment = 16;
    return CodecSize<Pcm16DecState>();
}

// samplesLeft starts at 0, so the first Decode call takes a request.
bool CreateFunction(Decoder* decoder) {
    *CodecState<Pcm16DecState>(decoder) = Pcm16DecState{nullptr, 0, nullptr};
    return true;
}

// Takes the next request when the current one is used up. Returns false
// when none is queued (the framework only asks while one is).
bool BeginRequestIfDone(Decoder* decoder, Pcm16DecState* s, bool reportSeekData) {
    if (s->samplesLeft > 0) return true;
    Decoder::RequestDesc* r = decoder->TakeNextRequest();
    if (r == nullptr) return false;
    const int channels = decoder->GetNumChannels();
    s->cursor = static_cast<const uint8_t*>(r->pSrc);
    s->samplesLeft = r->numSamples;
    s->end = RequestDataEnd(r);
    // The skipped frames leave the count and the cursor together: 100 stereo frames move the
    // cursor by 2 * 100 * 2 = 400 bytes.
    if (r->startSample != 0) {
        s->samplesLeft -= r->startSample;
        s->cursor += size_t(channels) * size_t(r->startSample) * 2;
        if (reportSeekData && r->pSeekData != nullptr)
            decoder->GetSystem()->Assert("pRequestDesc->pSeekData == 0", nullptr, __FILE__, __LINE__);
    }
    return true;
}

// Frames of the n asked for that the request's bytes hold; the rest play as
// silence, so a short request still ends.
int FramesInside(const Pcm16DecState* s, int channels, int n) {
    const size_t frameBytes = size_t(channels) * 2;
    if (BytesInside(s->cursor, frameBytes * size_t(n), s->end)) return n;
    // The cursor may already be past the end, because Decode advances by the frames asked for and
    // not by those present. The zero-byte test catches that before the unsigned subtraction could
    // wrap. With 1022 bytes left in stereo the result is 255 frames, and the two odd bytes are not
    // played.
    return BytesInside(s->cursor, 0, s->end) ? int((uintptr_t(s->end) - uintptr_t(s->cursor)) / frameBytes) : 0;
}

void Silence(float* dst, int from, int n) {
    for (int i = from; i < n; ++i) dst[i] = 0.0f;
}

// The cast to int16_t restores the sign: bytes 80 00 become -32768 and so -1.0.
void BigEndian16ToFloatScalar(float* dst, const uint8_t* src, int stride, int n) {
    for (int i = 0; i < n; ++i, src += stride) dst[i] = float(int16_t(uint16_t(src[0] << 8 | src[1]))) * (1.0f / 32768.0f);
}

// Samples are gathered one by one because the stride spreads them out, and memcpy allows any
// source alignment. The loads give byte-swapped words on a little-endian CPU, which the two shifts
// put right. Unpacking a word with itself and shifting right by 16 then extends its sign to 32
// bits. The scalar form finishes the last 0 to 7 samples.
void BigEndian16ToFloatSse(float* dst, const uint8_t* src, int stride, int n) {
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    int i = 0;
    for (; n - i >= 8; i += 8) {
        alignas(16) uint16_t raw[8];
        for (int k = 0; k < 8; ++k) {
            uint16_t v;
            __builtin_memcpy(&v, src + size_t(i + k) * size_t(stride), 2);
            raw[k] = v;
        }
        __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(raw));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
        _mm_storeu_ps(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
    }
    BigEndian16ToFloatScalar(dst + i, src + size_t(i) * size_t(stride), stride, n - i);
}

}  // namespace

void BigEndian16ToFloat(float* dst, const uint8_t* src, int stride, int n) {
    if (CpuFeatures::HasSse())
        BigEndian16ToFloatSse(dst, src, stride, n);
    else
        BigEndian16ToFloatScalar(dst, src, stride, n);
}

// Returns n even when the request's bytes run out, with silence in place of the absent frames, so
// samplesLeft still reaches zero and the next request gets its turn. The function does not limit n
// to samplesLeft; it relies on the caller asking for no more than that.
int Pcm16BigDec::Decode(Decoder* decoder, SampleBuffer* out, int n) {
    auto* s = CodecState<Pcm16DecState>(decoder);
    if (!BeginRequestIfDone(decoder, s, true)) return 0;
    const int channels = decoder->GetNumChannels();
    const int inside = FramesInside(s, channels, n);
    for (int c = 0; c < channels; ++c) {
        // Channel c starts 2 * c bytes into a frame and repeats every channels * 2 bytes.
        BigEndian16ToFloat(out->GetChannel(c), s->cursor + 2 * c, channels * 2, inside);
        Silence(out->GetChannel(c), inside, n);
    }
    s->cursor += size_t(n) * size_t(channels) * 2;
    s->samplesLeft -= n;
    return n;
}

int Pcm16LittleDec::Decode(Decoder* decoder, SampleBuffer* out, int n) {
    auto* s = CodecState<Pcm16DecState>(decoder);
    if (!BeginRequestIfDone(decoder, s, false)) return 0;
    const int channels = decoder->GetNumChannels();
    const int inside = FramesInside(s, channels, n);
    for (int c = 0; c < channels; ++c) {
        float* dst = out->GetChannel(c);
        const uint8_t* src = s->cursor + 2 * c;
        // The product is formed in double and rounded to float once. With this scale 32767 gives
        // 1.0, and -32768 lands slightly below -1.0.
        for (int i = 0; i < inside; ++i, src += channels * 2)
            dst[i] = float(double(int16_t(uint16_t(src[1] << 8 | src[0]))) * (1.0 / 32767.0));
        Silence(dst, inside, n);
    }
    s->cursor += size_t(n) * size_t(channels) * 2;
    s->samplesLeft -= n;
    return n;
}

// The state only borrows the request's memory, so there is no release function. The size and
// create functions serve both byte orders; the decode function and the id tell them apart.
DecoderDesc* Pcm16BigDec::GetDecoderDesc() {
    static DecoderDesc desc = {&SizeFunction, &CreateFunction, nullptr, &Pcm16BigDec::Decode,
                               nullptr,       MakeId('P', '6', 'B', '0'), 0};
    return &desc;
}

DecoderDesc* Pcm16LittleDec::GetDecoderDesc() {
    static DecoderDesc desc = {&SizeFunction, &CreateFunction, nullptr, &Pcm16LittleDec::Decode,
                               nullptr,       MakeId('P', '6', 'L', '0'), 0};
    return &desc;
}

}  // namespace qv::audio::core
