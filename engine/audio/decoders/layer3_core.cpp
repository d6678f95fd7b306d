// The analysis half of the Layer III core: header and side information,
// scale factors, Huffman decoding with requantisation, scale-factor gains
// and the stereo stage.
#include "engine/audio/decoders/layer3_core.h"

#include <cpuid.h>

#include <cmath>
#include <cstring>

#include "engine/audio/core/system.h"
#include "engine/audio/decoders/layer3_huffman.h"
#include "engine/audio/decoders/layer3_tables.h"

namespace qv::audio::core::layer3 {
namespace {

// Asks CPUID leaf 1 and tests bit 23 of EDX, the MMX flag. A processor that does not offer the
// leaf counts as having no MMX.
bool DetectMmx() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (d & (1u << 23)) != 0;
}
// Filled in during static initialisation, so an initialiser in another source file that runs
// earlier would still read false.
bool gHasMmx = DetectMmx();

// Magnitudes of 32 and above, raised to 4/3 by the cubic of their octave.
float PowerOfLarge(uint32_t v) {
    // Picks the cubic by the position of the highest set bit: 32 to 63 have 26 leading zeros and
    // give segment 8, 64 to 127 give 7, and 8192 or more give 0. The value must not be zero, for
    // which the leading-zero count is undefined; DecodeHuffman queues only values from 32 up.
    int segment = __builtin_clz(v) - 18;
    if (segment > 8) segment = 8;
    if (segment < 0) segment = 0;
    const float* c = GetTables().powerSegments[segment];
    const float x = float(v);
    return (c[0] + c[1] * x) + (c[3] * x * x * x + c[2] * x * x);
}

// Large magnitudes waiting for their power. The line already holds the signed gain when it is
// queued, so Flush only multiplies it. There is room for 32 entries and no check here: whoever
// adds one must flush when count reaches 32.
struct PowerQueue {
    int index[32];
    uint32_t value[32];
    int count = 0;
    void Flush(float* xr) {
        for (int i = 0; i < count; ++i) xr[index[i]] *= PowerOfLarge(value[i]);
        count = 0;
    }
};

}  // namespace

bool HasMmx() { return gHasMmx; }
// Can switch MMX off but never on for a processor that lacks it, since the request is combined
// with a fresh detection.
void OverrideMmx(bool hasMmx) { gHasMmx = hasMmx && DetectMmx(); }

// Splits the header byte into version, rate, mode and mode extension, two bits each from the top.
// For example 0xE0 has version 3 and rate code 2, which gives sampleRateIndex 2 and bandRow 5. The
// fields are set even when headerValid comes out false, so callers must test that flag before
// decoding.
void CMpegL3Base::ParseGranuleHeader(uint32_t header) {
    const int version = int(header >> 6) & 3;
    const int rateCode = int(header >> 4) & 3;
    mode = uint8_t((header >> 2) & 3);
    modeExtension = uint8_t(header & 3);
    mLayer = 3;
    numChannels = mode == 3 ? 1 : 2;
    // MPEG-2.5 rates have no band tables and codes 1 (version) and 3 (rate)
    // are reserved: such granules are not decoded.
    headerValid = (version != 0 || acceptMpeg25) && version != 1 && rateCode != 3;
    if (version == 3) {
        mpeg1Id = 1;
        lsf = 0;
        mpeg25 = 0;
        sampleRateIndex = uint8_t(rateCode);
        bandRow = uint8_t(rateCode + 3);
    } else {
        lsf = 1;
        mpeg1Id = uint8_t(version & 1);
        mpeg25 = version == 0;
        sampleRateIndex = uint8_t(rateCode + (mpeg25 ? 6 : 3));
        if (!mpeg25)
            bandRow = uint8_t(rateCode);
        else if (acceptMpeg25)
            bandRow = uint8_t(6 + rateCode);
    }
    // Version 0 with the reserved rate code 3 would give row 9 here and sample rate index 9 below;
    // the row is held at 8 and sampleRate keeps its earlier value.
    if (bandRow > 8) bandRow = 8;
    if (sampleRateIndex < 9) sampleRate = kSampleRates[sampleRateIndex];
}

