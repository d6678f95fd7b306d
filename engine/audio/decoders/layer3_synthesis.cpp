// The synthesis stages of the Layer III core.
#include "engine/audio/decoders/layer3_synthesis.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <type_traits>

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
    // Each slot's four subbands of a group lie side by side.
    for (int j = 0; j < 18; ++j)
        for (int g = 0; g < 8; ++g) std::memcpy(out + j * 32 + 4 * g, in + g * 72 + j * 4, sizeof(float) * 4);
}

// The matrixing values of one slot follow from its DCT outputs A: for row
// r of the 64, V[r] = A[r + 16] (r < 16), 0 (r = 16), -A[48 - r] (r 17-47),
// -A[0] (r = 48), -A[r - 48] (r > 48). Output j takes rows j of the even
// delays and rows 32 + j of the odd ones.
namespace {

inline SubbandLanes operator*(SubbandLanes a, SubbandLanes b) { return {_mm_mul_ps(a.v, b.v)}; }

// Loads and stores of one lane (scalar form) or four (16-byte aligned).
template <typename V>
inline V LoadLanes(const float* p) {
    if constexpr (std::is_same_v<V, float>)
        return *p;
    else
        return {_mm_load_ps(p)};
}
inline void StoreLanes(float* p, float v) { *p = v; }
inline void StoreLanes(float* p, SubbandLanes v) { _mm_store_ps(p, v.v); }

// A DCT-II of N values, X[q] = sum of x[k] cos(q (2k + 1) pi / 2N), by
// halving: the even outputs are the half-size DCT of x[k] + x[N - 1 - k],
// and since cos((2r + 1) t) 2 cos(t) = cos(2r t) + cos(2(r + 1) t), the odd
// ones are neighbour sums of the half-size DCT of the differences scaled by
// 1 / (2 cos((2k + 1) pi / 2N)). 80 multiplies for 32 points.
template <int N, typename V>
inline void HalvingDct(const V* x, V* X, const float* scales) {
    if constexpr (N == 1) {
        X[0] = x[0];
    } else {
        constexpr int h = N / 2;
        const float* c = scales + 32 - N;
        V sums[h], differences[h], even[h], odd[h];
        for (int k = 0; k < h; ++k) {
            sums[k] = x[k] + x[N - 1 - k];
            differences[k] = (x[k] - x[N - 1 - k]) * c[k];
        }
        HalvingDct<h>(sums, even, scales);
        HalvingDct<h>(differences, odd, scales);
        for (int r = 0; r < h; ++r) X[2 * r] = even[r];
        for (int r = 0; r + 1 < h; ++r) X[2 * r + 1] = odd[r] + odd[r + 1];
        X[N - 1] = odd[h - 1];
    }
}

// The history keeps each slot's DCT outputs A as one record of 36 floats:
// A[16 + m] at m (0-15) and A[16 - m] at 16 + m (0-16), which is what the
// windowing reads of a slot, in its order: by the row rules above, outputs
// m and 32 - m both take A[16 + m] of the even delays and A[16 - m] of the
// odd ones. Sixteen records fill the channel's 576 floats; the 16-bit path
// keeps its DCT values in the same records of int16.
constexpr int kRecordValues = 36;

template <typename T>
inline void WriteRecord(const T* a, T* record) {
    for (int m = 0; m < 16; ++m) record[m] = a[16 + m];
    for (int m = 0; m <= 16; ++m) record[16 + m] = a[16 - m];
}

// The window over the 16 delays, W outputs at a time (V holds W lanes);
// both forms add the same terms in the same order.
template <typename V, int W>
void WindowRecords(const float* history, int phase, float* out) {
    const Tables& t = GetTables();
    alignas(16) float high[16];
    for (int m = 0; m < 16; m += W) {
        V low{}, upper{};
        for (int i = 0; i < 8; ++i) {
            const float* even = history + kRecordValues * ((phase + 2 * i) & 15);
            const float* odd = history + kRecordValues * ((phase + 2 * i + 1) & 15);
            const V a = LoadLanes<V>(even + m), r = LoadLanes<V>(odd + 16 + m);
            const float(*w)[16] = t.windowFolded[i];
            low = low + (a * LoadLanes<V>(w[0] + m) + r * LoadLanes<V>(w[1] + m));
            upper = upper + (a * LoadLanes<V>(w[2] + m) + r * LoadLanes<V>(w[3] + m));
        }
        StoreLanes(out + m, low);
        StoreLanes(high + m, upper);
    }
    float middle = 0.0f;
    for (int i = 0; i < 8; ++i)
        middle = middle + history[kRecordValues * ((phase + 2 * i + 1) & 15) + 32] * t.windowMiddle[i];
    out[16] = middle;
    for (int m = 1; m < 16; ++m) out[32 - m] = high[m];
}

void WindowSlotFloat(const float* history, int phase, float* out) {
    if (CpuFeatures::HasSse() && Aligned16(history))
        WindowRecords<SubbandLanes, 4>(history, phase, out);
    else
        WindowRecords<float, 1>(history, phase, out);
}

// Four slots' DCTs at once, a slot per lane, from the group layout (slots
// first .. first + 3), split into their records.
void DctFourSlots(const float* groups, int first, float (*records)[kRecordValues]) {
    SubbandLanes x[32], a[32];
    for (int g = 0; g < 8; ++g) {
        const float* rows = groups + 72 * g + 4 * first;
        __m128 r0 = _mm_load_ps(rows), r1 = _mm_load_ps(rows + 4), r2 = _mm_load_ps(rows + 8),
               r3 = _mm_load_ps(rows + 12);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        x[4 * g] = {r0};
        x[4 * g + 1] = {r1};
        x[4 * g + 2] = {r2};
        x[4 * g + 3] = {r3};
    }
    HalvingDct<32>(x, a, GetTables().dctScales);
    for (int b = 0; b < 4; ++b) {
        __m128 f0 = a[16 + 4 * b].v, f1 = a[17 + 4 * b].v, f2 = a[18 + 4 * b].v, f3 = a[19 + 4 * b].v;
        _MM_TRANSPOSE4_PS(f0, f1, f2, f3);
        _mm_store_ps(records[0] + 4 * b, f0);
        _mm_store_ps(records[1] + 4 * b, f1);
        _mm_store_ps(records[2] + 4 * b, f2);
        _mm_store_ps(records[3] + 4 * b, f3);
        __m128 b0 = a[16 - 4 * b].v, b1 = a[15 - 4 * b].v, b2 = a[14 - 4 * b].v, b3 = a[13 - 4 * b].v;
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        _mm_store_ps(records[0] + 16 + 4 * b, b0);
        _mm_store_ps(records[1] + 16 + 4 * b, b1);
        _mm_store_ps(records[2] + 16 + 4 * b, b2);
        _mm_store_ps(records[3] + 16 + 4 * b, b3);
    }
    alignas(16) float first4[4];
    _mm_store_ps(first4, a[0].v);
    for (int l = 0; l < 4; ++l) records[l][32] = first4[l];
}
}  // namespace

