// Sample assets for the player tests: the bit-packed header, PCM16 blocks
// and the expected float samples.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/bit_writer.h"

namespace zqaudio {

struct AssetSpec {
    int codec = 2;  // Pcm16Big
    int channels = 2;
    int rate = 48000;
    int playType = 0;
    bool looped = false;
    int numSamples = 0;
    int loopStart = 0;
    int ramSamples = 0;
    int loopStreamOffset = 0;
};

inline std::vector<uint8_t> AssetHeader(const AssetSpec& s) {
    BitWriter w;
    w.Put(0, 4);
    w.Put(uint32_t(s.codec), 4);
    w.Put(uint32_t(s.channels - 1), 6);
    w.Put(uint32_t(s.rate), 18);
    w.Put(uint32_t(s.playType), 2);
    w.Put(s.looped ? 1 : 0, 1);
    w.Put(uint32_t(s.numSamples), 29);
    if (s.looped) w.Put(uint32_t(s.loopStart), 32);
    if (s.playType == 2) w.Put(uint32_t(s.ramSamples), 32);
    const bool loopInStream = s.looped && (s.playType == 1 || (s.playType == 2 && s.loopStart >= s.ramSamples));
    if (loopInStream) w.Put(uint32_t(s.loopStreamOffset), 32);
    return w.bytes;
}

// The value of sample i of channel c in every test asset.
inline int16_t TestSample(int i, int c) { return int16_t(((i * 37 + c * 1000) % 20000) - 10000); }
inline float TestFloat(int i, int c) { return float(TestSample(i, c)) / 32768.0f; }

// One PCM16 big-endian block of samples [first, first + n), `last` sets bit 31.
inline std::vector<uint8_t> PcmBlock(int first, int n, int channels, bool last = false) {
    std::vector<uint8_t> b;
    const uint32_t size = uint32_t(8 + 2 * channels * n) | (last ? 0x80000000u : 0u);
    for (int k = 3; k >= 0; --k) b.push_back(uint8_t(size >> (8 * k)));
    for (int k = 3; k >= 0; --k) b.push_back(uint8_t(uint32_t(n) >> (8 * k)));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) {
            const uint16_t v = uint16_t(TestSample(first + i, c));
            b.push_back(uint8_t(v >> 8));
            b.push_back(uint8_t(v));
        }
    return b;
}

}  // namespace zqaudio
