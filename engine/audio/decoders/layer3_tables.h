// Constant tables of the Layer III core: scale-factor bands, scale-factor
// lengths and partitions, the gain and power tables, the stereo ratios, the
// alias-reduction and IMDCT coefficients and the synthesis windows. The
// computed ones are filled once on first use.
#pragma once

#include <cstdint>

namespace qv::audio::core::layer3 {

constexpr int kGranuleSamples = 576;
constexpr int kSubbands = 32;
constexpr int kSlots = 18;

// Band boundaries by band row: rows 0-2 are 22050, 24000 and 16000 Hz,
// rows 3-5 are 44100, 48000 and 32000 Hz, rows 6-8 (MPEG-2.5, for the
// decoders that take it) 11025, 12000 and 8000 Hz.
extern const int16_t kLongBands[9][23];
extern const int16_t kShortBands[9][14];
extern const uint8_t kSlen[2][16];
extern const uint8_t kPretab[22];
extern const uint8_t kScaleFactorPartitions[6][3][4];
extern const int kSampleRates[9];
// D[0..256] x 65536 in this filter bank's sign convention.
extern const int32_t kSynthesisWindowHalf[257];

// 2^((g - 210) / 4) for g = 255 down to 0; the scale-factor gain 2^(-k/4)
// is entry kUnityGainIndex + k.
constexpr int kUnityGainIndex = 45;

// The IMDCT of n lines (n = 18 or 6) gives 2n values, each a DCT-IV output
// of the same lines: value i is output ImdctSource(n, i), negated from
// i = n / 2 on.
constexpr int ImdctSource(int n, int i) {
    return i < n / 2 ? i + n / 2 : i < n + n / 2 ? n + n / 2 - 1 - i : i - n - n / 2;
}

struct Tables {
    float gain[256];
    float pow43[32];               // n^(4/3) for small magnitudes
    float pow43Signed[29];         // sign(n) |n|^(4/3) at n + 14, n = -14 .. 14
    float quadSign[3];             // 0, 1, -1: a quad lookup's value codes
    float powerSegments[9][4];     // |v|^(4/3) = c0 + c1 x + c2 x^2 + c3 x^3 for |v| >= 32
    float intensityRatio[13];      // tan(pos * pi / 12); 1e11 in place of pos 6
    float lsfIntensity[2][32];     // io^k, io = 2^-0.25 or 2^-0.5
    float aliasCs[8], aliasCa[8];
    float imdctWindow[4][36];      // by block type; type 2 holds the 12-point short window
    // The IMDCTs run as a DCT-IV of the 18 (6) lines, itself two 9 (3)
    // point matrices on sums of neighbouring lines; [0] takes the even
    // sums, [1] the odd ones, [m][l].
    float imdctHalves18[2][9][9];
    float imdctHalves6[2][3][3];
    // Per output value: its window, its sign and the DCT-IV's output scale.
    float imdctFolded36[4][36];    // by block type (long blocks only)
    float imdctFolded12[12];
    // The float filter bank's 32-point DCT halves its size four times; the
    // odd half of an n-point step scales its differences by
    // 1 / (2 cos((2k + 1) pi / 2n)), k < n / 2, found at 32 - n + k.
    float dctScales[31];
    float window[512];             // D x 32768 in steps of 0.5
    // The float window as the filter bank reads it, with the matrixing's
    // signs folded in: for delay pair i, [0] and [1] weigh the even and odd
    // delay's values for outputs m (0-15), [2] and [3] for outputs 32 - m
    // (zero at m = 0); windowMiddle weighs the odd delay's value for output 16.
    alignas(16) float windowFolded[8][4][16];
    float windowMiddle[8];
    int16_t window16[512];         // about D x 16384
    int16_t dctEven[16][16];       // 16384 cos((2k + 1) r pi / 32)
    int16_t dctOdd[16][16];        // 16384 cos((2k + 1)(2r + 1) pi / 64)
};
const Tables& GetTables();

}  // namespace qv::audio::core::layer3
