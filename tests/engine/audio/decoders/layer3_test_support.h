// Helpers for Layer III tests: the bit writer for hand-made granules and the
// textbook forms of the synthesis (direct IMDCT and the filter bank's
// 1024-value matrixing), computed in double precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/decoders/layer3_huffman.h"
#include "engine/audio/decoders/layer3_tables.h"
#include "tests/support/bit_writer.h"

namespace zqaudio {

// The standard synthesis filter bank, one instance per channel.
class ReferenceFilterBank {
  public:
    // 32 subband samples in, 32 output samples out (full scale 1.0).
    void Slot(const double* s, double* out) {
        const double pi = 3.14159265358979323846;
        for (int i = 1023; i >= 64; --i) mV[i] = mV[i - 64];
        for (int i = 0; i < 64; ++i) {
            double sum = 0;
            for (int k = 0; k < 32; ++k) sum += std::cos((16 + i) * (2 * k + 1) * pi / 64) * s[k];
            mV[i] = sum;
        }
        const float* window = qv::audio::core::layer3::GetTables().window;
        for (int j = 0; j < 32; ++j) {
            double sum = 0;
            for (int i = 0; i < 8; ++i) {
                sum += mV[128 * i + j] * window[64 * i + j] / 32768.0;
                sum += mV[128 * i + 96 + j] * window[64 * i + 32 + j] / 32768.0;
            }
            out[j] = sum;
        }
    }

  private:
    double mV[1024] = {};
};

// IMDCT of 18 lines to 36 values, windowed.
inline void ReferenceImdct36(const double* in, double* out, const float* window) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 36; ++i) {
        double sum = 0;
        for (int k = 0; k < 18; ++k) sum += in[k] * std::cos(pi / 72 * (2 * i + 19) * (2 * k + 1));
        out[i] = sum * window[i];
    }
}

// Three 12-point IMDCTs of a short block's windows (lines w, w + 3, ...),
// windowed and added at values 6 + 6w .. 17 + 6w of `out` (36, zeroed).
inline void ReferenceImdct12x3(const double* in, double* out, const float* window) {
    const double pi = 3.14159265358979323846;
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 12; ++i) {
            double sum = 0;
            for (int k = 0; k < 6; ++k) sum += in[w + 3 * k] * std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1));
            out[6 + 6 * w + i] += sum * window[i];
        }
}

}  // namespace zqaudio

