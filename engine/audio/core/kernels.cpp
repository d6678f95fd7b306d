// Gain, conversion and product kernels.
#include "engine/audio/core/kernels.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"

namespace qv::audio::core {
namespace {

// Holds the sample loops for gain, ramps, clipping, number conversion, interleaving, products and
// a second-order filter, plus a few log helpers. The copy, mix and scale kernels ask PickForm for
// an SSE, unrolled or plain loop, depending on alignment, length and CPU. The ramp kernels handle
// the first samples themselves and pass the rest to the constant-gain kernels. Preconditions are
// tested with checks; some functions also return early on a bad count while others carry on, so
// callers must still meet them.
bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

enum class Form { kScalar, kUnrolled, kSse };

// The aligned SSE loads and stores require 16-byte addresses, and a count divisible by block lets
// the fast loops run without a tail. With block 16, 48 samples qualify, while 40 take the scalar
// loop even when aligned.
Form PickForm(const void* a, const void* b, int n, int block) {
    if (!Aligned16(a) || !Aligned16(b) || n % block != 0) return Form::kScalar;
    return CpuFeatures::HasSse() ? Form::kSse : Form::kUnrolled;
}

// A negative count is treated as length 0, so it cannot turn into a huge unsigned size. Passing
// the same pointer twice with n > 0 counts as an overlap, so in-place gain belongs in ScaleKernel.
void CheckRestrict(float* dst, const float* src, int n, System* system) {
    const uintptr_t starts[2] = {reinterpret_cast<uintptr_t>(dst), reinterpret_cast<uintptr_t>(src)};
    const uint32_t lengths[2] = {uint32_t(4 * (n < 0 ? 0 : n)), uint32_t(4 * (n < 0 ? 0 : n))};
    const bool result = CheckNoOverlap(2, starts, lengths);
    QVA_CHECK(system, result, "result == true", "Restriction on pointers is violated.");
}

void CopyGainBody(float* dst, const float* src, float gain, int n) {
    switch (PickForm(dst, src, n, 16)) {
        case Form::kSse: {
            const __m128 g = _mm_set1_ps(gain);
            for (int i = 0; i < n; i += 16) {
                _mm_store_ps(dst + i, _mm_mul_ps(_mm_load_ps(src + i), g));
                _mm_store_ps(dst + i + 4, _mm_mul_ps(_mm_load_ps(src + i + 4), g));
                _mm_store_ps(dst + i + 8, _mm_mul_ps(_mm_load_ps(src + i + 8), g));
                _mm_store_ps(dst + i + 12, _mm_mul_ps(_mm_load_ps(src + i + 12), g));
            }
            break;
        }
        case Form::kUnrolled:
            for (int i = 0; i < n; i += 4) {
                dst[i] = src[i] * gain;
                dst[i + 1] = src[i + 1] * gain;
                dst[i + 2] = src[i + 2] * gain;
                dst[i + 3] = src[i + 3] * gain;
            }
            break;
        case Form::kScalar:
            for (int i = 0; i < n; ++i) dst[i] = src[i] * gain;
            break;
    }
}

void MixGainBody(float* dst, const float* src, float gain, int n) {
    switch (PickForm(dst, src, n, 16)) {
        case Form::kSse: {
            const __m128 g = _mm_set1_ps(gain);
            for (int i = 0; i < n; i += 4)
                _mm_store_ps(dst + i, _mm_add_ps(_mm_load_ps(dst + i), _mm_mul_ps(_mm_load_ps(src + i), g)));
            break;
        }
        case Form::kUnrolled:
            for (int i = 0; i < n; i += 4) {
                dst[i] += src[i] * gain;
                dst[i + 1] += src[i + 1] * gain;
                dst[i + 2] += src[i + 2] * gain;
                dst[i + 3] += src[i + 3] * gain;
            }
            break;
        case Form::kScalar:
            for (int i = 0; i < n; ++i) dst[i] += src[i] * gain;
            break;
    }
}

}  // namespace

// Looks for a range whose end falls inside another, and tries each pair both ways round so that
// containment is found too. [0, 16) and [8, 24) overlap because 8 < 16 <= 24; [0, 16) and [16, 32)
// only touch and pass.
bool CheckNoOverlap(int count, const uintptr_t starts[], const uint32_t byteLengths[]) {
    for (int i = 0; i < count; ++i) {
        const uintptr_t endI = starts[i] + byteLengths[i];
        for (int j = 0; j < count; ++j) {
            if (i == j) continue;
            const uintptr_t endJ = starts[j] + byteLengths[j];
            if (starts[j] < endI && endI <= endJ) return false;
        }
    }
    return true;
}

void FloatsTo16(int16_t* dst, const float* src, int n) {
    QVA_CHECK(nullptr, n > 0, "numSamples > 0", "qv::audio::core::FloatsTo16() - sample count must be positive");
    if (n <= 0) return;
    if (!Aligned16(dst) || !Aligned16(src) || n % 8 != 0) {
        for (int i = 0; i < n; ++i) {
            // This path truncates toward zero, while the aligned path below rounds to nearest: 0.5
            // scales to 16383.5 and gives 16383 here but 16384 there. NaN fails the first
            // comparison, becomes -2147483648 and ends as 0.
            double v = double(src[i]) * 32767.0;
            // Out-of-range values would be undefined to convert; keep the low
            // 16 bits of the clamped whole number instead.
            if (!(v > -2147483648.0)) v = -2147483648.0;
            if (v > 2147483647.0) v = 2147483647.0;
            dst[i] = int16_t(uint16_t(uint32_t(int32_t(v))));
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const long r = std::lrintf(src[i] * 32767.0f);
        // Overflow in either direction gives -32768, so 1.5 (about 49150) comes out as the
        // negative limit. Inputs within -1..1 stay in range.
        dst[i] = (r < -32768 || r > 32767) ? int16_t(-32768) : int16_t(r);
    }
}

// Rounds in the current rounding mode, then checks that the result is the nearest integer. For
// 2.6, t is 2 and f is 0.6, so r = 2 would fail the check. Fractions between 0.49 and 0.51 may go
// either way, and negative values mirror this.
int Ftoi(float x) {
    const long r = std::lrintf(x);
    const float t = std::trunc(x);
    const float f = x - t;
    bool ok = true;
    if (x >= 0) {
        if ((float(r) == t && f > 0.51f) || (float(r) == t + 1 && f < 0.49f)) ok = false;
    } else {
        if ((float(r) == t && f < -0.51f) || (float(r) == t - 1 && f > -0.49f)) ok = false;
    }
    QVA_CLIB_CHECK(ok, "VerifyRound(val, result)");
    return int(int32_t(uint32_t(uint64_t(r))));
}

void FloatsTo32(int32_t* dst, const float* src, int n, System* system) {
    QVA_CHECK(system, n > 0, "numSamples > 0", "qv::audio::core::FloatsTo32() - sample count must be positive");
    if (n <= 0) return;
    VerifyFloats(n, src, 1.0f, system);
    // This is 2^31 - 128, the largest float below 2^31, so a sample of 1.0 still fits an int32_t.
    const float scale = 2147483520.0f;
    for (int i = 0; i < n; ++i) {
        float v = src[i] * scale;
        // Beyond 2^31 the conversion has no defined result; the report above
        // has already named the sample.
        if (!(v >= -2147483648.0f)) v = -2147483648.0f;
        if (v > 2147483520.0f) v = 2147483520.0f;
        dst[i] = Ftoi(v);
    }
    // Full scale must come out positive; a value below 1 would mean the sign had flipped.
    for (int i = 0; i < n; ++i)
        if (src[i] == 1.0f && dst[i] < 1)
            ReportFailure(system, "pTempDst[0] > 0", "[FloatsTo32]: Wrapping may have occured.", __FILE__, __LINE__);
}

void ClipFloats(float* p, float min, float max, int n) {
    QVA_CLIB_CHECK(n > 0, "numFloats > 0");
    if (n <= 0) return;
    if (Aligned16(p) && n % 16 == 0 && CpuFeatures::HasSse()) {
        const __m128 hi = _mm_set1_ps(max), lo = _mm_set1_ps(min);
        for (int i = 0; i < n; i += 4) {
            __m128 v = _mm_load_ps(p + i);
            // When an operand is NaN this instruction returns the second one, so a NaN sample
            // becomes max here, whereas the scalar loop leaves it unchanged.
            v = _mm_min_ps(v, hi);  // (v < max) ? v : max
            // The comparison yields an all-ones or all-zeros mask per lane, which selects lo where
            // v <= lo and v elsewhere, without branching.
            const __m128 le = _mm_cmple_ps(v, lo);
            v = _mm_or_ps(_mm_and_ps(le, lo), _mm_andnot_ps(le, v));
            _mm_store_ps(p + i, v);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (min > p[i]) p[i] = min;
        else if (p[i] > max) p[i] = max;
    }
}

void CopyWithGain(float* dst, const float* src, float gain, int n, System* system) {
    CheckRestrict(dst, src, n, system);
    if (n > 0) CopyGainBody(dst, src, gain, n);
}

void MixWithGain(float* dst, const float* src, float gain, int n, System* system) {
    CheckRestrict(dst, src, n, system);
    if (n > 0) MixGainBody(dst, src, gain, n);
}

void CopyWithGainRamp(float* dst, const float* src, float gain, float step, unsigned n, System* system) {
    QVA_CHECK(system, n > unsigned(GAIN_DECLICK_FRAME_SIZE), "numSamples > GAIN_DECLICK_FRAME_SIZE", "qv::audio::core::CopyWithGainRamp() - too few samples");
    QVA_CHECK(system, (n & (GAIN_DECLICK_FRAME_SIZE - 1)) == 0, "(numSamples & (GAIN_DECLICK_FRAME_SIZE - 1)) == 0", "qv::audio::core::CopyWithGainRamp() - sample count must be a multiple of 64");
    // A step of 0 skips the ramp and uses one gain throughout. The size test keeps the unsigned n
    // from wrapping in the subtraction below.
    if (step != 0.0f && n >= unsigned(GAIN_DECLICK_FRAME_SIZE)) {
        for (int i = 0; i < GAIN_DECLICK_FRAME_SIZE; ++i) {
            // The gain is used before it is stepped. From 0 with step 0.01 and 64 ramp samples,
            // the last ramp sample gets 0.63 and everything after it 0.64.
            dst[i] = src[i] * gain;
            gain += step;
        }
        // Moving on by 64 floats is 256 bytes, so aligned pointers stay aligned and the remainder
        // can still take the fast form.
        dst += GAIN_DECLICK_FRAME_SIZE;
        src += GAIN_DECLICK_FRAME_SIZE;
        n -= GAIN_DECLICK_FRAME_SIZE;
    }
    CopyWithGain(dst, src, gain, int(n), system);
}

void MixWithGainRamp(float* dst, const float* src, float gain, float step, unsigned n, System* system) {
    QVA_CHECK(system, n >= unsigned(GAIN_DECLICK_FRAME_SIZE), "numSamples >= GAIN_DECLICK_FRAME_SIZE", "qv::audio::core::MixWithGainRamp() - too few samples");
    QVA_CHECK(system, (n % 64) == 0, "(numSamples % 64) == 0", "qv::audio::core::MixWithGainRamp() - sample count must be a multiple of 64");
    if (step != 0.0f) {
        // A constant gain accepts exactly one declick frame, but a ramp expects samples beyond it
        // to hold the final gain.
        QVA_CHECK(system, n > unsigned(GAIN_DECLICK_FRAME_SIZE), "numSamples > GAIN_DECLICK_FRAME_SIZE", "qv::audio::core::MixWithGainRamp() - too few samples for a ramp");
        if (n >= unsigned(GAIN_DECLICK_FRAME_SIZE)) {
            for (int i = 0; i < GAIN_DECLICK_FRAME_SIZE; ++i) {
                dst[i] += src[i] * gain;
                gain += step;
            }
            dst += GAIN_DECLICK_FRAME_SIZE;
            src += GAIN_DECLICK_FRAME_SIZE;
            n -= GAIN_DECLICK_FRAME_SIZE;
        }
    }
    MixWithGain(dst, src, gain, int(n), system);
}

void ScaleKernel(float* p, float gain, int n) {
    if (n <= 0) return;
    // There is a single buffer, so it is passed twice to satisfy the two-pointer alignment test.
    switch (PickForm(p, p, n, 16)) {
        case Form::kSse: {
            const __m128 g = _mm_set1_ps(gain);
            for (int i = 0; i < n; i += 4) _mm_store_ps(p + i, _mm_mul_ps(_mm_load_ps(p + i), g));
            break;
        }
        case Form::kUnrolled:
            for (int i = 0; i < n; i += 4) {
                p[i] *= gain; p[i + 1] *= gain; p[i + 2] *= gain; p[i + 3] *= gain;
            }
            break;
        case Form::kScalar:
            for (int i = 0; i < n; ++i) p[i] *= gain;
            break;
    }
}

// The plain loop would work at any address or count; the checks hold callers to the 16-byte,
// multiple-of-16 contract.
void VectorProduct(float* pDst, const float* pSrc1, const float* pSrc2, int n, System* system) {
    QVA_CHECK(system, Aligned16(pDst), "reinterpret_cast<uintptr_t>(pDst) % 16 == 0", "qv::audio::core::VectorProduct() - misaligned pointer");
    QVA_CHECK(system, Aligned16(pSrc1), "reinterpret_cast<uintptr_t>(pSrc1) % 16 == 0", "qv::audio::core::VectorProduct() - misaligned pointer");
    QVA_CHECK(system, Aligned16(pSrc2), "reinterpret_cast<uintptr_t>(pSrc2) % 16 == 0", "qv::audio::core::VectorProduct() - misaligned pointer");
    QVA_CHECK(system, n % 16 == 0, "(numSamples % 16) == 0", "qv::audio::core::VectorProduct() - sample count must be a multiple of 16");
    for (int i = 0; i < n; ++i) pDst[i] = pSrc1[i] * pSrc2[i];
}

void VectorProductInPlace(float* pSrc1Dst, const float* pSrc2, int n, System* system) {
    QVA_CHECK(system, Aligned16(pSrc1Dst), "reinterpret_cast<uintptr_t>(pSrc1Dst) % 16 == 0", "qv::audio::core::VectorProductInPlace() - misaligned pointer");
    QVA_CHECK(system, Aligned16(pSrc2), "reinterpret_cast<uintptr_t>(pSrc2) % 16 == 0", "qv::audio::core::VectorProductInPlace() - misaligned pointer");
    QVA_CHECK(system, n % 16 == 0, "(numSamples % 16) == 0", "qv::audio::core::VectorProductInPlace() - sample count must be a multiple of 16");
    for (int i = 0; i < n; ++i) pSrc1Dst[i] *= pSrc2[i];
}

// The test is written as a negated range so that NaN, which fails every comparison, is reported as
// well. Samples are left unchanged and each bad one is reported separately.
void VerifyFloats(int n, const float* p, float limit, System* system) {
    for (int i = 0; i < n; ++i)
        if (!(p[i] >= -limit && p[i] <= limit))
            ReportFailure(system, "0", "qv::audio::core::VerifyFloats() - Invalid floats found in audio signal.", __FILE__, __LINE__);
}

void ReorderWave(float* out, const SampleBuffer* src, int numChannels, int n, System* system) {
    QVA_CHECK(system, n > 0, "numSamples > 0", "qv::audio::core::ReorderWave() - sample count must be positive");
    if (n <= 0) return;
    // Indexed by output slot and giving the source channel: slot 1 takes channel 2 and slot 3
    // takes channel 5.
    static const int kSix[6] = {0, 2, 1, 5, 3, 4};
    static const int kFour[4] = {0, 1, 2, 3};
    const int* order = nullptr;
    switch (numChannels) {
        case 6: order = kSix; break;
        case 4: order = kFour; break;
        case 2: order = kFour; break;
        case 1: std::memcpy(out, src->GetChannel(0), sizeof(float) * size_t(n)); return;
        default:
            ReportFailure(system, "0", "qv::audio::core::ReorderWave() - unsupported channel count", __FILE__, __LINE__);
            return;
    }
    for (int c = 0; c < numChannels; ++c) {
        const float* in = src->GetChannel(order[c]);
        // out must hold n * numChannels floats. In a six-channel wave, slot 3 of frame 1 is
        // out[9], read from sample 1 of channel 5.
        for (int i = 0; i < n; ++i) std::memcpy(&out[i * numChannels + c], &in[i], sizeof(float));
    }
}

void ConvertPs3Format(int32_t* out, const SampleBuffer* src, int n, System* system) {
    QVA_CHECK(system, n > 0, "numSamples > 0", "qv::audio::core::ConvertPs3Format() - sample count must be positive");
    static const int kSix[6] = {0, 2, 1, 5, 3, 4};
    for (int i = 0; i < n; ++i) {
        // Copies the raw 32 bits of each sample into the integer slot; no numeric conversion takes
        // place. Frames are 8 slots wide, so out needs 8 * n entries, the last two of each frame
        // being zero.
        for (int c = 0; c < 6; ++c) std::memcpy(&out[i * 8 + c], &src->GetChannel(kSix[c])[i], 4);
        out[i * 8 + 6] = 0;
        out[i * 8 + 7] = 0;
    }
}

void Iir2Process(Iir2State* s, float* out, const float* in, const Iir2Coefficients* c, System* system) {
    // The history is held in double within the block but stored as float between blocks.
    double x1 = s->x1, x2 = s->x2, y1 = s->y1, y2 = s->y2;
    for (int i = 0; i < MIXER_FRAME_SIZE; ++i) {
        // Read before out[i] is written, so filtering a buffer onto itself works.
        const double x = in[i];
        // The feedback terms are subtracted and there is no division by a leading coefficient, so
        // the set must already be normalised. The 1e-18 is a tiny constant input that keeps a
        // stable filter's tail from fading into denormal floats during silence.
        const float y = float(double(c->b0) * x + double(c->b1) * x1 + double(c->b2) * x2 + 1e-18 -
                              double(c->a1) * y1 - double(c->a2) * y2);
        out[i] = y;
        // The older value must be moved before the newer one is replaced, or both delays would
        // hold the same sample.
        x2 = x1; x1 = x;
        y2 = y1; y1 = y;
    }
    s->x1 = float(x1); s->x2 = float(x2); s->y1 = float(y1); s->y2 = float(y2);
}

// With zero history the next block is filtered as if silence had come before it.
void Iir2Reset(Iir2State* state) { *state = Iir2State{0, 0, 0, 0}; }

namespace Util {

float GainLinearToDb(float gain) {
    QVA_CHECK(nullptr, gain >= 0.0f, "gain >= 0.0f", "qv::audio::core::Util::GainLinearToDb() - Only positive gain values can be converted into dB.");
    // Zero would give minus infinity from the logarithm, so it and negative gains return a finite
    // floor. A gain of 0.5 gives about -6.02 dB.
    if (gain <= 0.0f) return -1000.0f;
    return 20.0f * Log10F(gain);
}

float PitchLinearToCents(float pitch) {
    QVA_CHECK(nullptr, pitch >= 0.0f, "pitch >= 0.0f", "qv::audio::core::Util::PitchLinearToCents() - Only positive linear pitch values can be converted to cents.");
    if (pitch <= 5.71785e-26f) return -100000.0f;
    // The factor is 1200 / log10(2), so a pitch of 2 gives 1200 cents and 0.5 gives -1200.
    return Log10F(pitch) * 3986.3137f;
}

}  // namespace Util

// These helpers compute in double and round to float once, at the end.
float TanF(float x) { return float(std::tan(double(x))); }
float LogF(float x) { return float(std::log(double(x))); }
float Log10F(float x) { return float(std::log10(double(x))); }

}  // namespace qv::audio::core
