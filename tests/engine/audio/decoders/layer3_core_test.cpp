// The Layer III core: the Huffman forms against their code lists, the
// synthesis stages against their textbook forms, and the filter bank's
// reconstruction of a signal taken apart by the matching analysis filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/audio/core/kernels.h"
#include "engine/audio/decoders/layer3_bits.h"
#include "engine/audio/decoders/layer3_core.h"
#include "engine/audio/decoders/layer3_huffman.h"
#include "engine/audio/decoders/layer3_synthesis.h"
#include "engine/audio/decoders/layer3_tables.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

using namespace qv::audio::core::layer3;
using zqaudio::BitWriter;

TEST(Layer3Huffman, EveryCodeListIsACompletePrefixCode) {
    for (int t = 0; t < CodeListCount(); ++t) {
        const CodeList& list = GetCodeList(t);
        const int n = list.dimension * list.dimension;
        double kraft = 0;
        for (int i = 0; i < n; ++i) {
            kraft += std::ldexp(1.0, -list.lengths[i]);
            ASSERT_LT(list.codes[i], 1u << list.lengths[i]) << t << " " << i;
            for (int j = 0; j < n; ++j) {
                if (i == j || list.lengths[j] < list.lengths[i]) continue;
                const bool prefix = (list.codes[j] >> (list.lengths[j] - list.lengths[i])) == list.codes[i];
                ASSERT_FALSE(prefix) << "table " << t << " code " << i << " prefixes " << j;
            }
        }
        EXPECT_EQ(kraft, 1.0) << t;
    }
}

// Every code of every table, with linbits and signs where they apply,
// written after a few filler bits and read back by the decoding forms.
TEST(Layer3Huffman, DecodingFormsReturnEveryCodedPair) {
    const int tables[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 23, 24, 31};
    for (int select : tables) {
        int listIndex = select <= 3 ? select - 1 : select <= 13 ? select - 2 : select == 15 ? 12 : select < 24 ? 13 : 14;
        const CodeList& list = GetCodeList(listIndex);
        const HuffmanTable& table = BigValueTable(select);
        ASSERT_NE(table.entries, nullptr);
        for (int x = 0; x < list.dimension; ++x)
            for (int y = 0; y < list.dimension; ++y) {
                BitWriter w;
                w.Put(5, 3);
                const int i = x * list.dimension + y;
                w.Put(list.codes[i], list.lengths[i]);
                w.Put(0, 16);
                BitReader bits;
                bits.SetBuffer(w.bytes.data(), w.bytes.data() + w.bytes.size());
                bits.GetBits(3);
                bits.RefillBefore(1 << 20);
                int entry = table.entries[bits.Peek(8)];
                int dx, dy;
                if (entry >= 0) {
                    bits.Skip(entry >> 8);
                    dx = (entry >> 4) & 15;
                    dy = entry & 15;
                } else {
                    bits.Skip(8);
                    int idx = -entry;
                    while ((entry = table.entries[idx]) < 0) idx += bits.GetBits(1) ? 1 - entry : 1;
                    dx = entry >> 4;
                    dy = entry & 15;
                }
                ASSERT_EQ(dx, x) << select;
                ASSERT_EQ(dy, y) << select;
                EXPECT_EQ(bits.BitPosition(), 3 + list.lengths[i]) << select << " " << x << " " << y;
            }
    }
    // Tables 0, 4 and 14 code nothing.
    for (int select : {0, 4, 14}) EXPECT_EQ(BigValueTable(select).entries, nullptr);
}

// The pair lookup: every code with each of its sign patterns, followed by
// any bits, decodes to the signed pair and the bits it takes, or to 0 (the
// long way) where code and signs exceed the lookup or a value is 15 (which
// may carry linbits). As the codes are complete, this covers every index.
TEST(Layer3Huffman, PairLookupDecodesCodesWithTheirSigns) {
    const int firstSelect[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 24};
    for (int listIndex = 0; listIndex < CodeListCount(); ++listIndex) {
        const CodeList& list = GetCodeList(listIndex);
        const uint16_t* pairs = BigValueTable(firstSelect[listIndex]).pairs;
        ASSERT_NE(pairs, nullptr);
        for (int x = 0; x < list.dimension; ++x)
            for (int y = 0; y < list.dimension; ++y) {
                const int i = x * list.dimension + y;
                const int signs = (x != 0) + (y != 0);
                const int length = list.lengths[i] + signs;
                const bool fits = x < 15 && y < 15 && length <= kPairLookupBits;
                const int codeBits = std::min(length, kPairLookupBits);
                for (int s = 0; s < (1 << signs); ++s) {
                    const uint32_t prefix = (uint32_t(list.codes[i]) << signs | uint32_t(s)) >> (length - codeBits);
                    const int free = kPairLookupBits - codeBits;
                    for (uint32_t low = 0; low < (1u << free); ++low) {
                        const uint16_t entry = pairs[prefix << free | low];
                        if (!fits) {
                            ASSERT_EQ(entry, 0) << listIndex << " " << x << " " << y;
                            continue;
                        }
                        const bool negativeX = x != 0 && ((s >> (signs - 1)) & 1);
                        const bool negativeY = y != 0 && (s & 1);
                        ASSERT_EQ(PairLookupX(entry), negativeX ? -x : x) << listIndex << " " << x << " " << y << " " << s;
                        ASSERT_EQ(PairLookupY(entry), negativeY ? -y : y) << listIndex << " " << x << " " << y << " " << s;
                        ASSERT_EQ(PairLookupLength(entry), length) << listIndex << " " << x << " " << y;
                    }
                }
            }
    }
}

