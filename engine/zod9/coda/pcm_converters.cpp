/*
 * Turns interleaved integer PCM into one 16-bit stream per channel. SetInput stores a cursor and a
 * frame count, and successive Decode calls walk the cursor forward until the count reaches zero,
 * after which a new input is accepted.
 */
#include "engine/zod9/coda/pcm_converters.h"

#include <new>

#include "engine/zod9/cmn/base/snd_util.h"

namespace Zod9 {

CIntDecS16* CIntDecS16::Create(Kind kind) {
    void* memory = SNDI_codecalloc(int(sizeof(CIntDecS16)), "CIntDecS16");
    return memory != nullptr ? new (memory) CIntDecS16(kind) : nullptr;
}

void CIntDecS16::Destroy(CIntDecS16* converter) {
    if (converter == nullptr) return;
    converter->~CIntDecS16();
    SNDI_codecfree(converter);
}

int CIntDecS16::InputWidth(Kind kind) {
    switch (kind) {
        case kSigned8:
        case kUnsigned8: return 1;
        case kSigned16Big:
        case kSigned16Little: return 2;
        case kSigned24Big:
        case kSigned24Little: return 3;
    }
    return 2;
}

int CIntDecS16::SetInput(const uint8_t* data, int, int frames) {
    if (data == nullptr || mFramesLeft > 0) return -1;
    mpCursor = data;
    mFramesLeft = frames > 0 ? frames : 0;
    return 0;
}

int16_t CIntDecS16::Convert(const uint8_t* s) const {
    switch (mKind) {
        case kSigned16Big: return int16_t(uint16_t(s[0] << 8 | s[1]));
        case kSigned16Little: return int16_t(uint16_t(s[1] << 8 | s[0]));
        case kSigned24Big: return int16_t(uint16_t(s[0] << 8 | s[1]));
        // The lowest byte, s[0], is dropped; the sign sits in s[2].
        case kSigned24Little: return int16_t(uint16_t(s[2] << 8 | s[1]));
        case kSigned8: return int16_t(int8_t(s[0]) * 256);
        // Unsigned input is centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        case kUnsigned8: return int16_t((int(s[0]) - 128) * 256);
    }
    return 0;
}

int CIntDecS16::Decode(int16_t* const* destinations, int count) {
    const int n = count < mFramesLeft ? count : mFramesLeft;
    if (n <= 0) return 0;
    const int width = InputWidth(mKind);
    // Frames are the outer loop because the cursor passes through the channels of one frame before
    // the next; mChannels must therefore match the interleaving.
    for (int f = 0; f < n; ++f)
        for (int c = 0; c < mChannels; ++c) {
            destinations[c][f] = Convert(mpCursor);
            mpCursor += width;
        }
    mFramesLeft -= n;
    return n;
}

}  // namespace Zod9