void SynthesizeSlotFloat(float* history, uint8_t& phase, const float* slot, float* out) {
    phase = uint8_t((phase + 15) & 15);
    float a[32];
    HalvingDct<32>(slot, a, GetTables().dctScales);
    WriteRecord(a, history + kRecordValues * phase);
    WindowSlotFloat(history, phase, out);
}

void SynthesizeGranuleFloat(float* history, uint8_t& phase, const float* groups, float* out) {
    if (!CpuFeatures::HasSse() || !Aligned16(history) || !Aligned16(groups)) {
        for (int j = 0; j < 18; ++j) {
            float slot[32];
            for (int sb = 0; sb < 32; ++sb) slot[sb] = groups[(sb / 4) * 72 + j * 4 + (sb % 4)];
            SynthesizeSlotFloat(history, phase, slot, out + 32 * j);
        }
        return;
    }
    // Slots 0-15 four at a time, then 14-17 of which the last two are new.
    // A slot's record is stored just before its windowing, which still
    // reads the record the next slot overwrites.
    for (int first : {0, 4, 8, 12, 14}) {
        alignas(16) float records[4][kRecordValues];
        DctFourSlots(groups, first, records);
        for (int l = first == 14 ? 2 : 0; l < 4; ++l) {
            phase = uint8_t((phase + 15) & 15);
            std::memcpy(history + kRecordValues * phase, records[l], sizeof(float) * 33);
            WindowRecords<SubbandLanes, 4>(history, phase, out + 32 * (first + l));
        }
    }
}

void ConvertSubbandsS16(const float* in, int16_t* out, int count) {
    int i = 0;
    if (CpuFeatures::HasSse()) {
        // Clamped before the conversion, which rounds to nearest even.
        const __m128 scale = _mm_set1_ps(16384.0f), top = _mm_set1_ps(32767.0f), bottom = _mm_set1_ps(-32768.0f);
        for (; i + 8 <= count; i += 8) {
            const __m128 low = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(in + i), scale), top), bottom);
            const __m128 high = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4), scale), top), bottom);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_packs_epi32(_mm_cvtps_epi32(low), _mm_cvtps_epi32(high)));
        }
    }
    for (; i < count; ++i) {
        float v = in[i] * 16384.0f;
        v = v < 32767.0f ? v : 32767.0f;  // the vector form's order: a NaN ends at the top
        v = v > -32768.0f ? v : -32768.0f;
        out[i] = int16_t(std::nearbyint(v));
    }
}

