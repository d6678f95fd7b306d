// The XA block ADPCM decoder of the legacy codec layer. A channel is a run of
// 28-sample blocks: 15-byte ADPCM blocks (filter and shift byte, 14 bytes of
// nibbles) or 61-byte escape blocks (0xEE, two history words, 28 stored
// samples, all big-endian). Samples come out as floats on the 16-bit scale.
//
// The input is outside data: every block read is bounded by the byte bound
// given to SetInput; a block that would cross it decodes as silence and ends
// the input.
#pragma once

#include <cstdint>

namespace Zod9 {

class CVyXABLKDecf {
  public:
    static constexpr int kBlockSamples = 28;
    static constexpr int kAdpcmBlockBytes = 15;
    static constexpr int kEscapeBlockBytes = 61;

    // Through the codec allocation hook ("CVyXABLKDecf"); null when refused.
    static CVyXABLKDecf* Create();
    static void Destroy(CVyXABLKDecf* decoder);

    // 0; -1 for null data or while samples of an earlier input remain.
    int SetInput(const uint8_t* data, int byteBound, int samples);
    // Writes up to `count` samples from *output on; returns how many.
    int Decode(float** output, int count);
    void GetHistory(float* h1, float* h2) const {
        *h1 = mHistory1;
        *h2 = mHistory2;
    }
    void SetHistory(float h1, float h2) {
        mHistory1 = h1;
        mHistory2 = h2;
    }
    int Remaining() const { return mRemaining; }

  private:
    // Decodes `blocks` blocks into out; false once the byte bound stops it.
    void DecodeBlocks(float* out, int blocks);
    void DecodeBlock(float* out);

    int mWaiting = 0;
    int mRemaining = 0;
    int mByteBound = 0;
    const float* mpNextWaiting = nullptr;
    float mBlock[kBlockSamples] = {};
    float mHistory1 = 0.0f;
    float mHistory2 = 0.0f;
    const uint8_t* mpInput = nullptr;
    const uint8_t* mpInputEnd = nullptr;
};

// Residual r (4 bits, two's complement) at shift s as the decoder scales it.
float XaResidualScale(int shift, int residual);

}  // namespace Zod9