// The count-1 lookups likewise: each quad code with each sign pattern (one
// sign bit per set value, v first) gives its values and length anywhere in
// its range of indexes.
TEST(Layer3Huffman, QuadLookupDecodesCodesWithTheirSigns) {
    uint16_t codesB[16];
    uint8_t lengthsB[16];
    for (int v = 0; v < 16; ++v) {
        codesB[v] = uint16_t(15 - v);
        lengthsB[v] = 4;
    }
    const uint16_t* codes[2] = {kCodesQuadA, codesB};
    const uint8_t* lengths[2] = {kLengthsQuadA, lengthsB};
    for (int select = 0; select < 2; ++select) {
        const uint16_t* lookup = Count1Lookup(select);
        for (int value = 0; value < 16; ++value) {
            int set[4], signs = 0;
            for (int k = 0; k < 4; ++k) signs += set[k] = (value >> (3 - k)) & 1;
            const int length = lengths[select][value] + signs;
            ASSERT_LE(length, kPairLookupBits);
            for (int s = 0; s < (1 << signs); ++s) {
                int expected[4], signBit = signs;
                for (int k = 0; k < 4; ++k) expected[k] = set[k] ? ((s >> --signBit) & 1 ? 2 : 1) : 0;
                const uint32_t prefix = uint32_t(codes[select][value]) << signs | uint32_t(s);
                const int free = kPairLookupBits - length;
                for (uint32_t low = 0; low < (1u << free); ++low) {
                    const uint16_t entry = lookup[prefix << free | low];
                    ASSERT_EQ(QuadLookupLength(entry), length) << select << " " << value;
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(QuadLookupValue(entry, k), expected[k]) << select << " " << value << " " << s << " " << k;
                }
            }
        }
    }
}

TEST(Layer3Bits, RewindReloadsThePartialByte) {
    const uint8_t data[] = {0xA5, 0x3C, 0xF0};
    BitReader bits;
    bits.SetBuffer(data, data + 3);
    EXPECT_EQ(bits.GetBits(12), 0xA53u);
    bits.RewindBits(7);
    EXPECT_EQ(bits.BitPosition(), 5);
    EXPECT_EQ(bits.GetBits(11), (0xA53CF0u >> 8) & 0x7FF);
    // Past the end the reader yields zeros but keeps counting.
    EXPECT_EQ(bits.GetBits(16), 0xF000u);
    EXPECT_EQ(bits.BitPosition(), 32);
}

TEST(Layer3Synthesis, HybridStageMatchesTheDirectImdct) {
    // Long blocks of each type, and a short block, against the textbook.
    for (int blockType : {0, 1, 2, 3}) {
        for (bool sse : {true, false}) {
            qv::audio::core::CpuFeatures::OverrideSse(sse);
            GranuleInfo gi = {};
            gi.window_switching_flag = blockType != 0;
            gi.blockType = uint8_t(blockType);
            alignas(16) float lines[576], grouped[576], history[576] = {};
            for (int i = 0; i < 576; ++i) lines[i] = float(std::sin(i * 0.37) * (1 + i % 7));
            for (int i = 0; i < 576; ++i) history[i] = float(std::cos(i * 0.11));
            alignas(16) float historyCopy[576];
            std::copy(history, history + 576, historyCopy);
            InterleaveSubbands(lines, grouped);
            HybridSynthesis(gi, grouped, history);
            const Tables& t = GetTables();
            for (int sb = 0; sb < 32; ++sb) {
                double in[18], z[36] = {};
                for (int k = 0; k < 18; ++k) in[k] = lines[sb * 18 + k];
                if (blockType == 2) {
                    zqaudio::ReferenceImdct12x3(in, z, t.imdctWindow[2]);
                } else {
                    zqaudio::ReferenceImdct36(in, z, t.imdctWindow[blockType]);
                }
                const int g = sb / 4, s = sb % 4;
                for (int j = 0; j < 18; ++j) {
                    const int at = g * 72 + j * 4 + s;
                    ASSERT_NEAR(grouped[at], z[j] + historyCopy[at], 2e-4) << blockType << " " << sb << " " << j;
                    ASSERT_NEAR(history[at], z[j + 18], 2e-4) << blockType << " " << sb << " " << j;
                }
            }
        }
    }
    qv::audio::core::CpuFeatures::OverrideSse(true);
}

