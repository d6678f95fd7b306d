// Constant tables of the Layer III core.
#include "engine/audio/decoders/layer3_tables.h"

#include <cmath>

namespace qv::audio::core::layer3 {

// Each row holds 23 edges for 22 bands, so band b covers lines row[b] up to but not including
// row[b + 1]. The rows do not follow the order of kSampleRates: 16000 Hz is row 2 here but entry 5
// there, so the two indices must not be swapped.
const int16_t kLongBands[9][23] = {
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    // MPEG-2.5: 11025 and 12000 Hz have the bands of 16000 Hz; 8000 Hz has
    // bands twice as wide up to line 566 and four narrow ones after it.
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
};

// A short band's edges count the lines of one window (192 in all).
const int16_t kShortBands[9][14] = {
    {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
    {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
    {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192},
};

// One index selects a pair of scale factor bit lengths, the first for the lower bands and the
// second for the upper ones. Index 11 gives 3 and 1 bits.
const uint8_t kSlen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};

const uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// [table][block kind: long, short, mixed][partition]
const uint8_t kScaleFactorPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Entry i + 3 is half of entry i, as in 44100, 22050, 11025.
const int kSampleRates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};

namespace {

constexpr double kPi = 3.14159265358979323846;

// The window's sign alternates with every 64 taps of the matrixing; its
// second half mirrors the first.
int WindowSign(int p) { return (p / 64) % 2 ? -1 : 1; }

// Even half: cos(2 pi l (m + 1/2) / n); odd half: cos(pi (2l + 1)(m + 1/2) / n).
void FillImdctHalves(int n, float* even, float* odd) {
    // The halves split the inputs by parity. Output n - 1 - m has the same even sum and the
    // negated odd sum as output m, so only n / 2 rows are stored: 9 x 9 for n = 18.
    const int h = n / 2;
    for (int m = 0; m < h; ++m)
        for (int l = 0; l < h; ++l) {
            even[m * h + l] = float(std::cos(2.0 * kPi * l * (m + 0.5) / n));
            odd[m * h + l] = float(std::cos(kPi * (2 * l + 1) * (m + 0.5) / n));
        }
}

// The halves give 2 cos(pi (m + 1/2) / 2n) times DCT-IV output m; the
// window's value i takes output ImdctSource(n, i) with the sign the IMDCT's
// symmetry gives it.
void FillImdctFolded(int n, const float* window, float* folded) {
    for (int i = 0; i < 2 * n; ++i) {
        const int m = ImdctSource(n, i);
        // With n = 18 the first 9 window values keep their sign and the other 27 are negated.
        const double sign = i < n / 2 ? 1.0 : -1.0;
        folded[i] = float(sign * window[i] / (2.0 * std::cos(kPi * (m + 0.5) / (2.0 * n))));
    }
}

// The order of steps matters: pow43 must precede pow43Signed, the IMDCT windows their folded
// forms, and window its folded runs.
void Fill(Tables& t) {
    // The index runs against the exponent: gain[45] is 1, and each step of 4 down doubles it, so
    // gain[41] is 2.
    for (int i = 0; i < 256; ++i) t.gain[i] = float(std::pow(2.0, (double(255 - i) - 210.0) / 4.0));
    for (int n = 0; n < 32; ++n) t.pow43[n] = float(std::pow(double(n), 4.0 / 3.0));
    // Offset by 14 so that negative values can index it: -8 is at element 6 and holds -16.
    for (int n = -14; n <= 14; ++n) t.pow43Signed[n + 14] = n < 0 ? -t.pow43[-n] : t.pow43[n];
    t.quadSign[0] = 0.0f;
    t.quadSign[1] = 1.0f;
    t.quadSign[2] = -1.0f;
    // Each row is a cubic in n approximating n^(4/3), constant term first, with rows going from
    // large n to small. The last row at n = 64 gives about 256.
    const float segments[9][4] = {
        {-14914.7158f, 16.4637222f, 0.000746125937f, -8.89011353e-09f},
        {-5918.90869f, 13.0672655f, 0.0011844011f, -2.82243509e-08f},
        {-2348.92065f, 10.3714952f, 0.00188011944f, -8.96067291e-08f},
        {-932.169739f, 8.23186111f, 0.00298450375f, -2.84483633e-07f},
        {-369.931793f, 6.53363276f, 0.00473760441f, -9.03179227e-07f},
        {-146.807541f, 5.18574762f, 0.00752047775f, -2.86741533e-06f},
        {-63.7530289f, 4.21532297f, 0.011353272f, -7.98262226e-06f},
        {-25.2311726f, 3.34326172f, 0.0180500429f, -2.54461447e-05f},
        {-9.95794106f, 2.64965606f, 0.0287416801f, -8.14466839e-05f},
    };
    for (int s = 0; s < 9; ++s)
        for (int c = 0; c < 4; ++c) t.powerSegments[s][c] = segments[s][c];
    // p = 6 would be tan(pi / 2), which has no finite value. At 1e11 the 1 in r / (1 + r) is lost
    // in single precision, so that quotient is exactly 1.
    for (int p = 0; p < 13; ++p) t.intensityRatio[p] = p == 6 ? 1.0e11f : float(std::tan(p * kPi / 12.0));
    for (int k = 0; k < 32; ++k) {
        t.lsfIntensity[0][k] = float(std::pow(2.0, -0.25 * k));
        t.lsfIntensity[1][k] = float(std::pow(2.0, -0.5 * k));
    }
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        // Dividing by this root makes cs * cs + ca * ca equal 1, so each butterfly is a rotation
        // that keeps the energy of its two lines.
        const double sq = std::sqrt(1.0 + c[i] * c[i]);
        t.aliasCs[i] = float(1.0 / sq);
        t.aliasCa[i] = float(c[i] / sq);
    }
    for (int i = 0; i < 36; ++i) {
        const double longWin = std::sin(kPi / 36.0 * (i + 0.5));
        t.imdctWindow[0][i] = float(longWin);
        // Long slope up, flat for 18-23, short slope down for 24-29, then zero. Window 3 is this
        // one reversed in time.
        t.imdctWindow[1][i] = float(i < 18 ? longWin : i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12.0 * (i - 18 + 0.5)) : 0.0);
        t.imdctWindow[3][i] = float(i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12.0 * (i - 6 + 0.5)) : i < 18 ? 1.0 : longWin);
        t.imdctWindow[2][i] = i < 12 ? float(std::sin(kPi / 12.0 * (i + 0.5))) : 0.0f;
    }
    FillImdctHalves(18, &t.imdctHalves18[0][0][0], &t.imdctHalves18[1][0][0]);
    FillImdctHalves(6, &t.imdctHalves6[0][0][0], &t.imdctHalves6[1][0][0]);
    // Type 2 is left out because its window has only 12 values and is folded for n = 6 below.
    for (int type : {0, 1, 3}) FillImdctFolded(18, t.imdctWindow[type], t.imdctFolded36[type]);
    FillImdctFolded(6, t.imdctWindow[2], t.imdctFolded12);
    for (int i = 0; i < 36; ++i) t.imdctFolded36[2][i] = 0.0f;
    // The sizes 32, 16, 8, 4 and 2 lie end to end at offsets 0, 16, 24, 28 and 30, 31 factors in
    // all.
    for (int n = 32; n >= 2; n /= 2)
        for (int k = 0; k < n / 2; ++k) t.dctScales[32 - n + k] = float(0.5 / std::cos((2 * k + 1) * kPi / (2.0 * n)));
    for (int p = 0; p < 512; ++p) {
        // The first sign undoes that of the mirrored tap and the second applies that of p. For p =
        // 300 the mirror is 212, with signs -1 and +1, so the value is -kSynthesisWindowHalf[212].
        const int32_t d = p <= 256 ? kSynthesisWindowHalf[p] : kSynthesisWindowHalf[512 - p] * WindowSign(512 - p) * WindowSign(p);
        t.window[p] = float(d) * 0.5f;
        t.window16[p] = int16_t(d / 4);  // halved twice, truncated toward zero
    }
    for (int i = 0; i < 8; ++i) {
        const float* w = t.window + 64 * i;
        for (int m = 0; m < 16; ++m) {
            t.windowFolded[i][0][m] = w[m];
            t.windowFolded[i][1][m] = -w[32 + m];
            // At m = 0 this would repeat w[32], already in the run above. In the next run it would
            // be w[64], which belongs to the following block and lies past the window's end for i
            // = 7.
            t.windowFolded[i][2][m] = m == 0 ? 0.0f : -w[32 - m];
            t.windowFolded[i][3][m] = m == 0 ? 0.0f : -w[64 - m];
        }
        // The four runs skip taps 16 and 48. Tap 48 is kept here; tap 16 meets a matrixing output
        // of cos((2k + 1) pi / 2), which is zero.
        t.windowMiddle[i] = -w[48];
    }
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 16; ++k) {
            // Scaled so that 16384 is 1.0, which row 0 holds throughout. Row r serves output 2r of
            // the 32-point DCT, and the odd table serves output 2r + 1.
            t.dctEven[r][k] = int16_t(int(16384.0 * std::cos((2 * k + 1) * r * kPi / 32.0) + 0.5));
            t.dctOdd[r][k] = int16_t(int(16384.0 * std::cos((2 * k + 1) * (2 * r + 1) * kPi / 64.0) + 0.5));
        }
}

}  // namespace

const Tables& GetTables() {
    // Built on the first call and once only, even if threads race to it; later calls return the
    // same object.
    static const Tables tables = [] {
        Tables t;
        Fill(t);
        return t;
    }();
    return tables;
}

}  // namespace qv::audio::core::layer3