namespace {

// The 16-bit path's tables as its vector form reads them. `rows` are the
// DCT's rows in record order: position p holds value A[16 + p] (p < 16) or
// A[32 - p], an even value (dctEven row, taking the sums y) at even p and
// an odd one (dctOdd row, taking the differences z) at odd p. `pairs` is
// the window with the matrixing's signs folded in, in pairs for the
// multiply-accumulate instructions: for delay pair i, [0] holds (even
// weight, odd weight) of output m at 2m and 2m + 1, [1] those of output
// 32 - m (zero at m = 0); `middle` weighs the odd delay's value for output
// 16. No window value is -32768, so each negation is exact.
struct Synthesis16Tables {
    alignas(16) int16_t rows[33][16];
    alignas(16) int16_t pairs[8][2][32];
    int16_t middle[8];
    explicit Synthesis16Tables(const Tables& t) {
        for (int p = 0; p <= 32; ++p) {
            const int q = p < 16 ? 16 + p : 32 - p;
            const int16_t* row = q % 2 == 0 ? t.dctEven[q / 2] : t.dctOdd[q / 2];
            for (int k = 0; k < 16; ++k) rows[p][k] = row[k];
        }
        for (int i = 0; i < 8; ++i) {
            const int16_t* w = t.window16 + 64 * i;
            for (int m = 0; m < 16; ++m) {
                pairs[i][0][2 * m] = w[m];
                pairs[i][0][2 * m + 1] = int16_t(-w[32 + m]);
                pairs[i][1][2 * m] = m == 0 ? int16_t(0) : int16_t(-w[32 - m]);
                pairs[i][1][2 * m + 1] = m == 0 ? int16_t(0) : int16_t(-w[64 - m]);
            }
            middle[i] = int16_t(-w[48]);
        }
    }
};

const Synthesis16Tables& GetSynthesis16Tables() {
    static const Synthesis16Tables tables(GetTables());
    return tables;
}

// A windowed sum (wrapping 32 bits) shifted and saturated to 16 bits.
inline float SaturatedOutput(uint32_t sum) {
    const int32_t v = int32_t(sum) >> 13;
    return float(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// The totals of four vectors of four partial sums each, in one vector.
inline __m128i RowTotals(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    const __m128i s0 = _mm_add_epi32(_mm_unpacklo_epi32(m0, m1), _mm_unpackhi_epi32(m0, m1));
    const __m128i s1 = _mm_add_epi32(_mm_unpacklo_epi32(m2, m3), _mm_unpackhi_epi32(m2, m3));
    return _mm_add_epi32(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
}

// One DCT row's partial sums over 16 inputs (two halves of eight).
inline __m128i RowSum(const int16_t* row, const __m128i* in) {
    return _mm_add_epi32(_mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(row)), in[0]),
                         _mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(row + 8)), in[1]));
}

// The low 16 bits of each lane after the shift, as the scalar casts keep them.
inline __m128i Low16(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(_mm_srai_epi32(v, 14), 16), 16); }

