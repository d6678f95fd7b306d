// Impulse responses for the fast FIR engine and ReverbIR1 tests: partition
// spectra computed with the core's own real FFT, quantised to 16 bits with a
// per-partition divisor, and the "irf1" file around them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/core/fft.h"

namespace zqaudio {

// taps[c] is the response of filter channel c; every channel has the same
// length. Partitions are laid out as the engine reads them: partition j of
// channel c at (R + 8) x (c + j x channels).
inline std::vector<int16_t> BuildPartitions(const std::vector<std::vector<float>>& taps, int B, int R,
                                            qv::audio::core::System* system) {
    using namespace qv::audio::core;
    const int channels = int(taps.size());
    const int length = int(taps[0].size());
    const int partitions = (length + B - 1) / B;
    int m = 0;
    while ((1 << m) < 2 * B) ++m;
    FftDesc fft;
    FftCreate(m, false, &fft);
    FftInit(fft.pData, system);
    std::vector<int16_t> data(size_t(R + 8) * size_t(channels) * size_t(partitions), 0);
    std::vector<float> block(size_t(2 * B + 2));
    for (int j = 0; j < partitions; ++j) {
        for (int c = 0; c < channels; ++c) {
            std::fill(block.begin(), block.end(), 0.0f);
            for (int i = 0; i < B && j * B + i < length; ++i) block[size_t(i)] = taps[size_t(c)][size_t(j * B + i)];
            FftForwardReal(fft.pData, block.data());
            float peak = 0.0f;
            for (int k = 0; k < R; ++k) peak = std::max(peak, std::fabs(block[size_t(k)]));
            const int divisor = peak > 1.0f ? std::max(1, int(32767.0f / peak)) : 32767;
            int16_t* partition = data.data() + size_t(R + 8) * size_t(c + j * channels);
            partition[0] = int16_t(divisor);
            for (int k = 0; k < R; ++k) partition[8 + k] = int16_t(std::lround(block[size_t(k)] * float(divisor)));
        }
    }
    FftRelease(&fft);
    return data;
}

inline void PutBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// An "irf1" file with big-endian partitions (byte-order flag 1), in a
// 16-byte-aligned buffer.
struct IrFile {
    std::vector<uint8_t> storage;
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

inline IrFile MakeIrFile(const std::vector<int16_t>& partitions, int channels, int length, int rate, int B, int v,
                         int R) {
    IrFile file;
    file.size = 48 + partitions.size() * 2;
    file.storage.resize(file.size + 16);
    const uintptr_t base = reinterpret_cast<uintptr_t>(file.storage.data());
    file.bytes = file.storage.data() + ((16 - base % 16) % 16);
    uint8_t* p = file.bytes;
    std::memcpy(p, "irf1", 4);
    PutBigEndian32(p + 4, 0);
    PutBigEndian32(p + 8, uint32_t(channels));
    PutBigEndian32(p + 12, uint32_t(length));
    PutBigEndian32(p + 16, uint32_t(rate));
    PutBigEndian32(p + 20, uint32_t(B));
    PutBigEndian32(p + 24, uint32_t(v));
    PutBigEndian32(p + 28, uint32_t(R));
    PutBigEndian32(p + 32, 1);
    for (size_t i = 0; i < partitions.size(); ++i) {
        const auto u = uint16_t(partitions[i]);
        p[48 + 2 * i] = uint8_t(u >> 8);
        p[48 + 2 * i + 1] = uint8_t(u);
    }
    return file;
}

}  // namespace zqaudio
