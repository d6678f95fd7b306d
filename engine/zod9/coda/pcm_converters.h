// Integer PCM to signed 16-bit samples for the AIFF and WAVE file players:
// interleaved 8-, 16- or 24-bit input of either byte order, split into one
// destination per channel. 24-bit input is truncated to its top 16 bits.
#pragma once

#include <cstdint>

namespace Zod9 {

class CIntDecS16 {
  public:
    enum Kind : int {
        kSigned16Big,     // AIFF 16-bit
        kSigned16Little,  // WAVE 16-bit
        kSigned24Big,     // AIFF 24-bit
        kSigned24Little,  // WAVE 24-bit
        kSigned8,         // AIFF 8-bit
        kUnsigned8,       // WAVE 8-bit
    };

    // Through the codec allocation hook; null when refused.
    static CIntDecS16* Create(Kind kind);
    static void Destroy(CIntDecS16* converter);
    // Bytes of one input sample of a kind.
    static int InputWidth(Kind kind);

    // 0; -1 for null data or while frames of an earlier input remain.
    int SetInput(const uint8_t* data, int byteCount, int frames);
    // Writes min(count, frames left) samples to each channel's destination.
    int Decode(int16_t* const* destinations, int count);
    void SetChannels(const int16_t* channels) { mChannels = *channels; }
    int16_t GetChannels() const { return mChannels; }
    int FramesLeft() const { return mFramesLeft; }

  private:
    explicit CIntDecS16(Kind kind) : mKind(kind) {}
    int16_t Convert(const uint8_t* sample) const;

    Kind mKind;
    const uint8_t* mpCursor = nullptr;
    int32_t mFramesLeft = 0;
    int16_t mChannels = 1;
};

}  // namespace Zod9