// Reads one channel's record; the order of the reads is the order of the fields in the stream. It
// returns false for a switched window with block type 0 and then stops in the middle of the
// record, so nothing after it can be read sensibly.
bool CMpegL3Base::ReadGranuleRecord(GranuleInfo& gi) {
    gi.part2_3_length = uint16_t(bits.GetBits(12));
    gi.big_values = uint16_t(bits.GetBits(9));
    gi.global_gain = uint8_t(bits.GetBits(8));
    gi.scalefac_compress = uint16_t(bits.GetBits(lsf ? 9 : 4));
    gi.window_switching_flag = uint8_t(bits.GetBits(1));
    if (gi.window_switching_flag) {
        gi.blockType = uint8_t(bits.GetBits(2));
        gi.mixed_block_flag = uint8_t(bits.GetBits(1));
        gi.table_select[0] = uint8_t(bits.GetBits(5));
        gi.table_select[1] = uint8_t(bits.GetBits(5));
        gi.table_select[2] = 0;
        for (uint8_t& g : gi.subblock_gain) g = uint8_t(bits.GetBits(3));
        if (gi.blockType == 0) return false;
        // These records carry no region counts, so they are implied. 8 with 12, or 7 with 13,
        // makes region0 + region1 + 2 equal 22, the last band edge DecodeHuffman looks up, which
        // leaves no pairs for the third table.
        gi.region0_count = (gi.blockType == 2 && !gi.mixed_block_flag) ? 8 : 7;
        if (!lsf)
            gi.region1_count = uint8_t(20 - gi.region0_count);
        else if (gi.region0_count == 7)
            gi.region1_count = 13;
    } else {
        for (uint8_t& t : gi.table_select) t = uint8_t(bits.GetBits(5));
        gi.region0_count = uint8_t(bits.GetBits(4));
        gi.region1_count = uint8_t(bits.GetBits(3));
        gi.blockType = 0;
        gi.mixed_block_flag = 0;
        for (uint8_t& g : gi.subblock_gain) g = 0;
    }
    // The half-rate formats have no such bit; there ReadScaleFactorsLsf derives preflag from
    // scalefac_compress.
    if (!lsf) gi.preflag = uint8_t(bits.GetBits(1));
    gi.scalefac_scale = int32_t(bits.GetBits(1));
    gi.count1table_select = uint8_t(bits.GetBits(1));
    // Two values per big-value pair: more than 576 values cannot be stored.
    if (gi.big_values > 288) gi.big_values = 288;
    return true;
}

bool CMpegL3Base::ReadSideInfo(int gr) {
    // The reuse flags of all channels come before the first record, and only in the second MPEG-1
    // granule. ReadScaleFactors looks at them only for that granule.
    if (!lsf && gr == 1)
        for (int ch = 0; ch < numChannels; ++ch)
            for (uint8_t& f : scfsi[ch]) f = uint8_t(bits.GetBits(1));
    for (int ch = 0; ch < numChannels; ++ch)
        if (!ReadGranuleRecord(granules[ch][lsf ? 0 : gr])) return false;
    return true;
}

