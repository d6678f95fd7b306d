// Complex and real FFTs and the FIR64 engine.
#include "engine/audio/core/fft.h"

#include <cmath>
#include <cstring>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/system.h"

namespace qv::audio::core {

// Runs real and complex FFTs from precomputed tables, and a 65-tap FIR over the mixer's buffers.
// FftCreate reserves one block for header, tables and bit-reversal list and records their offsets;
// FftInit must then fill the tables before a transform reads them, and FftRelease gives the block
// back. Both real transforms lean on FftComplex, which works in place: the forward one separates
// the bins after it, the inverse one merges them before it. The FIR shares nothing with the FFT
// and keeps the last 64 inputs of each channel in its own state block.
int FftCreate(int m, bool exact, FftDesc* out) {
    // With m = 8, exact false gives logN 7, n = 128 and tables of 65 entries; exact true gives n =
    // 256 and 129 entries.
    const int logN = exact ? m : m - 1;
    const int n = 1 << logN;
    const int tableSize = n / 2 + 1;
    uintptr_t size = sizeof(FftInstance);
    // Offsets count from the start of the block, because the table accessors add them to the
    // instance's own address.
    const uintptr_t cosOffset = AlignUp(size, 16);
    const uintptr_t sinOffset = AlignUp(cosOffset + sizeof(float) * tableSize, 16);
    const uintptr_t revOffset = AlignUp(sinOffset + sizeof(float) * tableSize, 16);
    size = revOffset + sizeof(int32_t) * size_t(n + 2);
    System* system = System::GetInstance();
    void* memory = system != nullptr ? system->Alloc(int(size), "FFT instance", 128) : nullptr;
    // A missing system and a failed allocation both end here, so out is written on every path.
    if (memory == nullptr) {
        *out = FftDesc{};
        return -1;
    }
    auto* instance = static_cast<FftInstance*>(memory);
    instance->m = logN;
    instance->tableSize = tableSize;
    instance->n = n;
    instance->cosOffset = int32_t(cosOffset);
    instance->sinOffset = int32_t(sinOffset);
    instance->bitReverseOffset = int32_t(revOffset);
    out->pData = instance;
    out->size = int32_t(size);
    return 0;
}

void FftInit(FftInstance* instance, System* system) {
    QVA_CHECK(system, instance != nullptr, "pInstance != 0", "pInstance may not be null\n");
    if (instance == nullptr) return;
    const int n = instance->n;
    auto* cosT = const_cast<float*>(instance->Cos());
    auto* sinT = const_cast<float*>(instance->Sin());
    auto* rev = const_cast<int32_t*>(instance->BitReverse());
    for (int i = 0; i < instance->tableSize; ++i) {
        cosT[i] = float(std::cos(double(i) * M_PI / double(n)));
        sinT[i] = float(std::sin(double(i) * M_PI / double(n)));
    }
    // Mirrors the low m bits of the index: with m = 3, 1 (001) maps to 4 (100) and 6 (110) to 3
    // (011).
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < instance->m; ++b)
            if (i & (1 << b)) r |= 1 << (instance->m - 1 - b);
        rev[i] = r;
    }
    rev[n] = n;
    rev[n + 1] = n + 1;
}

void FftRelease(FftDesc* desc) {
    System* system = System::GetInstance();
    QVA_CHECK(system, desc != nullptr, "pDesc != 0", "pDesc may not be null\n");
    if (desc == nullptr) return;
    QVA_CHECK(system, desc->pData != nullptr, "pDesc->pData != 0", "pDesc->pData may not be null\n");
    if (desc->pData != nullptr) system->Free(desc->pData);
    *desc = FftDesc{};
}

namespace {

// Twiddle cos/sin of pi * k / half for the table of size N: angle index
// k * (N / half) in units of pi / N; beyond pi/2 by symmetry.
void Twiddle(const FftInstance* f, int index, float* c, float* s) {
    const int n = f->n;
    // The tables stop at pi/2. With n = 8, index 6 means 3pi/4 and reads entry 2: the cosine is
    // negated, the sine taken as is.
    if (index <= n / 2) {
        *c = f->Cos()[index];
        *s = f->Sin()[index];
    } else {
        // angle = pi - (n - index) * pi / n
        *c = -f->Cos()[n - index];
        *s = f->Sin()[n - index];
    }
}

}  // namespace

void FftComplex(const FftInstance* f, float* data, bool inverse) {
    const int n = f->n;
    const int32_t* rev = f->BitReverse();
    for (int j = 0; j < n; ++j) {
        const int r = rev[j];
        // Each pair is swapped on its first visit only; swapping again at the higher index would
        // undo it.
        if (j < r) {
            std::swap(data[2 * j], data[2 * r]);
            std::swap(data[2 * j + 1], data[2 * r + 1]);
        }
    }
    if (inverse) {
        const float scale = 1.0f / float(n);
        for (int i = 0; i < 2 * n; ++i) data[i] *= scale;
    }
    for (int size = 2; size <= n; size <<= 1) {
        const int half = size / 2;
        // Converts pi * k / half to table units of pi / n. With n = 16 and size 8 the step is 4,
        // so k = 3 reads index 12, which is 3pi/4.
        const int step = n / half;
        for (int k = 0; k < half; ++k) {
            float c, s;
            Twiddle(f, k * step, &c, &s);
            // Here k = 1 and k = 3 are pi/4 and 3pi/4, where sine and cosine have equal magnitude
            // and only the cosine of k = 3 is negative.
            if (size == 8 && (k & 1)) {
                c = (k == 1) ? 0.70710677f : -0.70710677f;
                s = 0.70710677f;
            }
            // The forward transform turns by the negative angle, the inverse by the positive one.
            const float wi = inverse ? s : -s;
            for (int start = k; start < n; start += size) {
                float* a = &data[2 * start];
                float* b = &data[2 * (start + half)];
                const float br = float(b[0] * c) - float(b[1] * wi);
                const float bi = float(b[0] * wi) + float(b[1] * c);
                // b is written first because it needs the old a; the two lines below then
                // overwrite a.
                b[0] = a[0] - br;
                b[1] = a[1] - bi;
                a[0] = a[0] + br;
                a[1] = a[1] + bi;
            }
        }
    }
}

