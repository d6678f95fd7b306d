// The synthesis stages of the Layer III core.
#include "engine/audio/decoders/layer3_synthesis.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/layer3_tables.h"

namespace qv::audio::core::layer3 {
namespace {

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Four subband lanes as one value, so that the IMDCT below has a scalar
// (float) and a four-wide form computing the same operations in the same
// order.
struct SubbandLanes {
    __m128 v;
};
inline SubbandLanes operator+(SubbandLanes a, SubbandLanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline SubbandLanes operator-(SubbandLanes a, SubbandLanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline SubbandLanes operator*(SubbandLanes a, float c) { return {_mm_mul_ps(a.v, _mm_set1_ps(c))}; }

// DCT-IV of n lines, each output times 2 cos(pi (m + 1/2) / 2n): that
// product is a DCT of the neighbour sums w[j] = x[j] + x[j - 1], whose even
// and odd halves are n/2-point matrices giving outputs m and n - 1 - m.
template <int N, typename V>
inline void ScaledDctIv(const V* x, V* y, const float* evenHalf, const float* oddHalf) {
    constexpr int h = N / 2;
    V w[N];
    w[0] = x[0];
    for (int j = 1; j < N; ++j) w[j] = x[j] + x[j - 1];
    for (int m = 0; m < h; ++m) {
        const float* ec = evenHalf + m * h;
        const float* oc = oddHalf + m * h;
        V e = w[0];  // its coefficient is 1
        V o = w[1] * oc[0];
        for (int l = 1; l < h; ++l) {
            e = e + w[2 * l] * ec[l];
            o = o + w[2 * l + 1] * oc[l];
        }
        y[m] = e + o;
        y[N - 1 - m] = e - o;
    }
}

// 18 lines to 36 windowed values.
template <typename V>
inline void Imdct36(const V* x, V* z, const float* folded) {
    const Tables& t = GetTables();
    V y[18];
    ScaledDctIv<18>(x, y, &t.imdctHalves18[0][0][0], &t.imdctHalves18[1][0][0]);
    for (int i = 0; i < 36; ++i) z[i] = y[ImdctSource(18, i)] * folded[i];
}

// Short blocks: three 12-point IMDCTs of window w's lines (w, w + 3, ...
// w + 15), windowed and added at values 6 + 6w .. 17 + 6w; the rest is 0.
template <typename V>
inline void Imdct12x3(const V* x, V* z, V zero) {
    const Tables& t = GetTables();
    for (int i = 0; i < 36; ++i) z[i] = zero;
    for (int w = 0; w < 3; ++w) {
        V lines[6], y[6];
        for (int k = 0; k < 6; ++k) lines[k] = x[w + 3 * k];
        ScaledDctIv<6>(lines, y, &t.imdctHalves6[0][0][0], &t.imdctHalves6[1][0][0]);
        for (int i = 0; i < 12; ++i) z[6 + 6 * w + i] = z[6 + 6 * w + i] + y[ImdctSource(6, i)] * t.imdctFolded12[i];
    }
}

// One group of four subbands: in and out are [sample][4 lanes]; `folded`
// is null for short blocks.
void ImdctGroupScalar(const float* in, float* out, const float* folded) {
    for (int lane = 0; lane < 4; ++lane) {
        float x[18], z[36];
        for (int k = 0; k < 18; ++k) x[k] = in[4 * k + lane];
        if (folded != nullptr)
            Imdct36(x, z, folded);
        else
            Imdct12x3(x, z, 0.0f);
        for (int i = 0; i < 36; ++i) out[4 * i + lane] = z[i];
    }
}

void ImdctGroupSse(const float* in, float* out, const float* folded) {
    SubbandLanes x[18], z[36];
    for (int k = 0; k < 18; ++k) x[k].v = _mm_load_ps(in + 4 * k);
    if (folded != nullptr)
        Imdct36(x, z, folded);
    else
        Imdct12x3(x, z, SubbandLanes{_mm_setzero_ps()});
    for (int i = 0; i < 36; ++i) _mm_store_ps(out + 4 * i, z[i].v);
}

// Output j = value j + history j; history j = value j + 18.
void OverlapAdd(const float* values, float* out, float* history, bool sse) {
    if (sse) {
        for (int j = 0; j < 18; ++j) {
            _mm_store_ps(out + 4 * j, _mm_add_ps(_mm_load_ps(values + 4 * j), _mm_load_ps(history + 4 * j)));
            _mm_store_ps(history + 4 * j, _mm_load_ps(values + 4 * (j + 18)));
        }
        return;
    }
    for (int lane = 0; lane < 4; ++lane)
        for (int j = 0; j < 18; ++j) {
            out[4 * j + lane] = values[4 * j + lane] + history[4 * j + lane];
            history[4 * j + lane] = values[4 * (j + 18) + lane];
        }
}

// One subband (lane) of a group through a long or short IMDCT, scalar.
void ImdctLane(const float* group, float* values, int lane, const float* folded) {
    float in[72] = {}, out[144];
    for (int j = 0; j < 18; ++j) in[4 * j + lane] = group[4 * j + lane];
    ImdctGroupScalar(in, out, folded);
    for (int i = 0; i < 36; ++i) values[4 * i + lane] = out[4 * i + lane];
}

}  // namespace

void ReorderShort(const GranuleInfo& gi, int bandRow, const float* in, float* out) {
    QVA_CLIB_CHECK(gi.IsShort(), "0");
    const int16_t* sb = kShortBands[bandRow];
    int firstBand = 0;
    if (gi.mixed_block_flag) {
        std::memcpy(out, in, sizeof(float) * 36);
        firstBand = 3;
    }
    for (int b = firstBand; b < 13; ++b) {
        const int s = sb[b], w = sb[b + 1] - s;
        for (int win = 0; win < 3; ++win)
            for (int k = 0; k < w; ++k) out[3 * s + 3 * k + win] = in[3 * s + win * w + k];
    }
}

void ReduceAliases(const GranuleInfo& gi, float* xr) {
    int boundaries = 31;
    if (gi.IsShort()) boundaries = gi.mixed_block_flag ? 1 : 0;
    const Tables& t = GetTables();
    for (int sb = 0; sb < boundaries; ++sb)
        for (int i = 0; i < 8; ++i) {
            float& a = xr[18 * sb + 17 - i];
            float& b = xr[18 * (sb + 1) + i];
            const float a0 = a, b0 = b;
            a = a0 * t.aliasCs[i] - b0 * t.aliasCa[i];
            b = b0 * t.aliasCs[i] + a0 * t.aliasCa[i];
        }
}

void InterleaveSubbands(const float* in, float* out) {
    for (int sb = 0; sb < 32; ++sb)
        for (int j = 0; j < 18; ++j) out[(sb / 4) * 72 + j * 4 + (sb % 4)] = in[sb * 18 + j];
}

void HybridSynthesis(const GranuleInfo& gi, float* xr, float* history) {
    const Tables& t = GetTables();
    const bool sse = CpuFeatures::HasSse() && Aligned16(xr) && Aligned16(history);
    alignas(16) float values[144];
    int group = 0;
    if (gi.IsShort() && gi.mixed_block_flag) {
        QVA_CLIB_CHECK(gi.blockType == HELPER_BLOCKTYPE_SHORT, "pGranuleInfo->blockType == HELPER_BLOCKTYPE_SHORT");
        ImdctLane(xr, values, 0, t.imdctFolded36[0]);
        ImdctLane(xr, values, 1, t.imdctFolded36[0]);
        ImdctLane(xr, values, 2, nullptr);
        ImdctLane(xr, values, 3, nullptr);
        OverlapAdd(values, xr, history, false);
        group = 1;
    }
    const float* folded = gi.IsShort() ? nullptr : t.imdctFolded36[gi.window_switching_flag ? gi.blockType & 3 : 0];
    for (; group < 8; ++group) {
        float* g = xr + 72 * group;
        if (sse)
            ImdctGroupSse(g, values, folded);
        else
            ImdctGroupScalar(g, values, folded);
        OverlapAdd(values, g, history + 72 * group, sse);
    }
}

void InvertOddSubbands(float* xr) {
    for (int g = 0; g < 8; ++g)
        for (int j = 1; j < 18; j += 2) {
            xr[g * 72 + 4 * j + 1] = -xr[g * 72 + 4 * j + 1];
            xr[g * 72 + 4 * j + 3] = -xr[g * 72 + 4 * j + 3];
        }
}

void DeinterleaveSlots(const float* in, float* out) {
    for (int j = 0; j < 18; ++j)
        for (int sb = 0; sb < 32; ++sb) out[j * 32 + sb] = in[(sb / 4) * 72 + j * 4 + (sb % 4)];
}

// The matrixing values of one slot follow from its DCT outputs A: for row
// r of the 64, V[r] = A[r + 16] (r < 16), 0 (r = 16), -A[48 - r] (r 17-47),
// -A[0] (r = 48), -A[r - 48] (r > 48). Output j takes rows j of the even
// delays and rows 32 + j of the odd ones.
namespace {
template <typename T>
inline int32_t EvenRow(const T* a, int j) {
    return j < 16 ? int32_t(a[j + 16]) : j == 16 ? 0 : -int32_t(a[48 - j]);
}
template <typename T>
inline int32_t OddRow(const T* a, int j) {
    return j < 16 ? -int32_t(a[16 - j]) : j == 16 ? -int32_t(a[0]) : -int32_t(a[j - 16]);
}
inline float EvenRowF(const float* a, int j) { return j < 16 ? a[j + 16] : j == 16 ? 0.0f : -a[48 - j]; }
inline float OddRowF(const float* a, int j) { return j < 16 ? -a[16 - j] : j == 16 ? -a[0] : -a[j - 16]; }

inline __m128 Reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
inline __m128 Negated(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }

// Rows 4g .. 4g + 3 of the even and the odd matrixing values of a slot
// whose DCT outputs (16-byte aligned) are at `even` and `odd`, as the
// scalar row rules above give them.
inline void MatrixRows(const float* even, const float* odd, int g, __m128* e, __m128* o) {
    if (g < 4) {
        *e = _mm_load_ps(even + 16 + 4 * g);
        *o = Negated(Reversed(_mm_loadu_ps(odd + 13 - 4 * g)));
    } else if (g == 4) {
        // Row 16 of the even values is zero; rows 17-19 are -a[31..29].
        const __m128 upper = _mm_castsi128_ps(_mm_set_epi32(-1, -1, -1, 0));
        const __m128 v = _mm_load_ps(even + 28);
        *e = _mm_and_ps(Negated(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 2, 3, 0))), upper);
        *o = Negated(_mm_load_ps(odd));
    } else {
        *e = Negated(Reversed(_mm_loadu_ps(even + 45 - 4 * g)));
        *o = Negated(_mm_load_ps(odd + 4 * (g - 4)));
    }
}

// The window over the 16 delays, four outputs at a time; each lane adds
// its terms in the scalar order, so both give the same bits.
void WindowSlotSse(const float* history, uint8_t phase, const float* window, float* out) {
    for (int g = 0; g < 8; ++g) {
        __m128 sum = _mm_setzero_ps();
        for (int i = 0; i < 8; ++i) {
            const float* even = history + 32 * ((phase + 2 * i) & 15);
            const float* odd = history + 32 * ((phase + 2 * i + 1) & 15);
            __m128 e, o;
            MatrixRows(even, odd, g, &e, &o);
            const __m128 we = _mm_loadu_ps(window + 64 * i + 4 * g);
            const __m128 wo = _mm_loadu_ps(window + 64 * i + 32 + 4 * g);
            sum = _mm_add_ps(sum, _mm_add_ps(_mm_mul_ps(we, e), _mm_mul_ps(wo, o)));
        }
        _mm_storeu_ps(out + 4 * g, sum);
    }
}
}  // namespace

void SynthesizeSlotFloat(float* history, uint8_t& phase, const float* slot, float* out) {
    const Tables& t = GetTables();
    phase = uint8_t((phase + 15) & 15);
    float* a = history + 32 * phase;
    if (CpuFeatures::HasSse() && Aligned16(a)) {
        // Four outputs at a time: each input sample scales a row of the
        // transposed table.
        __m128 sums[8];
        for (__m128& s : sums) s = _mm_setzero_ps();
        for (int k = 0; k < 32; ++k) {
            const __m128 v = _mm_set1_ps(slot[k]);
            for (int g = 0; g < 8; ++g) sums[g] = _mm_add_ps(sums[g], _mm_mul_ps(v, _mm_load_ps(t.dctCosT[k] + 4 * g)));
        }
        for (int g = 0; g < 8; ++g) _mm_store_ps(a + 4 * g, sums[g]);
        WindowSlotSse(history, phase, t.window, out);
        return;
    } else {
        for (int q = 0; q < 32; ++q) {
            float sum = 0.0f;
            for (int k = 0; k < 32; ++k) sum += slot[k] * t.dctCos[q][k];
            a[q] = sum;
        }
    }
    for (int j = 0; j < 32; ++j) {
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i) {
            const float* even = history + 32 * ((phase + 2 * i) & 15);
            const float* odd = history + 32 * ((phase + 2 * i + 1) & 15);
            sum += t.window[64 * i + j] * EvenRowF(even, j) + t.window[64 * i + 32 + j] * OddRowF(odd, j);
        }
        out[j] = sum;
    }
}