// Reads the MPEG-1 scale factors with two field widths, slen1 for the lower bands and slen2 for
// the upper ones. A width of zero reads no bits and stores zero.
void CMpegL3Base::ReadScaleFactors(int ch, int gr) {
    const GranuleInfo& gi = granules[ch][gr];
    ScaleFactors& sf = scaleFactors[ch];
    const int slen1 = kSlen[0][gi.scalefac_compress & 15];
    const int slen2 = kSlen[1][gi.scalefac_compress & 15];
    if (gi.IsShort()) {
        int band = 0;
        if (gi.mixed_block_flag) {
            for (int b = 0; b < 8; ++b) sf.l[b] = int16_t(bits.GetBitsOrZero(slen1));
            band = 3;
        }
        for (int b = band; b < 12; ++b)
            for (int w = 0; w < 3; ++w) sf.s[w][b] = int16_t(bits.GetBitsOrZero(b < 6 ? slen1 : slen2));
        for (int w = 0; w < 3; ++w) sf.s[w][12] = 0;
        return;
    }
    static const int groups[5] = {0, 6, 11, 16, 21};
    for (int g = 0; g < 4; ++g) {
        // A set flag keeps the first granule's factors for this group of bands. They are still in
        // scaleFactors[ch], so the two granules must be decoded in order on the same object.
        if (gr == 1 && scfsi[ch][g]) continue;
        for (int b = groups[g]; b < groups[g + 1]; ++b) sf.l[b] = int16_t(bits.GetBitsOrZero(g < 2 ? slen1 : slen2));
    }
    // No factor is sent for the last band, yet ApplyScaleFactors reads its entry, so it has to be
    // cleared.
    sf.l[21] = sf.l[22] = 0;
}

// Reads the half-rate scale factors: scalefac_compress is unpacked into four field widths and a
// partition table, the values are read into one flat list, and the list is then dealt out to the
// bands.
void CMpegL3Base::ReadScaleFactorsLsf(int ch, int gr) {
    GranuleInfo& gi = granules[ch][gr];
    ScaleFactors& sf = scaleFactors[ch];
    int slen[4] = {0, 0, 0, 0};
    int table = 0;
    const bool intensityRight = ch == 1 && (modeExtension & 1);
    if (intensityRight) {
        // The low bit is not part of the widths, which leaves 0 to 255. A scalefac_compress of 301
        // gives c = 150 and the widths 4, 1, 0 and 0 with table 3.
        const int c = gi.scalefac_compress / 2;
        if (c < 180) {
            slen[0] = c / 36, slen[1] = (c % 36) / 6, slen[2] = c % 6, table = 3;
        } else if (c < 244) {
            slen[0] = ((c - 180) % 64) / 16, slen[1] = ((c - 180) % 16) / 4, slen[2] = (c - 180) % 4, table = 4;
        } else {
            slen[0] = (c - 244) / 3, slen[1] = (c - 244) % 3, table = 5;
        }
        gi.preflag = 0;
    } else {
        const int c = gi.scalefac_compress;
        // A mixed-radix number: 250 unpacks to the widths 3, 0, 2 and 2.
        if (c < 400) {
            slen[0] = c / 80, slen[1] = (c / 16) % 5, slen[2] = (c / 4) % 4, slen[3] = c % 4, table = 0;
            gi.preflag = 0;
        } else if (c < 500) {
            slen[0] = ((c - 400) / 4) / 5, slen[1] = ((c - 400) / 4) % 5, slen[2] = (c - 400) % 4, table = 1;
            gi.preflag = 0;
        } else {
            slen[0] = (c - 500) / 3, slen[1] = (c - 500) % 3, table = 2;
            gi.preflag = 1;
        }
    }
    const int kind = gi.IsShort() ? (gi.mixed_block_flag ? 2 : 1) : 0;
    // Starts as zeros, so bands that the partitions do not reach get factor 0. Of the 45 places,
    // long blocks use 21, short ones 36 and mixed ones at the half rates 33.
    int16_t values[45] = {};
    int n = 0;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < kScaleFactorPartitions[table][kind][p] && n < 45; ++i)
            values[n++] = int16_t(bits.GetBitsOrZero(slen[p]));
    int at = 0;
    if (kind == 0) {
        for (int b = 0; b < 21; ++b) sf.l[b] = values[at++];
        sf.l[21] = sf.l[22] = 0;
        return;
    }
    int firstShort = 0;
    if (kind == 2) {
        // The long part of a mixed block covers two subbands: 6 long bands at
        // the half rates, 8 at the full ones.
        const int longBands = lsf ? 6 : 8;
        for (int b = 0; b < longBands; ++b) sf.l[b] = values[at++];
        firstShort = 3;
    }
    for (int b = firstShort; b < 12; ++b)
        for (int w = 0; w < 3; ++w) sf.s[w][b] = values[at++];
    for (int w = 0; w < 3; ++w) sf.s[w][12] = 0;
}