void FftForwardReal(const FftInstance* f, float* data) {
    const int n = f->n;
    FftComplex(f, data, false);
    // The spectrum repeats after n bins, so bin n equals bin 0. The copy gives k = 0 its partner,
    // which is why data must hold 2n + 2 floats.
    data[2 * n] = data[0];
    data[2 * n + 1] = data[1];
    for (int k = 0; k <= n / 2; ++k) {
        const float c = f->Cos()[k], s = f->Sin()[k];
        float* A = &data[2 * k];
        float* B = &data[2 * (n - k)];
        if (k == 0) B = &data[2 * n];
        // Bins k and n - k together give the spectra of the even and odd samples, which the
        // twiddle then combines. For k = 0 with the pair (3, 1), d = 6 and m = 2, so DC becomes 4
        // and Nyquist 2. At k = n / 2, A and B are the same pair, so all inputs are read before
        // anything is stored.
        const float d = A[0] + B[0], g = A[0] - B[0], m = A[1] + B[1], e = A[1] - B[1];
        const float sg = s * g, cm = c * m, cg = c * g, sm = s * m;
        const float kr = (d - sg + cm) * 0.5f, ki = (e - cg - sm) * 0.5f;
        const float nr = (d + sg - cm) * 0.5f, ni = (-e - cg - sm) * 0.5f;
        A[0] = kr;
        A[1] = ki;
        B[0] = nr;
        B[1] = ni;
    }
}

void FftInverseReal(const FftInstance* f, float* data) {
    const int n = f->n;
    for (int k = 0; k <= n / 2; ++k) {
        const float c = f->Cos()[k], s = f->Sin()[k];
        float* A = &data[2 * k];
        float* B = &data[2 * (n - k)];
        const float d = A[0] + B[0], g = A[0] - B[0], m = A[1] + B[1], e = A[1] - B[1];
        const float sg = s * g, cm = c * m, cg = c * g, sm = s * m;
        // Unlike the forward split there is no factor 0.5, so a forward and inverse round trip
        // returns the input times 2. DC 4 and Nyquist 2 give (6, 2), twice the packed pair (3, 1).
        const float kr = d - sg - cm, ki = e + cg - sm;
        const float nr = cm + d + sg, ni = cg - e - sm;
        A[0] = kr;
        A[1] = ki;
        B[0] = nr;
        B[1] = ni;
    }
    FftComplex(f, data, true);
}

namespace Fir64 {

int GetSize(int channels, int historyLength) {
    return int(AlignUp(sizeof(Fir64State), 8)) + channels * historyLength * int(sizeof(float));
}

// The state must have at least GetSize bytes behind it. The fields are 16 bits wide, so
// historyLength * 4 has to stay below 65536.
void Initialize(Fir64State* state, int channels, int historyLength) {
    state->historyOffset = uint16_t(AlignUp(sizeof(Fir64State), 8));
    state->bytesPerChannel = uint16_t(historyLength * sizeof(float));
    state->historyLength = uint16_t(historyLength);
    state->channels = uint16_t(channels);
    // Must come last, since Reset finds the history through the fields set above.
    Reset(state);
}

void Reset(Fir64State* state) {
    std::memset(state->History(0), 0, size_t(state->bytesPerChannel) * state->channels);
}

void Process(Fir64State* state, Mixer* mixer, const float* h) {
    constexpr int H = 64;
    float taps[65];
    for (int d = 0; d <= 64; ++d) taps[d] = d <= 32 ? h[d] : h[64 - d];
    for (int c = 0; c < state->channels; ++c) {
        const float* in = mixer->GetInputBuffer()->GetChannel(c);
        float* out = mixer->GetOutputBuffer()->GetChannel(c);
        float* history = state->History(c);
        // The output buffer is scratch for the first 64 outputs' window.
        std::memcpy(out, history, sizeof(float) * H);
        std::memcpy(out + H, in, sizeof(float) * H);
        float head[H];
        // Results wait in head because later outputs still read the window in out, from out[0] (i
        // = 0, d = 64) to out[127] (i = 63, d = 0).
        for (int i = 0; i < H; ++i) {
            float acc = 0.0f;
            for (int d = 0; d <= 64; ++d) acc += taps[d] * out[H + i - d];
            head[i] = acc;
        }
        // From sample 64 on, all 65 inputs lie in the current frame. This has to follow the head
        // loop, as it overwrites part of the window.
        for (int i = 255; i >= H; --i) {
            float acc = 0.0f;
            for (int d = 0; d <= 64; ++d) acc += taps[d] * in[i - d];
            out[i] = acc;
        }
        std::memcpy(out, head, sizeof head);
        // Samples 192 to 255 become the history for the next frame.
        std::memcpy(history, in + 192, sizeof(float) * H);
    }
    // Done once after the loop, because each channel pass asks the mixer for its buffers again.
    mixer->SwapBuffers();
}

void ApplyHammingWindow(float* h, int n) {
    // Only the first half and the centre are scaled, matching the 33 stored coefficients when n =
    // 64. The factor is 0.08 at i = 0 and 1.0 at the centre.
    for (int i = 0; i <= n / 2; ++i) h[i] *= float(0.54 - 0.46 * std::cos(2.0 * M_PI * i / n));
}

}  // namespace Fir64
}  // namespace qv::audio::core