// The IMDCT runs through a factored DCT-IV; on random lines of any scale,
// and on single lines (one cosine each), every value stays within 5e-6 of
// the subband's total line magnitude of the direct double-precision form,
// for each block type and a mixed block, and the four-wide form gives the
// scalar form's bits.
TEST(Layer3Synthesis, FactoredImdctFollowsTheDirectFormOnRandomLines) {
    struct Case {
        int ws, type, mixed;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 2, 1}};
    const Tables& t = GetTables();
    std::mt19937 random(38);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Case& c : cases) {
        GranuleInfo gi = {};
        gi.window_switching_flag = uint8_t(c.ws);
        gi.blockType = uint8_t(c.type);
        gi.mixed_block_flag = uint8_t(c.mixed);
        for (int trial = 0; trial < 24; ++trial) {
            alignas(16) float lines[576], grouped[2][576], history[2][576] = {};
            for (int i = 0; i < 576; ++i) {
                // Trials 0-17 hold one line per subband (line `trial`), the
                // rest random lines from 1e-3 to 1e4 in size.
                const double scale = std::pow(10.0, 3.5 * unit(random) + 0.5);
                lines[i] = trial < 18 ? (i % 18 == trial ? float(scale) : 0.0f) : float(scale * unit(random));
            }
            for (int sse = 0; sse < 2; ++sse) {
                qv::audio::core::CpuFeatures::OverrideSse(sse == 1);
                InterleaveSubbands(lines, grouped[sse]);
                HybridSynthesis(gi, grouped[sse], history[sse]);
            }
            qv::audio::core::CpuFeatures::OverrideSse(true);
            ASSERT_EQ(std::memcmp(grouped[0], grouped[1], sizeof grouped[0]), 0) << c.type << " " << trial;
            ASSERT_EQ(std::memcmp(history[0], history[1], sizeof history[0]), 0) << c.type << " " << trial;
            for (int sb = 0; sb < 32; ++sb) {
                double in[18], z[36] = {}, magnitude = 0;
                for (int k = 0; k < 18; ++k) magnitude += std::fabs(in[k] = lines[sb * 18 + k]);
                if (c.mixed && sb < 2)
                    zqaudio::ReferenceImdct36(in, z, t.imdctWindow[0]);
                else if (c.type == 2)
                    zqaudio::ReferenceImdct12x3(in, z, t.imdctWindow[2]);
                else
                    zqaudio::ReferenceImdct36(in, z, t.imdctWindow[c.type]);
                const int g = sb / 4, s = sb % 4;
                for (int j = 0; j < 18; ++j) {
                    const int at = g * 72 + j * 4 + s;
                    const double e = std::max(std::fabs(grouped[0][at] - z[j]), std::fabs(history[0][at] - z[j + 18]));
                    ASSERT_LE(e, 5e-6 * magnitude) << c.type << " " << trial << " " << sb << " " << j;
                }
            }
        }
    }
}

TEST(Layer3Synthesis, AliasReductionSkipsShortBlocksAndLimitsMixedOnes) {
    struct Case {
        int ws, type, mixed, boundaries;
    } cases[] = {{0, 0, 0, 31}, {1, 1, 0, 31}, {1, 2, 0, 0}, {1, 2, 1, 1}, {1, 3, 0, 31}};
    for (const Case& c : cases) {
        GranuleInfo gi = {};
        gi.window_switching_flag = uint8_t(c.ws);
        gi.blockType = uint8_t(c.type);
        gi.mixed_block_flag = uint8_t(c.mixed);
        float xr[576];
        for (int i = 0; i < 576; ++i) xr[i] = 1.0f;
        ReduceAliases(gi, xr);
        int changedBoundaries = 0;
        for (int sb = 0; sb < 31; ++sb)
            if (xr[18 * sb + 17] != 1.0f) ++changedBoundaries;
        EXPECT_EQ(changedBoundaries, c.boundaries) << c.type << c.mixed;
    }
}

