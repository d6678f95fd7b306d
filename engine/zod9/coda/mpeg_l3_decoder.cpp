#include "engine/zod9/coda/mpeg_l3_decoder.h"

#include <cstring>
#include <new>

#include "engine/audio/core/endian.h"
#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/legacy_powers.h"

namespace Zod9 {

using qv::audio::core::ReadBigEndian32;

namespace {

// The longest Layer III frame: 320 kbit/s at 32000 Hz with padding.
constexpr int kLongestFrame = 1441;
constexpr uint32_t kSyncBits = 0xFFE00000u;
constexpr uint32_t kStreamBitsMask = 0x001E0C00u;  // version, layer and rate code

constexpr uint32_t kVersionRateMask = 0x00180C00u;   // version and rate code
constexpr uint32_t kLayerThreeBits = 0x00020000u;

// Layer code 4 and bit-rate index 15: no layer to decode, no length.
bool SteppedOver(uint32_t header) { return ((header >> 17) & 3) == 0 || ((header >> 12) & 15) == 15; }

// A stepped-over frame of a Layer III stream of these version and rate bits:
// one of layer code 4, or a Layer III one of bit-rate index 15.
bool SteppedOverOfStream(uint32_t header, uint32_t streamBits) {
    if ((header & kSyncBits) != kSyncBits || (header & kVersionRateMask) != (streamBits & kVersionRateMask))
        return false;
    const uint32_t layer = header & 0x00060000u;
    return layer == 0 || (layer == kLayerThreeBits && ((header >> 12) & 15) == 15);
}

}  // namespace

CMpegL3DecF* CMpegL3DecF::Create() {
    void* memory = SNDI_codecalloc(int(sizeof(CMpegL3DecF)), "CMpegL3DecF");
    if (memory == nullptr) return nullptr;
    auto* decoder = new (memory) CMpegL3DecF();
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    decoder->historyChannels = 2;
    // The legacy library plays MPEG-2.5 too, and synthesises on the 16-bit
    // path where the processor has it.
    decoder->acceptMpeg25 = true;
    decoder->powerTable = LegacyPowerTable();
    if (!decoder->AllocatePolyphaseHistory(system, 2, qv::audio::core::layer3::HasMmx()) ||
        !decoder->AllocateHybridHistory(system, 2)) {
        Destroy(decoder);
        return nullptr;
    }
    decoder->Reset();
    return decoder;
}

void CMpegL3DecF::Destroy(CMpegL3DecF* decoder) {
    if (decoder == nullptr) return;
    decoder->FreeHistories(qv::audio::core::System::GetInstance());
    decoder->~CMpegL3DecF();
    SNDI_codecfree(decoder);
}

void CMpegL3DecF::Reset() {
    mBytesLeft = 0;
    mLimit = 0;
    mPending = 0;
    mFirstFrame = true;
    mResync = false;
}

int CMpegL3DecF::SetInput(const uint8_t* data, int byteBound, int sampleLimit) {
    if (mLimit > 0 || (mLimit < 0 && mBytesLeft > 0)) return -1;
    if (data == nullptr || byteBound <= 3) return -2;
    const uint32_t header = ReadBigEndian32(data);
    if (((header >> 17) & 3) != 1) return -2;  // not Layer III
    // A header of bit-rate index 15 is checked as the one it stands for.
    const uint32_t checked = ((header >> 12) & 15) == 15 ? ((header & ~0x0000F000u) | 0x00001000u) : header;
    if (ParseHeader(checked) < 0) return -2;
    mpData = data;
    mBytesLeft = byteBound;
    mLimit = sampleLimit;
    mPending = 0;
    mStreamBits = header & kStreamBitsMask;
    mResync = false;
    return 0;
}

bool CMpegL3DecF::Resync() {
    const int64_t reach = mBytesLeft - 4 < kLongestFrame ? mBytesLeft - 4 : kLongestFrame;
    for (int64_t at = 1; at <= reach; ++at) {
        const uint32_t header = ReadBigEndian32(mpData + at);
        // The next frame of the stream, or the next stepped-over one: each
        // of a run of those plays its own frame of silence.
        const bool next = (header & kSyncBits) == kSyncBits && (header & kStreamBitsMask) == mStreamBits &&
                          !SteppedOver(header) && ParseHeader(header) >= 0;
        if (!next && !SteppedOverOfStream(header, mStreamBits)) continue;
        mpData += at;
        mBytesLeft -= int32_t(at);
        return true;
    }
    return false;
}

void CMpegL3DecF::NextFrame() {
    if (mResync) {
        mResync = false;
        if (!Resync()) {
            mBytesLeft = 0;
            return;
        }
    }
    const uint32_t header = mBytesLeft >= 4 ? ReadBigEndian32(mpData) : 0;
    if (mBytesLeft >= 4 && (header & kSyncBits) == kSyncBits && SteppedOver(header)) {
        // A frame of silence as long as the stream's frames; the walk goes on
        // at the next header.
        std::memset(frameOut, 0, sizeof frameOut);
        mPending = (header & (3u << 19)) == (3u << 19) ? 1152 : 576;  // MPEG-1, or a half-rate version
        mReadPosition = 0;
        mResync = true;
        return;
    }
    // A header that cannot be parsed has no length to step over: the input ends.
    if (mBytesLeft < 4 || ParseHeader(header) < 0 || bytesConsumed < 0 || bytesConsumed + 4 > mBytesLeft) {
        mBytesLeft = 0;
        return;
    }
    const int frameBytes = bytesConsumed + 4;
    if (mFirstFrame) {
        StartStream();
        // An input with a sample limit is a packet whose count is its own
        // frames' samples: every decoded sample is handed out, so that each
        // packet meets its count from its frames. Dropping the start-up delay
        // there would read the next packet's frame ahead, and that packet
        // would decode it a second time into a reservoir and histories that
        // had already moved on.
        mSkip = mLimit >= 0 ? 0 : mLayer == 3 ? kStartDelayLayer3 : kStartDelayLayer12;
        mFirstFrame = false;
    }
    if (DecodeFrame(mpData, mpData + frameBytes) != kDecoded) std::memset(frameOut, 0, sizeof frameOut);
    mpData += frameBytes;
    mBytesLeft -= frameBytes;
    mPending = lsf ? 576 : 1152;
    mReadPosition = 0;
}

int CMpegL3DecF::Decode(float* const* outputs, int count) {
    if (mLimit >= 0) {
        if (mLimit == 0) return 0;
        if (count > mLimit) count = mLimit;
    }
    int written = 0;
    while (count > 0) {
        if (mPending == 0) {
            if (mBytesLeft <= 0) break;
            NextFrame();
            if (mPending == 0) break;
        }
        if (mSkip > 0) {
            if (mSkip < mPending) {
                mReadPosition += mSkip;
                mPending -= mSkip;
                mSkip = 0;
            } else {
                mSkip -= mPending;
                mPending = 0;
                continue;
            }
        }
        const int n = count < mPending ? count : mPending;
        for (int c = 0; c < numChannels && c < 2; ++c)
            if (outputs[c] != nullptr)
                std::memcpy(outputs[c] + written, frameOut + 1152 * c + mReadPosition, sizeof(float) * size_t(n));
        mReadPosition += n;
        mPending -= n;
        if (mLimit >= 0) mLimit -= n;
        count -= n;
        written += n;
    }
    return written;
}

}  // namespace Zod9
