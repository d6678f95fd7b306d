// The XAS block format shared by its decoders and encoders: 4-bit ADPCM
// with a second-order predictor chosen from four fixed filters and a shift
// per 32-sample run.
//
// A run starts with two header words of two bytes each: the low nibble of
// the first byte is a parameter (the filter in the first word, the shift in
// the second); its high nibble and the second byte form a 16-bit sample
// whose low four bits are zero. Fifteen data bytes follow, high nibble
// first, giving samples 2 to 31.
#pragma once

#include <cstdint>

namespace qv::audio::core::xas {

constexpr int kRunSamples = 32;
constexpr int kDataBytes = 15;
constexpr int kXas0BlockBytesPerChannel = 19;
constexpr int kXas1BlockBytes = 76;  // per channel, four runs
constexpr int kXas1BlockSamples = 128;

// K0 weights the previous sample, K1 the one before it.
constexpr float kFilterK0[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
constexpr float kFilterK1[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

inline int HeaderParameter(const uint8_t* word) { return word[0] & 0x0F; }
inline int HeaderSample(const uint8_t* word) { return int(int8_t(word[1])) * 256 + (word[0] & 0xF0); }

// The weight of a nibble placed in the top bits of an int32: 2^-(31+shift).
// Shifts 13 to 15 carry the same rule on (finer steps); they never come
// from the encoders.
inline float ShiftScale(int shift) {
    return 1.0f / float(uint64_t(1) << (31 + (shift & 15)));
}

// A nibble as the signed 32-bit value that carries it in its top four bits.
inline int32_t NibbleTop(int nibble) { return int32_t(uint32_t(nibble & 15) << 28); }

}  // namespace qv::audio::core::xas