// Turns the coded lines of one channel into 576 floats: pairs of big values first, then groups of
// four values of 0, 1 or -1, then zeros. part2Start is the position before the scale factors,
// because part2_3_length counts them together with the Huffman data.
void CMpegL3Base::DecodeHuffman(int ch, int gr, float* xr, int32_t part2Start) {
    const GranuleInfo& gi = granules[ch][gr];
    const Tables& t = GetTables();
    const int32_t end = part2Start + gi.part2_3_length;
    int region1 = 576, region2 = 576;
    if (gi.IsShort()) {
        // The first region ends with the third short band of every window:
        // 36 lines, but 72 at 8000 Hz, whose short bands are twice as wide.
        region1 = 3 * kShortBands[bandRow][3];
    } else {
        // The stored counts are one less than the number of bands. With their largest values, 15
        // and 7, r2 would be 24, so both indexes are held at 22.
        const int r1 = gi.region0_count + 1, r2 = gi.region0_count + gi.region1_count + 2;
        region1 = kLongBands[bandRow][r1 > 22 ? 22 : r1];
        region2 = kLongBands[bandRow][r2 > 22 ? 22 : r2];
    }
    const float g = t.gain[255 - gi.global_gain];
    const int limit = 2 * gi.big_values;
    PowerQueue queue;
    int i = 0;
    for (; i < limit; i += 2) {
        const HuffmanTable& table = BigValueTable(gi.table_select[i < region1 ? 0 : i < region2 ? 1 : 2]);
        // A table without entries codes nothing but zeros and takes no bits from the stream.
        if (table.entries == nullptr) {
            xr[i] = xr[i + 1] = 0.0f;
            continue;
        }
        // Only bytes that start before the end of this channel's data are buffered. Near the end
        // fewer bits than the lookup needs may be left; the slower way below then takes over, and
        // Peek shows the missing bits as zeros.
        bits.RefillBefore(end);
        if (bits.Count() >= kPairLookupBits) {
            // Most pairs: code and signs in one lookup. (-g) p and g (-p)
            // are the same float, so this gives the long way's values.
            const uint16_t pair = table.pairs[bits.Peek(kPairLookupBits)];
            if (pair != 0) {
                bits.Skip(PairLookupLength(pair));
                // The table is centred on index 14, so a value of -3 reads entry 11 and 0 reads
                // entry 14.
                xr[i] = g * t.pow43Signed[PairLookupX(pair) + 14];
                xr[i + 1] = g * t.pow43Signed[PairLookupY(pair) + 14];
                continue;
            }
        }
        // A non-negative entry is a complete code: length from bit 8 up, then x and y in four bits
        // each. 0x312 means 3 bits, x = 1 and y = 2.
        int entry = table.entries[bits.Peek(8)];
        int x, y;
        if (entry >= 0) {
            bits.Skip(entry >> 8);
            x = (entry >> 4) & 15;
            y = entry & 15;
        } else {
            // The code is longer than 8 bits, and the negated entry is the index where its tree
            // goes on. At a node a 0 bit steps to the next entry and a 1 bit jumps 1 - entry
            // ahead: from index 300 holding -4 that is 301 or 305. Leaves hold only x and y, with
            // no length.
            bits.Skip(8);
            int idx = -entry;
            while ((entry = table.entries[idx]) < 0) idx += bits.GetBits(1) ? 1 - entry : 1;
            x = entry >> 4;
            y = entry & 15;
        }
        const int values[2] = {x, y};
        // The stream holds the extra bits of x, the sign of x, then the same for y, so the values
        // cannot be handled out of order. A zero has no sign bit. With 4 extra bits reading 9, an
        // escape value of 15 becomes 24.
        for (int k = 0; k < 2; ++k) {
            uint32_t v = uint32_t(values[k]);
            if (v == 15 && table.linbits) v += bits.GetBits(table.linbits);
            if (v == 0) {
                xr[i + k] = 0.0f;
                continue;
            }
            const float signedGain = bits.GetBits(1) ? -g : g;
            if (v < 32) {
                xr[i + k] = signedGain * t.pow43[v];
            } else if (powerTable != nullptr) {
                xr[i + k] = signedGain * powerTable[v];
            } else {
                // Without a power table the line keeps its signed gain for now, and the queue
                // multiplies in the 4/3 power later.
                xr[i + k] = signedGain;
                queue.index[queue.count] = i + k;
                queue.value[queue.count] = v;
                if (++queue.count == 32) queue.Flush(xr);
            }
        }
    }
    // Lines still queued hold a bare gain, so this must happen before the scale-factor gains and
    // the stereo stage see them.
    queue.Flush(xr);

    const int16_t* quad = Count1Table(gi.count1table_select);
    const int quadBits = gi.count1table_select ? 4 : 6;
    const uint16_t* quadLookup = Count1Lookup(gi.count1table_select);
    // Remembers where the latest group of four began, so that it can be dropped if it turns out to
    // run past the end.
    int lastStart = i;
    while (bits.BitPosition() < end && i < 576) {
        lastStart = i;
        bits.RefillBefore(end);
        if (bits.Count() >= kPairLookupBits) {
            // Code and signs in one lookup; g times 0, 1 or -1 is the long
            // way's 0, g or -g.
            const uint16_t entry = quadLookup[bits.Peek(kPairLookupBits)];
            bits.Skip(QuadLookupLength(entry));
            for (int k = 0; k < 4; ++k)
                if (i + k < 576) xr[i + k] = g * t.quadSign[QuadLookupValue(entry, k)];
            i += 4;
            continue;
        }
        const int entry = quad[bits.Peek(quadBits)];
        bits.Skip(entry >> 8);
        for (int k = 0; k < 4; ++k) {
            float v = 0.0f;
            if ((entry >> (3 - k)) & 1) v = bits.GetBits(1) ? -g : g;
            if (i + k < 576) xr[i + k] = v;
        }
        i += 4;
    }
    // Leaves the reader at the end that the record gives, so that the next channel starts in the
    // right place. If the last group ended at 1003 with the end at 1000, three bits are given back
    // and the group's lines become zero below; unused bits before the end are skipped.
    const int32_t position = bits.BitPosition();
    if (position > end && i > lastStart && lastStart >= limit) {
        bits.RewindBits(position - end);
        i = lastStart;
    } else if (position < end) {
        bits.Skip(end - position);
    }
    for (; i < 576; ++i) xr[i] = 0.0f;
}

