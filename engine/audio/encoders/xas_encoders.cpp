// The XAS encoders. For every run the filter with the smallest peak
// residual is chosen, the shift follows from that peak, and the 30 coded
// samples are quantised in a closed loop so that the decoder's
// reconstruction follows the input.
#include "engine/audio/encoders/xas_encoders.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/xas_format.h"
#include "engine/audio/encoders/encoder_checks.h"

namespace qv::audio::core {
namespace xas {
namespace {

// The negated filter pairs: residual = x + nk0 * previous + nk1 * before.
constexpr float kNegK0[4] = {-0.0f, -0.9375f, -1.796875f, -1.53125f};
constexpr float kNegK1[4] = {-0.0f, 0.0f, 0.8125f, 0.859375f};

int32_t Trunc(float v) {
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// Rounds to a multiple of 16, which leaves the low nibble free for a parameter: 100 becomes 108,
// then 96. Full scale, 32767, would round up to 32768 and overflow 16 bits, hence the cap.
int32_t HeaderSampleFor(float x) {
    int32_t h = Trunc(x + 8.0f) & ~int32_t(15);
    return h > 0x7FF0 ? 0x7FF0 : h;
}

}  // namespace

int ShiftForPeak(float peak) {
    int32_t c = Trunc(peak);
    if (c > 32767) c = 32767;
    if (c < -32768) c = -32768;
    // Peaks from 30720 on would carry past the tested bit and pick a fine
    // shift that clips every residual; they take the coarsest step instead.
    if (c >= 30720) return 0;
    int32_t mask = 0x4000;
    int s = 0;
    // Walks down to the highest bit the peak reaches once an eighth of that bit is added, so a
    // peak just below a bit takes the coarser shift. 111 gives shift 8 with steps of 16, 112 gives
    // shift 7 with steps of 32. At the limit of 12 a step is 1.
    while (s < 12 && (((mask >> 3) + c) & mask) == 0) {
        ++s;
        mask >>= 1;
    }
    return s;
}

// The filters are tried on the input before any quantisation; the second loop then predicts again
// with the rounding errors included. A `stride` equal to the channel count picks one channel from
// interleaved frames.
void EncodeRun(const float* src, int stride, Prediction prediction, EncodedRun* out) {
    float x[kRunSamples];
    for (int i = 0; i < kRunSamples; ++i) x[i] = src[i * stride] * 32767.0f;
    const int32_t h0 = HeaderSampleFor(x[0]);
    const int32_t h1 = HeaderSampleFor(x[1]);

    float residual[4][30];
    int best = 0;
    float bestPeak = 1e9f;
    for (int f = 0; f < 4; ++f) {
        // The history starts from the rounded header samples and not from x[0] and x[1], because a
        // decoder has just those to predict from.
        float p1 = float(h1), p2 = float(h0), peak = 0.0f;
        for (int n = 0; n < 30; ++n) {
            const float r = x[n + 2] + kNegK0[f] * p1 + kNegK1[f] * p2;
            residual[f][n] = r;
            if (std::fabs(r) > peak) peak = std::fabs(r);
            p2 = p1;
            p1 = float(Trunc(x[n + 2]));
        }
        if (peak < bestPeak) {
            bestPeak = peak;
            best = f;
        }
        // Unfiltered samples below 7 already get shift 12, the finest, and a peak of 7 gets 11, so
        // the other filters are not tried. Their residual rows stay unset and unread, as best is 0
        // here.
        if (f == 0 && peak <= 7.0f) break;
    }
    const int shift = ShiftForPeak(bestPeak);

    // The header samples are multiples of 16, so the parameter fits in the low nibble: 96 with
    // filter 2 gives 0x0062, stored low byte first.
    const uint16_t w0 = uint16_t(uint32_t(h0) | uint32_t(best));
    const uint16_t w1 = uint16_t(uint32_t(h1) | uint32_t(shift));
    out->bytes[0] = uint8_t(w0);
    out->bytes[1] = uint8_t(w0 >> 8);
    out->bytes[2] = uint8_t(w1);
    out->bytes[3] = uint8_t(w1 >> 8);

    const float nk0 = kNegK0[best], nk1 = kNegK1[best];
    const float gain = float(1 << shift);
    float e1 = 0.0f, e2 = 0.0f;                   // error feedback
    float y1 = float(h1), y2 = float(h0);         // reconstructed history
    for (int n = 0; n < 30; ++n) {
        // Both forms aim at the input minus what the decoder will predict. The first corrects the
        // stored residual by the filtered errors of the last two samples; the second predicts
        // afresh from the rebuilt samples.
        const float t = prediction == Prediction::kErrorFeedback ? nk0 * e1 + residual[best][n] + nk1 * e2
                                                                 : nk0 * y1 + x[n + 2] + nk1 * y2;
        const int32_t v = Trunc(gain * t);
        // Rounds to the nearest multiple of 4096, one nibble step; the sum is 64-bit because v can
        // be INT32_MAX. With shift 8, t = 100 gives v = 25600, q = 24576 and nibble 6, which
        // counts as 96 in d.
        int64_t q = (int64_t(v) + 0x800) & ~int64_t(0xFFF);
        // The largest step a nibble carries is 7 << 12: the loop must add
        // what the decoder will add, or its history drifts from the
        // decoder's after every overflow.
        if (q > 0x7000) q = 0x7000;
        if (q < -32768) q = -32768;
        const int nibble = int(q >> 12) & 15;
        // An even n assigns the whole byte and so clears it for the |= of the odd n; out->bytes is
        // not zeroed beforehand.
        if (n % 2 == 0)
            out->bytes[4 + n / 2] = uint8_t(nibble << 4);
        else
            out->bytes[4 + n / 2] |= uint8_t(nibble);
        const float d = float(int32_t(q) >> shift);
        if (prediction == Prediction::kErrorFeedback) {
            const float e = d - t;
            e2 = e1;
            e1 = e;
        } else {
            const float y = d - (nk0 * y1 + nk1 * y2);
            y2 = y1;
            y1 = y;
        }
    }
}

}  // namespace xas

namespace {

template <typename T>
Encoder* CreateXas(int numChannels, int sampleRate, System* system, const char* tag) {
    // The sample store has room for T::kMaxChannels channels only.
    if (numChannels < 1 || numChannels > T::kMaxChannels) {
        system->Assert("numChannels <= kMaxChannels", nullptr, __FILE__, __LINE__);
        return nullptr;
    }
    void* memory = system->Alloc(int(sizeof(T)), tag, 16);
    if (memory == nullptr) return nullptr;
    T* encoder = new (memory) T();
    // 19 bytes for 32 samples and 76 for 128 both come to 0.59375 bytes per sample.
    encoder->bytesPerSecond = float(numChannels) * float(sampleRate) * 0.59375f;
    encoder->quality = 0.0f;
    encoder->targetValue = 4000;
    return encoder;
}

// The block buffering both encoders share; L frames per block of B bytes.
template <typename T>
int EncodeBuffered(T* self, const float* pSrc, uint8_t* dst, int samples, int* bytesEncoded, int L, int B,
                   int32_t& buffered, float* store) {
    const int channels = self->numChannels;
    int result = 0;
    *bytesEncoded = 0;
    // A partial block is completed first to keep the frames in order. With L = 32, 20 frames held
    // and 50 new, 12 fill the store, 32 are coded straight from pSrc and 6 are kept; the result is
    // 64.
    if (buffered > 0) {
        const int take = L - buffered < samples ? L - buffered : samples;
        std::memcpy(store + size_t(buffered) * size_t(channels), pSrc, sizeof(float) * size_t(take) * size_t(channels));
        buffered += take;
        pSrc += size_t(take) * size_t(channels);
        samples -= take;
        if (buffered == L) {
            self->EncodeBlock(store, dst);
            *bytesEncoded += B;
            dst += B;
            buffered = 0;
            result = L;
        }
    }
    while (samples >= L) {
        self->EncodeBlock(pSrc, dst);
        *bytesEncoded += B;
        result += L;
        pSrc += size_t(L) * size_t(channels);
        dst += B;
        samples -= L;
    }
    // Samples left here mean the store is empty, since a block still partial after the top-up has
    // used them all up. Writing from its start loses nothing.
    if (samples > 0) {
        std::memcpy(store, pSrc, sizeof(float) * size_t(samples) * size_t(channels));
        buffered = samples;
    }
    return result;
}

// Pads the store but codes nothing; the caller must do that next. The result counts the real
// frames without the padding, and clearing `buffered` makes a second flush return 0.
int FlushBuffered(int channels, int L, int B, int32_t& buffered, float* store, int* bytesEncoded) {
    if (buffered <= 0 || buffered >= L) {
        *bytesEncoded = 0;
        return 0;
    }
    const float* last = store + size_t(buffered - 1) * size_t(channels);
    for (int f = buffered; f < L; ++f) std::memcpy(store + size_t(f) * size_t(channels), last, sizeof(float) * size_t(channels));
    *bytesEncoded = B;
    const int frames = buffered;
    buffered = 0;
    return frames;
}

}  // namespace

// Groups bytes by their position in the run: all first header words, all second words, then the
// data. In stereo, channel 1 has its words at 2 and 6 and its data at 9, 11 and on to 37.
void XasEnc::EncodeBlock(const float* frames, uint8_t* dst) const {
    const int C = numChannels;
    for (int c = 0; c < C; ++c) {
        xas::EncodedRun run;
        xas::EncodeRun(frames + c, C, xas::Prediction::kErrorFeedback, &run);
        dst[2 * c] = run.bytes[0];
        dst[2 * c + 1] = run.bytes[1];
        dst[2 * C + 2 * c] = run.bytes[2];
        dst[2 * C + 2 * c + 1] = run.bytes[3];
        for (int r = 0; r < xas::kDataBytes; ++r) dst[4 * C + c + r * C] = run.bytes[4 + r];
    }
}

// Each channel fills its own 76 bytes before the next begins. Run k has its header words at 4k and
// then every fourth byte from 16 + k, so the last run ends at byte 75.
void Xas1Enc::EncodeBlock(const float* frames, uint8_t* dst) const {
    const int C = numChannels;
    for (int c = 0; c < C; ++c, dst += xas::kXas1BlockBytes) {
        for (int k = 0; k < 4; ++k) {
            xas::EncodedRun run;
            xas::EncodeRun(frames + size_t(32 * k) * size_t(C) + c, C, xas::Prediction::kReconstructed, &run);
            std::memcpy(dst + 4 * k, run.bytes, 4);
            for (int r = 0; r < xas::kDataBytes; ++r) dst[16 + 4 * r + k] = run.bytes[4 + r];
        }
    }
}

Encoder* XasEnc::Create(int numChannels, int sampleRate, System* system) {
    return CreateXas<XasEnc>(numChannels, sampleRate, system, "qv::audio::core::XasEnc");
}
Encoder* Xas1Enc::Create(int numChannels, int sampleRate, System* system) {
    return CreateXas<Xas1Enc>(numChannels, sampleRate, system, "qv::audio::core::Xas1Enc");
}

int XasEnc::Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void*, int* secondCount) {
    if (secondCount != nullptr) *secondCount = 0;
    if (!CheckEncodeArguments(system, pSrc, pDst, samples, bytesEncoded)) return 0;
    return EncodeBuffered(this, pSrc, static_cast<uint8_t*>(pDst), samples, bytesEncoded, 32,
                          xas::kXas0BlockBytesPerChannel * numChannels, mBuffered, mStore);
}

int Xas1Enc::Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void*, int* secondCount) {
    if (secondCount != nullptr) *secondCount = 0;
    if (!CheckEncodeArguments(system, pSrc, pDst, samples, bytesEncoded)) return 0;
    return EncodeBuffered(this, pSrc, static_cast<uint8_t*>(pDst), samples, bytesEncoded, 128,
                          xas::kXas1BlockBytes * numChannels, mBuffered, mStore);
}

