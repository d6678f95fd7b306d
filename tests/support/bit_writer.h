// Writes bit fields most significant bit first, as the audio formats' headers
// and Layer III granules are packed.
#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace zqaudio
