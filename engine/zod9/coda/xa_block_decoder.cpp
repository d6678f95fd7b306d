// XA block decoding. The prediction filters are the ones the XAS codec of the
// audio core uses; the block layout and the residual scaling differ (15-byte
// blocks of 28 samples, residual x 2^(12 - shift) on the 16-bit scale, and
// escape blocks of stored samples), so only the filter table is shared.
#include "engine/zod9/coda/xa_block_decoder.h"

#include <cstddef>
#include <new>

#include "engine/audio/decoders/xas_format.h"
#include "engine/zod9/cmn/base/snd_util.h"

namespace Zod9 {

namespace xas = qv::audio::core::xas;

// Shift 10 with residual 13 gives -3 x 4 = -12. Shifts above 12 return 0 because the shift count
// would turn negative.
float XaResidualScale(int shift, int residual) {
    if (shift > 12) return 0.0f;
    const int r = (residual & 8) != 0 ? (residual & 15) - 16 : (residual & 15);
    return float(r) * float(1 << (12 - shift));
}

CVyXABLKDecf* CVyXABLKDecf::Create() {
    void* memory = SNDI_codecalloc(int(sizeof(CVyXABLKDecf)), "CVyXABLKDecf");
    return memory != nullptr ? new (memory) CVyXABLKDecf() : nullptr;
}

void CVyXABLKDecf::Destroy(CVyXABLKDecf* decoder) {
    if (decoder == nullptr) return;
    decoder->~CVyXABLKDecf();
    SNDI_codecfree(decoder);
}

// The filter history is left alone, so prediction runs on from the previous input unless
// SetHistory replaces it.
int CVyXABLKDecf::SetInput(const uint8_t* data, int byteBound, int samples) {
    if (data == nullptr || mRemaining > 0) return -1;
    mpInput = data;
    mByteBound = byteBound;
    mpInputEnd = byteBound > 0 ? data + byteBound : data;
    mRemaining = samples > 0 ? samples : 0;
    mWaiting = 0;
    return 0;
}

void CVyXABLKDecf::DecodeBlock(float* out) {
    const std::ptrdiff_t left = mpInputEnd - mpInput;
    if (left >= 1 && mpInput[0] == 0xEE && left >= kEscapeBlockBytes) {
        const uint8_t* b = mpInput;
        // The history for the next block comes from the two stored words, newest first, and not
        // from the last samples written below.
        mHistory1 = float(int16_t(uint16_t(b[1] << 8 | b[2])));
        mHistory2 = float(int16_t(uint16_t(b[3] << 8 | b[4])));
        for (int i = 0; i < kBlockSamples; ++i) out[i] = float(int16_t(uint16_t(b[5 + 2 * i] << 8 | b[6 + 2 * i])));
        mpInput += kEscapeBlockBytes;
        return;
    }
    // An escape block that is cut short also ends here instead of being read as ADPCM. With the
    // input moved to its end, later blocks are silent too; the history is untouched.
    if (left < kAdpcmBlockBytes || mpInput[0] == 0xEE) {
        // Truncated data: the rest of the input is silence.
        for (int i = 0; i < kBlockSamples; ++i) out[i] = 0.0f;
        mpInput = mpInputEnd;
        return;
    }
    const int filter = (mpInput[0] >> 4) & 3;  // indices above 3 are not valid data; they wrap
    const int shift = mpInput[0] & 15;
    const float k1 = xas::kFilterK0[filter];
    const float k2 = xas::kFilterK1[filter];
    float h1 = mHistory1;
    float h2 = mHistory2;
    for (int i = 0; i < kBlockSamples; ++i) {
        const uint8_t byte = mpInput[1 + i / 2];
        // The high nibble holds the earlier sample.
        const int nibble = (i & 1) == 0 ? byte >> 4 : byte & 15;
        // Each output feeds the next prediction, so regrouping this sum could change the rounding
        // and carry the difference onward.
        const float x = (h1 * k1 + XaResidualScale(shift, nibble)) + h2 * k2;
        out[i] = x;
        h2 = h1;
        h1 = x;
    }
    mHistory1 = h1;
    mHistory2 = h2;
    mpInput += kAdpcmBlockBytes;
}

void CVyXABLKDecf::DecodeBlocks(float* out, int blocks) {
    for (int b = 0; b < blocks; ++b) DecodeBlock(out + b * kBlockSamples);
}

// Serves waiting samples first, then whole blocks straight into the output, then part of a block
// through mBlock. With 10 waiting, a request for 70 takes those 10, two blocks of 28 and 4 of a
// third, leaving 24 waiting.
int CVyXABLKDecf::Decode(float** output, int count) {
    if (mRemaining <= 0 || count <= 0) return 0;
    if (count > mRemaining) count = mRemaining;
    float* out = *output;
    int written = 0;
    const int fromWaiting = count < mWaiting ? count : mWaiting;
    for (int i = 0; i < fromWaiting; ++i) out[i] = mpNextWaiting[i];
    mpNextWaiting += fromWaiting;
    mWaiting -= fromWaiting;
    mRemaining -= fromWaiting;
    count -= fromWaiting;
    written += fromWaiting;
    const int whole = count / kBlockSamples * kBlockSamples;
    if (whole > 0) {
        DecodeBlocks(out + written, whole / kBlockSamples);
        written += whole;
        mRemaining -= whole;
    }
    const int rest = count % kBlockSamples;
    if (rest > 0) {
        // mBlock may be overwritten here: a rest above zero means the waiting samples have all
        // been delivered.
        DecodeBlock(mBlock);
        for (int i = 0; i < rest; ++i) out[written + i] = mBlock[i];
        written += rest;
        mpNextWaiting = mBlock + rest;
        mWaiting = kBlockSamples - rest;
        mRemaining -= rest;
    }
    // Samples of the last block beyond the requested total are padding and are discarded.
    if (mRemaining <= 0) mWaiting = 0;
    return written;
}

}  // namespace Zod9