// The DCT straight into the slot's record and the window over the records,
// with the multiply-accumulate instructions the sums follow: wrapping 32-bit
// sums in any order give the portable form's bits.
void SynthesizeSlotS16Sse(int16_t* history, int phase, const int16_t* y, const int16_t* z, float* out) {
    const __m128i yv[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 8))};
    const __m128i zv[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(z)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + 8))};
    const Synthesis16Tables& w = GetSynthesis16Tables();
    int16_t* record = history + kRecordValues * phase;
    for (int p = 0; p < 32; p += 8) {
        __m128i totals[2];
        for (int h = 0; h < 2; ++h) {
            const int16_t(*rows)[16] = w.rows + p + 4 * h;
            totals[h] = Low16(RowTotals(RowSum(rows[0], yv), RowSum(rows[1], zv), RowSum(rows[2], yv),
                                        RowSum(rows[3], zv)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(record + p), _mm_packs_epi32(totals[0], totals[1]));
    }
    const __m128i zero = _mm_setzero_si128();
    record[32] = int16_t(_mm_cvtsi128_si32(Low16(RowTotals(RowSum(w.rows[32], yv), zero, zero, zero))));

    __m128i low[4], high[4];
    for (int b = 0; b < 4; ++b) low[b] = high[b] = _mm_setzero_si128();
    uint32_t middle = 0;
    for (int i = 0; i < 8; ++i) {
        const int16_t* even = history + kRecordValues * ((phase + 2 * i) & 15);
        const int16_t* odd = history + kRecordValues * ((phase + 2 * i + 1) & 15);
        const __m128i* lowPairs = reinterpret_cast<const __m128i*>(w.pairs[i][0]);
        const __m128i* highPairs = reinterpret_cast<const __m128i*>(w.pairs[i][1]);
        for (int h = 0; h < 2; ++h) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(even + 8 * h));
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(odd + 16 + 8 * h));
            const __m128i first = _mm_unpacklo_epi16(a, r), second = _mm_unpackhi_epi16(a, r);
            low[2 * h] = _mm_add_epi32(low[2 * h], _mm_madd_epi16(first, _mm_load_si128(lowPairs + 2 * h)));
            low[2 * h + 1] =
                _mm_add_epi32(low[2 * h + 1], _mm_madd_epi16(second, _mm_load_si128(lowPairs + 2 * h + 1)));
            high[2 * h] = _mm_add_epi32(high[2 * h], _mm_madd_epi16(first, _mm_load_si128(highPairs + 2 * h)));
            high[2 * h + 1] =
                _mm_add_epi32(high[2 * h + 1], _mm_madd_epi16(second, _mm_load_si128(highPairs + 2 * h + 1)));
        }
        middle += uint32_t(int32_t(w.middle[i]) * odd[32]);
    }
    alignas(16) float upper[16];
    for (int b = 0; b < 4; ++b) {
        // packs saturates; the unpack and shift widen back with the sign.
        const __m128i lowClamped = _mm_packs_epi32(_mm_srai_epi32(low[b], 13), _mm_setzero_si128());
        const __m128i highClamped = _mm_packs_epi32(_mm_srai_epi32(high[b], 13), _mm_setzero_si128());
        _mm_storeu_ps(out + 4 * b, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(lowClamped, lowClamped), 16)));
        _mm_store_ps(upper + 4 * b, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(highClamped, highClamped), 16)));
    }
    out[16] = SaturatedOutput(middle);
    for (int m = 1; m < 16; ++m) out[32 - m] = upper[m];
}

}  // namespace

void SynthesizeSlotS16(int16_t* history, uint8_t& phase, const int16_t* s, float* out) {
    const Tables& t = GetTables();
    phase = uint8_t((phase + 15) & 15);
    int16_t y[16], z[16];
    for (int k = 0; k < 16; ++k) {
        y[k] = int16_t(uint16_t(s[k]) + uint16_t(s[31 - k]));
        z[k] = int16_t(uint16_t(s[k]) - uint16_t(s[31 - k]));
    }
    if (CpuFeatures::HasSse()) {
        SynthesizeSlotS16Sse(history, phase, y, z, out);
        return;
    }
    int16_t a[32];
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
    WriteRecord(a, history + kRecordValues * phase);
    const Synthesis16Tables& w = GetSynthesis16Tables();
    uint32_t low[16] = {}, high[16] = {}, middle = 0;
    for (int i = 0; i < 8; ++i) {
        const int16_t* even = history + kRecordValues * ((phase + 2 * i) & 15);
        const int16_t* odd = history + kRecordValues * ((phase + 2 * i + 1) & 15);
        for (int m = 0; m < 16; ++m) {
            low[m] += uint32_t(w.pairs[i][0][2 * m] * even[m] + w.pairs[i][0][2 * m + 1] * odd[16 + m]);
            high[m] += uint32_t(w.pairs[i][1][2 * m] * even[m] + w.pairs[i][1][2 * m + 1] * odd[16 + m]);
        }
        middle += uint32_t(int32_t(w.middle[i]) * odd[32]);
    }
    for (int m = 0; m < 16; ++m) out[m] = SaturatedOutput(low[m]);
    out[16] = SaturatedOutput(middle);
    for (int m = 1; m < 16; ++m) out[32 - m] = SaturatedOutput(high[m]);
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
    if (polyphaseHistory == nullptr) {
        std::memset(out, 0, sizeof(float) * 576);
        return;
    }
    if (polyphaseS16) {
        DeinterleaveSlots(spare, lines);
        int16_t* history = static_cast<int16_t*>(polyphaseHistory) + 576 * ch;
        for (int slot = 0; slot < 18; ++slot) {
            int16_t s16[32];
            ConvertSubbandsS16(lines + 32 * slot, s16, 32);
            SynthesizeSlotS16(history, phase[ch], s16, out + 32 * slot);
        }
    } else {
        SynthesizeGranuleFloat(static_cast<float*>(polyphaseHistory) + 576 * ch, phase[ch], spare, out);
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
