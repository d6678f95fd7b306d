// Helpers for Layer III tests: a bit writer for hand-made granules and the
// textbook forms of the synthesis (direct IMDCT and the filter bank's
// 1024-value matrixing), computed in double precision.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/decoders/layer3_tables.h"

namespace zqaudio {

class BitWriter {
  public:
    void Put(uint32_t value, int bits) {
        for (int b = bits - 1; b >= 0; --b) {
            if (mBit == 0) bytes.push_back(0);
            if ((value >> b) & 1) bytes.back() |= uint8_t(0x80 >> mBit);
            mBit = (mBit + 1) & 7;
        }
    }
    int BitCount() const { return int(bytes.size()) * 8 - (mBit ? 8 - mBit : 0); }
    std::vector<uint8_t> bytes;

  private:
    int mBit = 0;
};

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

}  // namespace zqaudio