namespace {
void ScaleLines(float* p, float factor, int count) {
    if (factor == 1.0f) return;
    for (int i = 0; i < count; ++i) p[i] *= factor;
}
float ScaleFactorGain(int k) {
    // The index grows with the scale factor, and large sums stay on the last gain of the table.
    const int index = kUnityGainIndex + k;
    return GetTables().gain[index > 255 ? 255 : index];
}
}  // namespace

void CMpegL3Base::ApplyScaleFactors(int ch, int gr, float* xr) {
    const GranuleInfo& gi = granules[ch][gr];
    const ScaleFactors& sf = scaleFactors[ch];
    // The defaults describe a long block: 22 long bands, and a short loop that starts at its own
    // limit and so never runs.
    int longBands = 22, firstShort = 13;
    if (gi.IsShort()) {
        longBands = gi.mixed_block_flag ? (lsf ? 6 : 8) : 0;
        firstShort = gi.mixed_block_flag ? 3 : 0;
    }
    const int16_t* bounds = kLongBands[bandRow];
    for (int b = 0; b < longBands; ++b) {
        const int pre = gi.preflag ? int(kPretab[b]) : 0;
        // A factor of 3 gives 6 steps, or 12 with scalefac_scale set. The pretab boost is added
        // before the shift, so it is scaled too.
        const int k = 2 * ((int(sf.l[b]) + pre) << gi.scalefac_scale);
        ScaleLines(xr + bounds[b], ScaleFactorGain(k), bounds[b + 1] - bounds[b]);
    }
    for (int b = firstShort; b < 13; ++b) {
        const int s = kShortBands[bandRow][b], w = kShortBands[bandRow][b + 1] - s;
        for (int win = 0; win < 3; ++win) {
            // The subblock gain is not affected by scalefac_scale: factor 3, scale 1 and subblock
            // gain 1 give 2 * (6 + 4) = 20.
            const int k = 2 * ((sf.s[win][b] << gi.scalefac_scale) + 4 * gi.subblock_gain[win]);
            ScaleLines(xr + 3 * s + win * w, ScaleFactorGain(k), w);
        }
    }
}