void ConvertSubbandsS16(const float* in, int16_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        const float v = std::nearbyint(in[i] * 16384.0f);
        out[i] = v >= 32767.0f ? int16_t(32767) : v <= -32768.0f ? int16_t(-32768) : int16_t(v);
    }
}

namespace {

// The 16-bit window with the matrixing signs folded in: entry 64i + j scales
// a[...] of the even delay i as the rules above read it (zero for row 16),
// entry 64i + 32 + j that of the odd delay. No window value is -32768, so
// each negation is exact.
struct SignedWindow16 {
    int16_t w[512];
    explicit SignedWindow16(const int16_t* window) {
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 32; ++j) {
                const int16_t even = window[64 * i + j], odd = window[64 * i + 32 + j];
                w[64 * i + j] = j < 16 ? even : j == 16 ? int16_t(0) : int16_t(-even);
                w[64 * i + 32 + j] = int16_t(-odd);
            }
    }
};

inline __m128i Reversed4(__m128i v) { return _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)); }

// The totals of four vectors of four partial sums each, in one vector.
inline __m128i RowTotals(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    const __m128i s0 = _mm_add_epi32(_mm_unpacklo_epi32(m0, m1), _mm_unpackhi_epi32(m0, m1));
    const __m128i s1 = _mm_add_epi32(_mm_unpacklo_epi32(m2, m3), _mm_unpackhi_epi32(m2, m3));
    return _mm_add_epi32(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
}

inline __m128i DotRow(const int16_t* row, __m128i lo, __m128i hi) {
    return _mm_add_epi32(_mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), lo),
                         _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8)), hi));
}