namespace zqaudio {

// A big-value Huffman table: its table_select, code list and linbits.
struct PairTable {
    int select, list, linbits;
};
constexpr PairTable kTable1{1, 0, 0};       // magnitudes 0 and 1
constexpr PairTable kTable23{23, 13, 13};   // the 16 x 16 code list with 13 linbits: magnitudes to 8206

// One big-value pair: the code, then x's linbits and sign, then y's.
inline void PutPair(BitWriter& w, const PairTable& t, int x, int y) {
    const qv::audio::core::layer3::CodeList& list = qv::audio::core::layer3::GetCodeList(t.list);
    const int top = t.linbits != 0 ? 15 : list.dimension - 1;
    const int ax = std::min(std::abs(x), top), ay = std::min(std::abs(y), top);
    const int i = ax * list.dimension + ay;
    w.Put(list.codes[i], list.lengths[i]);
    if (t.linbits != 0 && ax == 15) w.Put(uint32_t(std::abs(x) - 15), t.linbits);
    if (x != 0) w.Put(x < 0, 1);
    if (t.linbits != 0 && ay == 15) w.Put(uint32_t(std::abs(y) - 15), t.linbits);
    if (y != 0) w.Put(y < 0, 1);
}

// Lines as a decoder requantises them, in double precision: sign(x) |x|^(4/3)
// times 2^exponent.
inline std::vector<double> RequantisedLines(const std::vector<int>& lines, int exponent) {
    std::vector<double> out(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const double x = lines[i];
        out[i] = (x < 0 ? -1.0 : 1.0) * std::pow(std::fabs(x), 4.0 / 3.0) * std::pow(2.0, exponent);
    }
    return out;
}

// A hand-made MPEG-1 44.1 kHz granule of long blocks, coded with one table
// in every region: with table 1 at global gain 210 every channel's lines
// (-1, 0 or +1) requantise to exactly -1, 0 or +1.
struct GranuleLayout {
    int channels = 1;
    int mode = 3;  // 3 single channel, 0 stereo
    int globalGain = 210;  // lines scale by 2^((globalGain - 210) / 4)
    PairTable table = kTable1;
    std::vector<std::vector<int>> lines;  // per channel, up to 576
};

inline std::vector<uint8_t> MakeGranule(const GranuleLayout& layout, int granuleIndex = 0) {
    // Huffman part of each channel first, to know part2_3_length.
    std::vector<BitWriter> parts(size_t(layout.channels));
    std::vector<int> bigValues(size_t(layout.channels));
    for (int ch = 0; ch < layout.channels; ++ch) {
        const std::vector<int>& l = layout.lines[size_t(ch)];
        int extent = 0;
        for (int i = 0; i < int(l.size()); ++i)
            if (l[size_t(i)] != 0) extent = i + 1;
        const int pairs = (extent + 1) / 2;
        bigValues[size_t(ch)] = pairs;
        for (int p = 0; p < pairs; ++p) {
            const int x = 2 * p < int(l.size()) ? l[size_t(2 * p)] : 0;
            const int y = 2 * p + 1 < int(l.size()) ? l[size_t(2 * p + 1)] : 0;
            PutPair(parts[size_t(ch)], layout.table, x, y);
        }
    }
    BitWriter w;
    w.Put(3, 2);  // MPEG-1
    w.Put(0, 2);  // 44100 Hz
    w.Put(uint32_t(layout.mode), 2);
    w.Put(0, 2);
    w.Put(uint32_t(granuleIndex), 1);
    if (granuleIndex == 1)
        for (int ch = 0; ch < layout.channels; ++ch) w.Put(0, 4);
    for (int ch = 0; ch < layout.channels; ++ch) {
        w.Put(uint32_t(parts[size_t(ch)].BitCount()), 12);
        w.Put(uint32_t(bigValues[size_t(ch)]), 9);
        w.Put(uint32_t(layout.globalGain), 8);
        w.Put(0, 4);   // no scale-factor bits
        w.Put(0, 1);   // no window switching
        for (int r = 0; r < 3; ++r) w.Put(uint32_t(layout.table.select), 5);  // one table in all three regions
        w.Put(15, 4);  // region boundaries far up
        w.Put(7, 3);
        w.Put(0, 3);   // preflag, scalefac_scale, count1 table
    }
    for (int ch = 0; ch < layout.channels; ++ch) {
        const BitWriter& p = parts[size_t(ch)];
        const int n = p.BitCount();
        for (int b = 0; b < n; ++b) w.Put((p.bytes[size_t(b / 8)] >> (7 - b % 8)) & 1, 1);
    }
    return w.bytes;
}

// The textbook decoding of such granules, one channel, granule after
// granule: alias reduction, IMDCT with overlap, frequency inversion and the
// filter bank. Output in full scale 1.0.
class ReferenceChannel {
  public:
    std::vector<double> Granule(const std::vector<int>& lines, double scale = 1.0) {
        std::vector<double> values(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) values[i] = lines[i] * scale;
        return Granule(values);
    }
    // Requantised lines.
    std::vector<double> Granule(const std::vector<double>& lines) {
        const qv::audio::core::layer3::Tables& t = qv::audio::core::layer3::GetTables();
        double xr[576] = {};
        for (size_t i = 0; i < lines.size() && i < 576; ++i) xr[i] = lines[i];
        for (int sb = 0; sb < 31; ++sb)
            for (int i = 0; i < 8; ++i) {
                const double a = xr[18 * sb + 17 - i], b = xr[18 * (sb + 1) + i];
                xr[18 * sb + 17 - i] = a * t.aliasCs[i] - b * t.aliasCa[i];
                xr[18 * (sb + 1) + i] = b * t.aliasCs[i] + a * t.aliasCa[i];
            }
        double sub[18][32];
        for (int sb = 0; sb < 32; ++sb) {
            double z[36];
            ReferenceImdct36(xr + 18 * sb, z, t.imdctWindow[0]);
            for (int j = 0; j < 18; ++j) {
                double v = z[j] + mOverlap[sb][j];
                mOverlap[sb][j] = z[j + 18];
                if ((sb & 1) && (j & 1)) v = -v;
                sub[j][sb] = v;
            }
        }
        std::vector<double> out;
        for (int j = 0; j < 18; ++j) {
            double o[32];
            mBank.Slot(sub[j], o);
            out.insert(out.end(), o, o + 32);
        }
        return out;
    }