// Undoes joint stereo in place. Intensity starts above the last non-zero line of the right
// channel, so both channels must be fully decoded first. The right channel's scale factors serve
// as intensity positions there.
void CMpegL3Base::ProcessStereo(int gr, float* xr0, float* xr1) {
    const bool ms = mode == 1 && (modeExtension & 2);
    const bool is = mode == 1 && (modeExtension & 1);
    constexpr float kInvSqrt2 = 0.70710677f;
    if (!is) {
        if (!ms) return;
        for (int i = 0; i < 576; ++i) {
            const float l = xr0[i], r = xr1[i];
            xr0[i] = (l + r) * kInvSqrt2;
            xr1[i] = (l - r) * kInvSqrt2;
        }
        return;
    }
    const GranuleInfo& gi = granules[0][gr];
    const ScaleFactors& right = scaleFactors[1];
    int8_t pos[576];
    std::memset(pos, 7, sizeof pos);
    const int16_t* sb = kShortBands[bandRow];
    const int16_t* lb = kLongBands[bandRow];
    auto setRange = [&](int from, int count, int value) {
        for (int i = from; i < from + count && i < 576; ++i) pos[i] = int8_t(value > 127 ? 127 : value);
    };
    bool longPartToo = !gi.IsShort();
    if (gi.IsShort()) {
        const int lowest = gi.mixed_block_flag ? 3 : 0;
        bool anyNonZero = false;
        for (int win = 0; win < 3; ++win) {
            // One below the lowest band stands for "nothing found" and also ends the search loop.
            // Each window has its own limit.
            int last = lowest - 1;
            for (int b = 12; b >= lowest && last == lowest - 1; --b) {
                const int s = sb[b], w = sb[b + 1] - s;
                for (int k = w - 1; k >= 0; --k)
                    if (xr1[3 * s + win * w + k] != 0.0f) {
                        last = b;
                        break;
                    }
            }
            if (last >= lowest) anyNonZero = true;
            for (int b = last + 1; b < 12; ++b) {
                const int s = sb[b], w = sb[b + 1] - s;
                setRange(3 * s + win * w, w, right.s[win][b]);
            }
            // Band 12 has no factor of its own and takes the position of band 11 in the same
            // window, including 7 if that band is not intensity coded.
            const int s11 = sb[11], w11 = sb[12] - s11;
            const int s12 = sb[12], w12 = sb[13] - s12;
            setRange(3 * s12 + win * w12, w12, pos[3 * s11 + win * w11]);
        }
        // The long part lies below the short bands, so it can be intensity coded only if the right
        // channel is empty in all three windows.
        if (gi.mixed_block_flag && !anyNonZero) {
            int last = -1;
            for (int i = 53; i >= 0; --i)
                if (xr1[i] != 0.0f) {
                    last = i;
                    break;
                }
            for (int b = 0; b < 8; ++b)
                if (lb[b] > last) setRange(lb[b], lb[b + 1] - lb[b], right.l[b]);
        }
    }
    if (longPartToo) {
        int last = 0;
        for (int i = 575; i >= 0; --i)
            if (xr1[i] != 0.0f) {
                last = i;
                break;
            }
        // A band counts only if it begins above the last non-zero line: with that line at 30, a
        // band starting at 30 stays out and one starting at 36 is taken.
        for (int b = 0; b <= 20; ++b)
            if (lb[b] > last) setRange(lb[b], lb[b + 1] - lb[b], right.l[b]);
        // The last band has no factor either and follows band 20.
        setRange(lb[21], lb[22] - lb[21], pos[lb[20]]);
    }
    const Tables& t = GetTables();
    const float* io = t.lsfIntensity[granules[0][gr].scalefac_compress & 1];
    for (int i = 0; i < 576; ++i) {
        const int p = pos[i];
        const float l = xr0[i], r = xr1[i];
        // Position 7 is no intensity; MPEG-1 positions beyond the ratio
        // table (13 to 15) are treated the same way.
        if (p == 7 || (!lsf && p > 12)) {
            if (ms) {
                xr0[i] = (l + r) * kInvSqrt2;
                xr1[i] = (l - r) * kInvSqrt2;
            }
            continue;
        }
        if (lsf) {
            // Only one side is attenuated: position 3 scales the left channel by io[2], position 4
            // the right one by io[2], and position 0 copies the left channel unchanged to both.
            float k0 = 1.0f, k1 = 1.0f;
            if (p & 1)
                k0 = io[((p + 1) / 2) & 31];
            else if (p != 0)
                k1 = io[(p / 2) & 31];
            xr0[i] = l * k0;
            xr1[i] = l * k1;
        } else {
            // Splits the left line so that the two results add up to it: a ratio of 3 gives the
            // left channel three quarters and the right one quarter.
            const float ratio = t.intensityRatio[p];
            const float rr = l / (1.0f + ratio);
            xr1[i] = rr;
            xr0[i] = rr * ratio;
        }
    }
}