// The low 16 bits of each lane after the shift, as the scalar casts keep them.
inline __m128i Low16(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(_mm_srai_epi32(v, 14), 16), 16); }

// The DCT and the window of the 16-bit path with the multiply-accumulate
// instructions its sums follow: wrapping 32-bit sums in any order give the
// scalar path's bits.
void SynthesizeSlotS16Sse(int16_t* history, uint8_t phase, const int16_t* y, const int16_t* z, float* out) {
    const Tables& t = GetTables();
    static const SignedWindow16 signedWindow(t.window16);
    int16_t* a = history + 32 * phase;
    const __m128i yLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i yHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 8));
    const __m128i zLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z));
    const __m128i zHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + 8));
    for (int r = 0; r < 16; r += 4) {
        const __m128i even = Low16(RowTotals(DotRow(t.dctEven[r], yLo, yHi), DotRow(t.dctEven[r + 1], yLo, yHi),
                                             DotRow(t.dctEven[r + 2], yLo, yHi), DotRow(t.dctEven[r + 3], yLo, yHi)));
        const __m128i odd = Low16(RowTotals(DotRow(t.dctOdd[r], zLo, zHi), DotRow(t.dctOdd[r + 1], zLo, zHi),
                                            DotRow(t.dctOdd[r + 2], zLo, zHi), DotRow(t.dctOdd[r + 3], zLo, zHi)));
        // Rows interleave: a[2r] even, a[2r + 1] odd.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 2 * r), _mm_packs_epi32(_mm_unpacklo_epi32(even, odd),
                                                                                 _mm_unpackhi_epi32(even, odd)));
    }
    for (int g = 0; g < 8; ++g) {
        __m128i acc = _mm_setzero_si128();
        for (int i = 0; i < 8; ++i) {
            const int16_t* e = history + 32 * ((phase + 2 * i) & 15);
            const int16_t* o = history + 32 * ((phase + 2 * i + 1) & 15);
            __m128i ev, od;
            if (g < 4) {
                ev = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + 16 + 4 * g));
                od = Reversed4(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(o + 13 - 4 * g)));
            } else if (g == 4) {
                // Row 16's even value has a zero weight: a[28] stands in.
                ev = _mm_shufflelo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + 28)),
                                         _MM_SHUFFLE(1, 2, 3, 0));
                od = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(o));
            } else {
                ev = Reversed4(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + 45 - 4 * g)));
                od = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(o + 4 * (g - 4)));
            }
            const __m128i we = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(signedWindow.w + 64 * i + 4 * g));
            const __m128i wo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(signedWindow.w + 64 * i + 32 + 4 * g));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(we, wo), _mm_unpacklo_epi16(ev, od)));
        }
        const __m128i clamped = _mm_packs_epi32(_mm_srai_epi32(acc, 13), _mm_setzero_si128());
        _mm_storeu_ps(out + 4 * g, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(clamped, clamped), 16)));
    }
}

}  // namespace

