// Dynamics gain computer and the approximate power kernel.
#include "engine/audio/core/dynamics.h"

#include <cmath>
#include <cstring>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"

namespace qv::audio::core {
namespace {

// 1 - 0.997 computed from the float 0.997.
const float kAttackFactor = 1.0f - 0.997f;

}  // namespace

// The thresholds are compared with a smoothed linear level, and t must not be 0 because the gains
// divide by it. The exponent e is expected to be 0 or negative. With e = -0.5 and an attack of 100
// samples, each step is -0.005; a time of 0 makes the whole move in one sample. The running states
// are kept.
void Dynamics::Configure(float t, float t2, float e, int attack, int release, bool linked) {
    mThreshold = t;
    mReleaseThreshold = t2;
    mTargetExponent = e;
    mAttackSamples = attack;
    mReleaseSamples = release;
    mAttackStep = attack != 0 ? e / float(attack) : e;
    mReleaseStep = release != 0 ? e / float(release) : e;
    mLinked = linked;
}

void Dynamics::Reset() { std::memset(mStates, 0, sizeof mStates); }

// One-pole smoothing of the magnitude. The tiny constant holds the level near 3.3e-16 in silence,
// which keeps it above zero and out of the denormal range.
float Dynamics::Level(float sample, float previous) { return std::fabs(sample) * kAttackFactor + 0.997f * previous + 1e-18f; }

// Between the two thresholds the exponent is held, so a level hovering there does not make the
// gain flutter.
float Dynamics::GainExponent(float x, float level) const {
    if (level > mThreshold) {
        if (x > mTargetExponent) x = x + mAttackStep;
    } else if (level < mReleaseThreshold) {
        // The release step has the target's sign: subtracting it moves the
        // exponent back up towards 0, which it then takes exactly.
        if (x < mReleaseStep) x = x - mReleaseStep;
        else x = 0.0f;
    }
    return x;
}

// The gain is (level / threshold) to the power of the exponent. With threshold 0.25, level 0.5 and
// exponent -0.5 it is about 0.707.
void Dynamics::ChannelGainsScalar(int channel, const float* in, float* gains) {
    ChannelState& st = mStates[channel];
    const float inv = 1.0f / mThreshold;
    for (int i = 0; i < MIXER_FRAME_SIZE; i += 4) {
        float L[4], x[4];
        float level = st.level, exponent = st.exponent;
        for (int k = 0; k < 4; ++k) L[k] = level = Level(in[i + k], level);
        for (int k = 0; k < 4; ++k) x[k] = exponent = GainExponent(exponent, L[k]);
        st.level = level;
        st.exponent = exponent;
        // Exponents are not positive, so the sum is 0 only when all four are. The gain is then
        // exactly 1 and the power is skipped.
        if (x[0] + x[1] + x[2] + x[3] == 0.0f) {
            for (int k = 0; k < 4; ++k) gains[i + k] = 1.0f;
        } else {
            for (int k = 0; k < 4; ++k) gains[i + k] = std::pow(L[k] * inv, x[k]);
        }
    }
}

// Follows the same recurrence as the scalar path on the same states, but in blocks of 32 and with
// the approximate power. An exponent of 0 still gives exactly 1 there.
void Dynamics::ChannelGainsApprox(int channel, const float* in, float* gains) {
    ChannelState& st = mStates[channel];
    float p[MIXER_FRAME_SIZE];
    for (int k = 0; k < MIXER_FRAME_SIZE; ++k) p[k] = std::fabs(kAttackFactor * in[k] + 1e-18f);
    for (int block = 0; block < MIXER_FRAME_SIZE; block += 32) {
        float L[32], x[32];
        float level = st.level, exponent = st.exponent;
        for (int k = 0; k < 32; ++k) {
            level = 0.997f * level + p[block + k];
            exponent = GainExponent(exponent, level);
            L[k] = level;
            x[k] = exponent;
        }
        st.level = level;
        st.exponent = exponent;
        PowApprox8(L, 1.0f / mThreshold, x, gains + block, 32);
    }
}

// Writes the gains into the output buffer first and then multiplies them by the input.
void Dynamics::Process(Mixer* mixer, unsigned numChannels, System* system) {
    SampleBuffer* in = mixer->GetInputBuffer();
    SampleBuffer* out = mixer->GetOutputBuffer();
    const bool approx = CpuFeatures::HasSse();
    alignas(16) float scratch[MIXER_FRAME_SIZE];
    for (unsigned c = 0; c < numChannels && c < 6; ++c) {
        float* target = mLinked ? (c == 0 ? out->GetChannel(0) : scratch) : out->GetChannel(int(c));
        if (approx) ChannelGainsApprox(int(c), in->GetChannel(int(c)), target);
        else ChannelGainsScalar(int(c), in->GetChannel(int(c)), target);
        // Linked channels share the smallest gain per sample, collected in output channel 0: gains
        // of 0.8 and 0.5 give 0.5.
        if (mLinked && c != 0) {
            float* shared = out->GetChannel(0);
            for (int i = 0; i < MIXER_FRAME_SIZE; ++i)
                if (scratch[i] < shared[i]) shared[i] = scratch[i];
        }
    }
    if (mLinked) {
        // Counts down because output channel 0 holds the shared gain and may be overwritten only
        // by the last product.
        for (int c = int(numChannels) - 1; c >= 0; --c)
            VectorProduct(out->GetChannel(c), in->GetChannel(c), out->GetChannel(0), MIXER_FRAME_SIZE, system);
    } else {
        for (unsigned c = 0; c < numChannels; ++c)
            VectorProductInPlace(out->GetChannel(int(c)), in->GetChannel(int(c)), MIXER_FRAME_SIZE, system);
    }
    mixer->SwapBuffers();
}

void PowApprox8(const float* base, float scale, const float* exponent, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        const float v = base[i] * scale;
        // Zero has no logarithm, so the result is set to 0 whatever the exponent.
        if (v == 0.0f) {
            out[i] = 0.0f;
            continue;
        }
        const float a = std::fabs(v);
        uint32_t bits;
        std::memcpy(&bits, &a, 4);
        // Splits the magnitude into 2^e times a mantissa in [1, 2); the polynomial below
        // approximates the logarithm of that mantissa to base 2.
        const int e = int((bits >> 23) & 0xFF) - 127;
        const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
        float mant;
        std::memcpy(&mant, &mantissaBits, 4);
        const float f = mant - 1.0f;
        const float f2 = f * f, f4 = f2 * f2;
        const float low = ((0.478684813f * f - 0.721165895f) * f + 1.4426899f) * f;
        const float high = (((-0.00931049604f * f + 0.0520646907f) * f - 0.137531236f) * f + 0.241873696f) * f - 0.347305477f;
        const float lg = float(e) + low + f4 * high;
        const float z = lg * exponent[i];
        // Uses 2^z = 2^n * exp(-t), with t = (n - z) * ln 2. For base 2 and exponent -0.5, z is
        // -0.5, n is 0, t is about 0.347 and the result about 0.707.
        const int n = int(std::nearbyint(z < 0.0f ? z + 0.99999994f : z));
        const float t = (float(n) - z) * 0.693147182f;
        const float t2 = t * t;
        const float q = (((-0.166665301f * t + 0.499999911f) * t - 1.0f) * t + 1.0f) +
                        t2 * t2 * (((-0.000141316094f * t + 0.00132988195f) * t - 0.0083013596f) * t + 0.0416573472f);
        float r = std::ldexp(q, n);
        // The sign of the scaled base is carried over, since the logarithm used only its
        // magnitude.
        if (v < 0.0f) r = -r;
        out[i] = r;
    }
}

}  // namespace qv::audio::core
