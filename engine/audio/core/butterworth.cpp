// Butterworth filters and the declick ramp.
#include "engine/audio/core/butterworth.h"

#include <cstring>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"

namespace qv::audio::core {
namespace {

// Butterworth polynomials, ascending powers of s.
const float kPrototype[5][5] = {
    {0, 0, 0, 0, 0},
    {1, 1, 0, 0, 0},
    {1, 1.414214f, 1, 0, 0},
    {1, 2, 2, 1, 0},
    {1, 2.613126f, 3.4142139f, 2.613126f, 1},
};
// Row n holds the coefficients of (1 + z^-1)^n, the low-pass numerator that the bilinear transform
// gives for order n.
const float kBinomial[5][5] = {
    {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1},
};

// M[q][k]: coefficient of z^-q in (1 - z^-1)^k (1 + z^-1)^(order - k).
void BilinearMatrix(unsigned order, float m[5][5]) {
    for (unsigned k = 0; k <= order; ++k) {
        float poly[5] = {1, 0, 0, 0, 0};
        for (unsigned f = 0; f < order; ++f) {
            const float sign = f < k ? -1.0f : 1.0f;
            // Runs from the top down so that poly[q - 1] still has its value from before this
            // factor. Order 2 with k = 1 ends as 1, 0, -1.
            for (int q = 4; q >= 1; --q) poly[q] += sign * poly[q - 1];
        }
        for (unsigned q = 0; q < 5; ++q) m[q][k] = poly[q];
    }
}

}  // namespace

void ButterworthDesign(ButterworthCoefficients* out, float cutoffHz, unsigned order, float sampleRate, int type,
                       System* system) {
    // Coefficients above the chosen order stay 0, which lets the fixed fourth-order loop of
    // ButterworthProcess run lower orders too. A rejected order leaves all of them 0.
    std::memset(out, 0, sizeof *out);
    if (order < 1 || order > 4) {
        ReportFailure(system, "order >= 1 && order <= 4", "qv::audio::core::ButterworthDesign() - order must be 1 to 4", __FILE__, __LINE__);
        return;
    }
    const float w = cutoffHz * 3.1415927f * 2.0f / sampleRate / 2.0f;
    float p[5] = {1, 0, 0, 0, 0};
    // The tangent prewarps the cutoff, so the bilinear transform puts it at cutoffHz. With 12000
    // Hz at a rate of 48000, w is pi / 4 and p[1] about 1; an order 1 low-pass then becomes b =
    // 0.5, 0.5 and a = 1, 0.
    if (type == BUTTERWORTH_LOWPASS) p[1] = 1.0f / TanF(w);
    else if (type == BUTTERWORTH_HIGHPASS) p[1] = TanF(w);
    else ReportFailure(system, "0", "qv::audio::core::ButterworthDesign() - unknown filter type", __FILE__, __LINE__);
    p[2] = p[1] * p[1];
    p[3] = p[2] * p[1];
    p[4] = p[3] * p[1];
    float m[5][5] = {};
    BilinearMatrix(order, m);
    float sign[5];
    for (unsigned q = 0; q <= order; ++q) {
        // A high-pass is the low-pass for the mirrored cutoff with z^-1 replaced by -z^-1, which
        // flips the odd coefficients.
        sign[q] = (type == BUTTERWORTH_HIGHPASS && (q & 1)) ? -1.0f : 1.0f;
        out->b[q] = kBinomial[order][q] * sign[q];
        float a = 0.0f;
        for (unsigned k = 0; k <= order; ++k) a += m[q][k] * kPrototype[order][k] * p[k];
        out->a[q] = a * sign[q];
    }
    const float a0 = out->a[0];
    for (unsigned q = 0; q <= order; ++q) {
        out->b[q] /= a0;
        out->a[q] /= a0;
    }
    // With these signs the sums evaluate the polynomials at z = 1 for low-pass and z = -1 for
    // high-pass. Scaling b by their ratio makes the gain there exactly 1, up to rounding.
    float sa = 0.0f, sb = 0.0f;
    for (unsigned q = 0; q <= order; ++q) {
        sa += out->a[q] * sign[q];
        sb += out->b[q] * sign[q];
    }
    for (unsigned q = 0; q <= order; ++q) out->b[q] *= sa / sb;
}

void ButterworthReset(ButterworthFilter* filter) {
    // Input and output histories lie back to back, five floats each per channel, so one clear
    // covers both.
    std::memset(filter->InputHistory(0), 0, sizeof(float) * 10 * size_t(filter->numChannels));
}

void ButterworthProcess(ButterworthFilter* filter, Mixer* mixer) {
    const float* b = filter->coefficients.b;
    const float* a = filter->coefficients.a;
    for (int c = 0; c < filter->numChannels; ++c) {
        const float* in = mixer->GetInputBuffer()->GetChannel(c);
        float* out = mixer->GetOutputBuffer()->GetChannel(c);
        float* x = filter->InputHistory(c);   // x[0..3] = x1..x4
        float* y = filter->OutputHistory(c);  // y[1..4] = y1..y4
        for (int i = 0; i < MIXER_FRAME_SIZE; ++i) {
            const float u = in[i];
            float num = b[0] * u;
            num = num + b[1] * x[0];
            num = num + b[2] * x[1];
            num = num + b[3] * x[2];
            num = num + b[4] * x[3];
            float den = a[1] * y[1];
            den = den + a[2] * y[2];
            den = den + a[3] * y[3];
            den = den + a[4] * y[4];
            // The tiny bias keeps the decaying feedback out of the denormal range, where float
            // arithmetic can be very slow.
            const float v = float(num - den + 1e-18f);
            out[i] = v;
            x[4] = x[3]; x[3] = x[2]; x[2] = x[1]; x[1] = x[0]; x[0] = u;
            y[4] = y[3]; y[3] = y[2]; y[2] = y[1]; y[1] = v;
        }
    }
    // Swapped once, after the last channel, because the loop asks the mixer for both buffers again
    // on each pass.
    mixer->SwapBuffers();
}

void Declick(SampleBuffer* buffer, float* values, unsigned numChannels, unsigned destBufferSamples, System* system) {
    QVA_CHECK(system, destBufferSamples >= 16, "destBufferSamples >= 16", "qv::audio::core::Declick() - buffer too short");
    // Returns before values is cleared, so the pending jump is kept for a later call.
    if (destBufferSamples < 16) return;
    for (unsigned c = 0; c < numChannels; ++c) {
        float* p = buffer->GetChannel(int(c));
        // A value of 0.34 adds 0.32 to the first sample, 0.30 to the second and 0.02 to the
        // sixteenth.
        for (int i = 0; i < 16; ++i) p[i] += values[c] * (float(16 - i) / 17.0f);
        values[c] = 0.0f;
    }
}

}  // namespace qv::audio::core