void SynthesizeSlotS16(int16_t* history, uint8_t& phase, const int16_t* s, float* out) {
    const Tables& t = GetTables();
    phase = uint8_t((phase + 15) & 15);
    int16_t* a = history + 32 * phase;
    int16_t y[16], z[16];
    for (int k = 0; k < 16; ++k) {
        y[k] = int16_t(uint16_t(s[k]) + uint16_t(s[31 - k]));
        z[k] = int16_t(uint16_t(s[k]) - uint16_t(s[31 - k]));
    }
    if (CpuFeatures::HasSse()) {
        SynthesizeSlotS16Sse(history, phase, y, z, out);
        return;
    }
    for (int r = 0; r < 16; ++r) {
        // 32-bit sums that wrap, as the multiply-accumulate instructions do.
        uint32_t even = 0, odd = 0;
        for (int k = 0; k < 16; ++k) {
            even += uint32_t(int32_t(t.dctEven[r][k]) * y[k]);
            odd += uint32_t(int32_t(t.dctOdd[r][k]) * z[k]);
        }
        a[2 * r] = int16_t(uint16_t(uint32_t(int32_t(even) >> 14)));
        a[2 * r + 1] = int16_t(uint16_t(uint32_t(int32_t(odd) >> 14)));
    }
    for (int j = 0; j < 32; ++j) {
        uint32_t acc = 0;
        for (int i = 0; i < 8; ++i) {
            const int16_t* even = history + 32 * ((phase + 2 * i) & 15);
            const int16_t* odd = history + 32 * ((phase + 2 * i + 1) & 15);
            acc += uint32_t(int32_t(t.window16[64 * i + j]) * EvenRow(even, j));
            acc += uint32_t(int32_t(t.window16[64 * i + 32 + j]) * OddRow(odd, j));
        }
        const int32_t sum = int32_t(acc) >> 13;
        out[j] = float(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
    }
}

void CMpegL3Base::SynthesizeChannel(int ch, int gr, float* xr, float* scratch, float* out) {
    const GranuleInfo& gi = granules[ch][lsf ? 0 : gr];
    float* lines = xr;
    float* spare = scratch;
    if (gi.IsShort()) {
        ReorderShort(gi, bandRow, lines, spare);
        float* swap = lines;
        lines = spare;
        spare = swap;
    }
    ReduceAliases(gi, lines);
    InterleaveSubbands(lines, spare);
    if (hybridHistory != nullptr) {
        HybridSynthesis(gi, spare, hybridHistory + 576 * ch);
    } else {
        std::memset(spare, 0, sizeof(float) * 576);
    }
    InvertOddSubbands(spare);
    DeinterleaveSlots(spare, lines);
    if (polyphaseHistory == nullptr) {
        std::memset(out, 0, sizeof(float) * 576);
        return;
    }
    if (polyphaseS16) {
        int16_t* history = static_cast<int16_t*>(polyphaseHistory) + 576 * ch;
        for (int slot = 0; slot < 18; ++slot) {
            int16_t s16[32];
            ConvertSubbandsS16(lines + 32 * slot, s16, 32);
            SynthesizeSlotS16(history, phase[ch], s16, out + 32 * slot);
        }
    } else {
        float* history = static_cast<float*>(polyphaseHistory) + 576 * ch;
        for (int slot = 0; slot < 18; ++slot) SynthesizeSlotFloat(history, phase[ch], lines + 32 * slot, out + 32 * slot);
    }
}

bool CMpegL3Base::AllocateHybridHistory(System* system, int channels) {
    hybridHistory = static_cast<float*>(system->Alloc(channels * 2304, "MP3HybridHistory", 16));
    if (hybridHistory == nullptr) return false;
    std::memset(hybridHistory, 0, size_t(channels) * 2304);
    return true;
}

bool CMpegL3Base::AllocatePolyphaseHistory(System* system, int channels, bool s16) {
    const int bytes = channels * (s16 ? 1152 : 2304);
    polyphaseHistory = system->Alloc(bytes, s16 ? "PolySynthHistoryS" : "PolySynthHistoryF", 16);
    polyphaseS16 = s16;
    if (polyphaseHistory == nullptr) return false;
    std::memset(polyphaseHistory, 0, size_t(bytes));
    return true;
}

void CMpegL3Base::FreeHistories(System* system) {
    if (hybridHistory != nullptr) system->Free(hybridHistory);
    if (polyphaseHistory != nullptr) system->Free(polyphaseHistory);
    hybridHistory = nullptr;
    polyphaseHistory = nullptr;
}

void CMpegL3Base::ClearPolyphaseHistory(int channels) {
    if (polyphaseHistory != nullptr) std::memset(polyphaseHistory, 0, size_t(channels) * (polyphaseS16 ? 1152 : 2304));
}

}  // namespace qv::audio::core::layer3
