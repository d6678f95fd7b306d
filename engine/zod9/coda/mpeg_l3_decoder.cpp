#include "engine/zod9/coda/mpeg_l3_decoder.h"

#include <cstring>
#include <new>

#include "engine/audio/core/endian.h"
#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/legacy_powers.h"

namespace Zod9 {

using qv::audio::core::ReadBigEndian32;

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
}

int CMpegL3DecF::SetInput(const uint8_t* data, int byteBound, int sampleLimit) {
    if (mLimit > 0 || (mLimit < 0 && mBytesLeft > 0)) return -1;
    if (data == nullptr || byteBound <= 3) return -2;
    if (ParseHeader(ReadBigEndian32(data)) < 0 || mLayer != 3) return -2;
    mpData = data;
    mBytesLeft = byteBound;
    mLimit = sampleLimit;
    mPending = 0;
    return 0;
}

void CMpegL3DecF::NextFrame() {
    // A header that cannot be parsed has no length to step over: the input ends.
    if (mBytesLeft < 4 || ParseHeader(ReadBigEndian32(mpData)) < 0 || bytesConsumed < 0 ||
        bytesConsumed + 4 > mBytesLeft) {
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