int XasEnc::Flush(void* pDst, int* bytesEncoded, void*, int* secondCount) {
    if (secondCount != nullptr) *secondCount = 0;
    if (pDst == nullptr) system->Assert("pDst", nullptr, __FILE__, __LINE__);
    if (bytesEncoded == nullptr) system->Assert("bytesEncoded", nullptr, __FILE__, __LINE__);
    // Leaving before FlushBuffered keeps the partial block for a later flush when an argument is
    // null.
    if (pDst == nullptr || bytesEncoded == nullptr) return 0;
    const int frames = FlushBuffered(numChannels, 32, xas::kXas0BlockBytesPerChannel * numChannels, mBuffered, mStore, bytesEncoded);
    if (frames > 0) EncodeBlock(mStore, static_cast<uint8_t*>(pDst));
    return frames;
}

int Xas1Enc::Flush(void* pDst, int* bytesEncoded, void*, int* secondCount) {
    if (secondCount != nullptr) *secondCount = 0;
    if (pDst == nullptr) system->Assert("pDst", nullptr, __FILE__, __LINE__);
    if (bytesEncoded == nullptr) system->Assert("bytesEncoded", nullptr, __FILE__, __LINE__);
    if (pDst == nullptr || bytesEncoded == nullptr) return 0;
    const int frames = FlushBuffered(numChannels, 128, xas::kXas1BlockBytes * numChannels, mBuffered, mStore, bytesEncoded);
    if (frames > 0) EncodeBlock(mStore, static_cast<uint8_t*>(pDst));
    return frames;
}

EncoderDesc* XasEnc::GetEncoderDesc() {
    static EncoderDesc desc = {MakeId('X', 'a', 's', '0'), &XasEnc::Create, nullptr, {0, 0, 0, 0}};
    return &desc;
}

EncoderDesc* Xas1Enc::GetEncoderDesc() {
    static EncoderDesc desc = {MakeId('X', 'a', 's', '1'), &Xas1Enc::Create, nullptr, {0, 0, 0, 1}};
    return &desc;
}

}  // namespace qv::audio::core
