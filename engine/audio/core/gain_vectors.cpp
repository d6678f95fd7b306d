// Fade curves: gain vectors for one block of a fade that may start before
// and end inside the block. A falling fade is computed from its end so it
// lands on the end gain exactly.
#include <cmath>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/kernels.h"

namespace qv::audio::core {
namespace {

template <typename Curve>
int FillGainVector(float* out, int n, float a, float b, int c, int d, const char* expr, System* system, Curve curve) {
    const int last = c + n - 1;
    QVA_CHECK(system, last >= 0, expr, "[GainVectorLinearAmplitude]: Called before fade start");
    const int e = (d - 1 < last) ? d - 1 : last;
    int k = 0;
    while (c < 0 && k < n) { out[k++] = a; ++c; }
    while (c <= e && k < n) { ++c; out[k++] = curve(c); }
    while (c <= last && k < n) { out[k++] = b; ++c; }
    return 1;
}

}  // namespace

int GainVectorLinearAmplitude(float* out, int n, float a, float b, int c, int d, System* system) {
    const float D = b - a;
    const float slope = D / float(d);
    return FillGainVector(out, n, a, b, c, d, "lastSample >= 0", system, [&](int p) {
        return D >= 0 ? a + slope * float(p) : b - slope * float(d - p);
    });
}

int GainVectorLinearPower(float* out, int n, float a, float b, int c, int d, System* system) {
    const float D = b - a;
    const float slope = D / std::sqrt(float(d));
    return FillGainVector(out, n, a, b, c, d, "lastSample >= 0", system, [&](int p) {
        return D >= 0 ? a + slope * std::sqrt(float(p)) : b - std::sqrt(float(d - p)) * slope;
    });
}

int GainVectorSine(float* out, int n, float a, float b, int c, int d, System* system) {
    const float D = b - a;
    const float w = 3.1415927f / (2.0f * float(d));
    return FillGainVector(out, n, a, b, c, d, "(lastSample >= 0)", system, [&](int p) {
        return D >= 0 ? a + D * std::sin(w * float(p)) : b - D * std::sin(w * float(d - p));
    });
}

}  // namespace qv::audio::core