TEST(Layer3Synthesis, FloatFilterBankMatchesTheStandardMatrixing) {
    zqaudio::ReferenceFilterBank reference;
    alignas(16) float history[576] = {};
    uint8_t phase = 1;
    for (int slot = 0; slot < 40; ++slot) {
        float s[32];
        double sd[32], expected[32];
        for (int k = 0; k < 32; ++k) sd[k] = s[k] = float(std::sin(slot * 0.7 + k * 1.3) / (1 + k));
        float out[32];
        SynthesizeSlotFloat(history, phase, s, out);
        reference.Slot(sd, expected);
        for (int j = 0; j < 32; ++j) ASSERT_NEAR(out[j] / 32768.0, expected[j], 2e-5) << slot << " " << j;
    }
}

// The factored DCT's rounding on random slots, loud and quiet: every output
// stays within 1e-5 of the slots' level of the standard matrixing (worst
// seen 5e-6, about a sixth of a 16-bit step at full scale).
TEST(Layer3Synthesis, FloatFilterBankErrorStaysSmallOnRandomSlots) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (double level : {1.0, 1e-3}) {
        zqaudio::ReferenceFilterBank reference;
        alignas(16) float history[576] = {};
        uint8_t phase = 1;
        double worst = 0;
        for (int slot = 0; slot < 200; ++slot) {
            float s[32];
            double sd[32], expected[32];
            for (int k = 0; k < 32; ++k) sd[k] = s[k] = float(level * uniform(random));
            float out[32];
            SynthesizeSlotFloat(history, phase, s, out);
            reference.Slot(sd, expected);
            for (int j = 0; j < 32; ++j) worst = std::max(worst, std::fabs(out[j] / 32768.0 - expected[j]) / level);
        }
        EXPECT_LT(worst, 1e-5) << level;
    }
}

// The vector filter bank (aligned history) and the scalar one (a history
// off the 16-byte grid) give the same bits, slot after slot.
TEST(Layer3Synthesis, VectorAndScalarFilterBanksAgreeExactly) {
    alignas(16) float aligned[576] = {};
    alignas(16) float shifted[577] = {};
    float* unaligned = shifted + 1;
    uint8_t phaseA = 1, phaseU = 1;
    for (int slot = 0; slot < 40; ++slot) {
        float s[32];
        for (int k = 0; k < 32; ++k) s[k] = float(std::sin(slot * 1.1 + k * 0.37) * (k % 3 == 0 ? 3.0 : 0.5));
        float a[32], u[32];
        SynthesizeSlotFloat(aligned, phaseA, s, a);
        SynthesizeSlotFloat(unaligned, phaseU, s, u);
        for (int j = 0; j < 32; ++j) ASSERT_EQ(a[j], u[j]) << slot << " " << j;
    }
}

// A granule's 18 slots taken four at a time from the group layout give the
// bits of one slot at a time, granule after granule (the phase runs on
// through the history's ring at both ends of a batch).
TEST(Layer3Synthesis, GranuleAtOnceMatchesSlotBySlot) {
    alignas(16) float historyGranule[576] = {}, historySlots[576] = {};
    alignas(16) float groups[576];
    uint8_t phaseG = 1, phaseS = 1;
    for (int granule = 0; granule < 5; ++granule) {
        float slots[576];
        for (int i = 0; i < 576; ++i) slots[i] = float(std::sin(granule * 3.1 + i * 0.61) * (i % 7 == 0 ? 2.0 : 0.3));
        for (int j = 0; j < 18; ++j)
            for (int sb = 0; sb < 32; ++sb) groups[(sb / 4) * 72 + j * 4 + (sb % 4)] = slots[32 * j + sb];
        float whole[576], bySlot[576];
        SynthesizeGranuleFloat(historyGranule, phaseG, groups, whole);
        for (int j = 0; j < 18; ++j) SynthesizeSlotFloat(historySlots, phaseS, slots + 32 * j, bySlot + 32 * j);
        ASSERT_EQ(phaseG, phaseS);
        for (int i = 0; i < 576; ++i) ASSERT_EQ(whole[i], bySlot[i]) << granule << " " << i;
    }
}