void CMpegL3Base::DecodeSpectrum(int gr, float* xr) {
    const int slot = lsf ? 0 : gr;
    for (int ch = 0; ch < numChannels; ++ch) {
        // Has to be taken before the scale factors are read, since the channel's length starts
        // counting here.
        const int32_t part2Start = bits.BitPosition();
        if (mpeg1Id && !lsf)
            ReadScaleFactors(ch, slot);
        else
            ReadScaleFactorsLsf(ch, slot);
        DecodeHuffman(ch, slot, xr + 576 * ch, part2Start);
        ApplyScaleFactors(ch, slot, xr + 576 * ch);
    }
    if (numChannels == 2) ProcessStereo(slot, xr, xr + 576);
}

// Decodes one granule from the reader's cursor and returns its index, 0 or 1, or -1 on a bad
// header or record. xr must have room for 1152 floats: a failure clears all of them, while a good
// mono granule writes only the first 576.
int CMpegL3Base::ReadGranule(float* xr) {
    const uint8_t* start = bits.Cursor();
    // Restarting here makes bit positions count from this granule, as bytesConsumed needs. Bits
    // still buffered are dropped, so the cursor must be on the granule's first byte.
    bits.SetBuffer(start, bits.End());
    ParseGranuleHeader(bits.GetBits(8));
    const int gr = int(bits.GetBits(1));
    int result = gr;
    if (!headerValid || !ReadSideInfo(gr)) {
        std::memset(xr, 0, sizeof(float) * 576 * 2);
        result = -1;
    } else {
        DecodeSpectrum(gr, xr);
    }
    bits.AlignToByte();
    // Set after a failure too, but it then covers only what was read before decoding stopped.
    bytesConsumed = bits.BitPosition() / 8;
    return result;
}

}  // namespace qv::audio::core::layer3