  private:
    double mOverlap[32][18] = {};
    ReferenceFilterBank mBank;
};

// The spectral lines of granule g of the test streams below.
inline std::vector<int> Mp3TestLines(int g) {
    std::vector<int> l(576, 0);
    for (int i = 0; i < 10; ++i) l[size_t((i * 29 + g * 13) % 280)] = ((i + g) % 3) - 1;
    l[size_t(1 + g % 4)] = 1;
    return l;
}

// Mono MPEG-1 frames at 128 kbit/s, 44100 Hz (417 bytes, 17 side bytes):
// frame f's main data starts `lookBack` bytes before its own main-data area
// (in the previous frame's), except for the first frame.
inline std::vector<uint8_t> MakeMonoMp3Stream(int frames, int lookBack, bool crc = false) {
    constexpr int kFrameBytes = 417;
    const int areaBytes = kFrameBytes - 4 - 17 - (crc ? 2 : 0);
    std::vector<uint8_t> stream(size_t(frames) * kFrameBytes, 0);
    std::vector<uint8_t> mainStream(size_t(frames) * size_t(areaBytes) + 64, 0);
    for (int f = 0; f < frames; ++f) {
        const int start = f == 0 ? 0 : f * areaBytes - lookBack;
        BitWriter side, main;
        int lengths[2];
        for (int gr = 0; gr < 2; ++gr) {
            GranuleLayout layout;
            layout.lines.push_back(Mp3TestLines(2 * f + gr));
            // A mono granule of the granule form: 9 bits of header and index,
            // a 59-bit record whose first field is part2_3_length, then the
            // channel's main data.
            std::vector<uint8_t> granule = MakeGranule(layout);
            const int part23 = int(granule[1] & 0x7F) << 5 | granule[2] >> 3;
            lengths[gr] = part23;
            for (int b = 0; b < part23; ++b) {
                const int at = 9 + 59 + b;
                main.Put((granule[size_t(at / 8)] >> (7 - at % 8)) & 1, 1);
            }
        }
        side.Put(uint32_t(f == 0 ? 0 : lookBack), 9);
        side.Put(0, 5);
        side.Put(0, 4);
        for (int gr = 0; gr < 2; ++gr) {
            const std::vector<int> l = Mp3TestLines(2 * f + gr);
            int extent = 0;
            for (int i = 0; i < 576; ++i)
                if (l[size_t(i)] != 0) extent = i + 1;
            side.Put(uint32_t(lengths[gr]), 12);
            side.Put(uint32_t((extent + 1) / 2), 9);
            side.Put(210, 8);
            side.Put(0, 4);
            side.Put(0, 1);
            side.Put(1, 5);
            side.Put(1, 5);
            side.Put(1, 5);
            side.Put(15, 4);
            side.Put(7, 3);
            side.Put(0, 3);
        }
        uint8_t* frame = stream.data() + size_t(f) * kFrameBytes;
        frame[0] = 0xFF;
        frame[1] = crc ? 0xFA : 0xFB;
        frame[2] = 0x90;
        frame[3] = 0xC0;
        int at = 4;
        if (crc) {
            frame[4] = 0x12;
            frame[5] = 0x34;
            at = 6;
        }
        for (size_t i = 0; i < side.bytes.size(); ++i) frame[at + int(i)] = side.bytes[i];
        for (size_t i = 0; i < main.bytes.size(); ++i) mainStream[size_t(start) + i] = main.bytes[i];
    }
    for (int f = 0; f < frames; ++f) {
        uint8_t* frame = stream.data() + size_t(f) * kFrameBytes;
        const int at = 4 + (crc ? 2 : 0) + 17;
        for (int i = 0; i < areaBytes; ++i) frame[at + i] = mainStream[size_t(f * areaBytes + i)];
    }
    return stream;
}

}  // namespace zqaudio