// The 16-bit path's vector form and its portable form give the same bits,
// also where the DCT's sums wrap and the outputs saturate.
TEST(Layer3Synthesis, VectorAndPortableSixteenBitFilterBanksAgreeExactly) {
    int16_t vector[576] = {}, portable[576] = {};
    uint8_t phaseV = 1, phaseP = 1;
    for (int slot = 0; slot < 60; ++slot) {
        int16_t s[32];
        const double level = slot < 30 ? 3000.0 : 32767.0;  // the loud half overflows
        for (int k = 0; k < 32; ++k) s[k] = int16_t(level * std::sin(slot * 0.9 + k * 2.1));
        float v[32], p[32];
        SynthesizeSlotS16(vector, phaseV, s, v);
        qv::audio::core::CpuFeatures::OverrideSse(false);
        SynthesizeSlotS16(portable, phaseP, s, p);
        qv::audio::core::CpuFeatures::OverrideSse(true);
        for (int j = 0; j < 32; ++j) ASSERT_EQ(v[j], p[j]) << slot << " " << j;
    }
    for (int i = 0; i < 576; ++i) ASSERT_EQ(vector[i], portable[i]) << i;
}

// The filter bank's analysis twin (window / 32) takes a signal apart; the
// synthesis must put it back together to within the bank's design error.
TEST(Layer3Synthesis, FilterBankReconstructsAnAnalysedSignal) {
    const double pi = 3.14159265358979323846;
    const float* window = GetTables().window;
    std::vector<double> x(32 * 60);
    for (size_t t = 0; t < x.size(); ++t) x[t] = 0.5 * std::sin(0.05 * double(t)) + 0.3 * std::sin(0.9 * double(t) + 1);
    double X[512] = {};
    alignas(16) float history[576] = {};
    uint8_t phase = 1;
    std::vector<double> y;
    for (size_t f = 0; f < x.size() / 32; ++f) {
        for (int i = 511; i >= 32; --i) X[i] = X[i - 32];
        for (int i = 0; i < 32; ++i) X[31 - i] = x[32 * f + size_t(i)];
        double Y[64] = {};
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 8; ++j) Y[i] += window[i + 64 * j] / 32768.0 / 32.0 * X[i + 64 * j];
        float s[32];
        for (int k = 0; k < 32; ++k) {
            double sum = 0;
            for (int i = 0; i < 64; ++i) sum += std::cos((2 * k + 1) * (i - 16) * pi / 64) * Y[i];
            s[k] = float(sum);
        }
        float out[32];
        SynthesizeSlotFloat(history, phase, s, out);
        for (float v : out) y.push_back(v / 32768.0);
    }
    // The bank delays by 481 samples.
    double worst = 0;
    for (size_t t = 700; t < x.size(); ++t) worst = std::max(worst, std::fabs(y[t] - x[t - 481]));
    EXPECT_LT(worst, 2e-4);
}

TEST(Layer3Synthesis, SixteenBitPathFollowsTheFloatPathAndSaturates) {
    alignas(16) float historyF[576] = {};
    int16_t history16[576] = {};
    uint8_t phaseF = 1, phase16 = 1;
    for (int slot = 0; slot < 20; ++slot) {
        float s[32];
        // Subband samples of ordinary audio: the 16-bit DCT has no headroom
        // beyond about 2.0 per output.
        for (int k = 0; k < 32; ++k) s[k] = float(0.03 * std::sin(slot * 0.3 + k));
        int16_t s16[32];
        ConvertSubbandsS16(s, s16, 32);
        float a[32], b[32];
        SynthesizeSlotFloat(historyF, phaseF, s, a);
        SynthesizeSlotS16(history16, phase16, s16, b);
        for (int j = 0; j < 32; ++j) ASSERT_NEAR(b[j], a[j], 16.0f + 0.01f * std::fabs(a[j])) << slot << " " << j;
    }
    // Conversion: round to nearest even, saturate at 2.0 and beyond, in the
    // vector form (eight at a time) and the scalar one (the rest).
    const struct {
        float in;
        int16_t out;
    } cases[] = {{2.0f, 32767},         {-2.5f, -32768},        {0.5f / 16384, 0},       {1.5f / 16384, 2},
                 {-0.5f / 16384, 0},    {2.5f / 16384, 2},      {-1.5f / 16384, -2},     {1e9f, 32767},
                 {-1e9f, -32768},       {32766.5f / 16384, 32766}, {-32767.5f / 16384, -32768}, {1.0f, 16384},
                 {-0.75f, -12288},      {100.49f / 16384, 100}};
    for (bool sse : {true, false}) {
        qv::audio::core::CpuFeatures::OverrideSse(sse);
        float in[14];
        int16_t out[14];
        for (int i = 0; i < 14; ++i) in[i] = cases[i].in;
        ConvertSubbandsS16(in, out, 14);
        for (int i = 0; i < 14; ++i) EXPECT_EQ(out[i], cases[i].out) << sse << " " << cases[i].in;
    }
    qv::audio::core::CpuFeatures::OverrideSse(true);
}

}  // namespace
