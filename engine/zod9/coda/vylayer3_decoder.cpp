/*
 * Drives a granule decoder over a run of units and delivers its output per channel. Decode pulls a
 * unit through NextGranule whenever no decoded samples are available, and NextGranule applies a
 * following patch before any of them are copied. The input pointer and bytes left advance
 * together, while mAvailable and mReadPosition track the current granule. Reset arms a flag that
 * makes the next granule open the stream and restart the initial skip; a plain SetInput continues
 * the same stream.
 */
#include "engine/zod9/coda/vylayer3_decoder.h"

#include <cstring>
#include <new>

#include "engine/audio/core/endian.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/vylayer3_granule_dec.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/codec_copy.h"
#include "engine/zod9/coda/legacy_powers.h"

namespace Zod9 {

using qv::audio::core::ReadBigEndian16;

CVyLayer3DecF* CVyLayer3DecF::Create() {
    void* memory = SNDI_codecalloc(int(sizeof(CVyLayer3DecF)), "CVyLayer3DecF");
    if (memory == nullptr) return nullptr;
    auto* decoder = new (memory) CVyLayer3DecF();
    void* granules = SNDI_codecalloc(int(sizeof(qv::audio::core::CVyLayer3GranuleDec)), "CVyLayer3GranuleDec");
    if (granules == nullptr) {
        // Destroy copes with the half-built decoder, since its destructor returns early while
        // mpGranules is null.
        Destroy(decoder);
        return nullptr;
    }
    decoder->mpGranules = new (granules) qv::audio::core::CVyLayer3GranuleDec(qv::audio::core::System::GetInstance());
    // Granules of version code 0 (MPEG-2.5) decode with their own band rows.
    decoder->mpGranules->acceptMpeg25 = true;
    decoder->mpGranules->powerTable = LegacyPowerTable();
    decoder->Reset();
    return decoder;
}

void CVyLayer3DecF::Destroy(CVyLayer3DecF* decoder) {
    if (decoder == nullptr) return;
    decoder->~CVyLayer3DecF();
    SNDI_codecfree(decoder);
}

CVyLayer3DecF::~CVyLayer3DecF() {
    if (mpGranules == nullptr) return;
    mpGranules->~CVyLayer3GranuleDec();
    SNDI_codecfree(mpGranules);
}

void CVyLayer3DecF::Reset() {
    mBytesLeft = 0;
    mSamplesLeft = 0;
    mAvailable = 0;
    mFirstGranule = 1;
}

int CVyLayer3DecF::SetInput(const uint8_t* data, int byteBound, int samples) {
    // With a negative sample count the input counts as finished once its bytes are used up; with a
    // positive one, once its samples are delivered.
    if (mSamplesLeft > 0 || (mSamplesLeft < 0 && mBytesLeft > 0)) return -1;
    if (data == nullptr || byteBound < kMinimumBound) return -2;
    mpInput = data;
    mBytesLeft = byteBound;
    mSamplesLeft = samples;
    mAvailable = 0;
    return 0;
}

int CVyLayer3DecF::GetNumChannels() const {
    if (mpGranules == nullptr || mpGranules->mDecodedFrame == nullptr) return 1;
    return mpGranules->historyChannels;
}

void CVyLayer3DecF::NextGranule() {
    // The lead byte, then the granule, read within what is left.
    const uint8_t* granule = mpInput + 1;
    const uint8_t* end = mpInput + mBytesLeft;
    if (mFirstGranule != 0) {
        // On failure no samples become available and no bytes remain, so the loop in Decode ends.
        // The flag stays set, and the next input tries to open again.
        if (mpGranules->Open(granule, end) != 0) {
            // Without its buffers the stream cannot be decoded.
            mBytesLeft = 0;
            return;
        }
        mSkip = kStartSkip;
        mFirstGranule = 0;
    } else {
        mpGranules->SetBuffer(granule, end);
    }
    mpGranules->DecodeGranule();
    const int32_t used = 1 + mpGranules->bytesConsumed;
    // A failed or overlong granule ends the input, yet its 576 samples are still handed out below.
    if (mpGranules->bytesConsumed < 0 || used >= mBytesLeft) {
        mpInput = end;
        mBytesLeft = 0;
    } else {
        mpInput += used;
        mBytesLeft -= used;
    }
    mAvailable = kGranuleSamples;
    mReadPosition = 0;
    // The marker is looked for only here, once after each granule, so a lead byte that happens to
    // be 0xEE is not taken for a patch.
    if (mBytesLeft > 0 && *mpInput == kPatchMarker) ApplyPatch();
}

void CVyLayer3DecF::ApplyPatch() {
    const int channels = mpGranules->numChannels < mpGranules->historyChannels ? mpGranules->numChannels
                                                                               : mpGranules->historyChannels;
    if (mBytesLeft < 5 || channels <= 0) {
        mpInput += mBytesLeft;
        mBytesLeft = 0;
        return;
    }
    const int offset = int16_t(ReadBigEndian16(mpInput + 1));
    const int count = int16_t(ReadBigEndian16(mpInput + 3));
    // The length follows the declared count, not the usable one: 50 samples in two channels take 5
    // + 2 x 50 x 2 = 205 bytes. A negative count leaves just the 5-byte head.
    const int64_t length = 5 + 2 * int64_t(count > 0 ? count : 0) * channels;
    // Samples are taken only while they lie in the input; only places
    // inside the decoded frame are written.
    const int64_t room = (int64_t(mBytesLeft) - 5) / (2 * channels);
    const int usable = int(count < room ? count : room);
    float* frame = mpGranules->mDecodedFrame;
    // Offset 100 with count 50 replaces places 476 to 525.
    const int first = kGranuleSamples - offset;
    for (int j = 0; j < usable; ++j) {
        const int at = first + j;
        if (at < 0 || at >= kGranuleSamples) continue;
        for (int c = 0; c < channels; ++c)
            frame[c * kGranuleSamples + at] =
                float(int16_t(ReadBigEndian16(mpInput + 5 + 2 * (int64_t(j) * channels + c))));
    }
    if (length >= mBytesLeft) {
        mpInput += mBytesLeft;
        mBytesLeft = 0;
    } else {
        mpInput += length;
        mBytesLeft -= int32_t(length);
    }
}

// The outputs array needs an entry for each decoded channel; a null entry discards that channel.
// The count is taken per channel.
int CVyLayer3DecF::Decode(float* const* outputs, int count) {
    if (mSamplesLeft >= 0) {
        if (mSamplesLeft == 0) return 0;
        if (count > mSamplesLeft) count = mSamplesLeft;
    }
    int written = 0;
    while (count > 0) {
        if (mAvailable == 0) {
            if (mBytesLeft <= 0) break;
            NextGranule();
        }
        // The start skip of 1105 swallows the first granule whole and leaves 529; the second then
        // starts at place 529 with 47 samples. Skipped samples count neither as written nor
        // against mSamplesLeft.
        if (mSkip > 0) {
            if (mSkip < mAvailable) {
                mReadPosition += mSkip;
                mAvailable -= mSkip;
                mSkip = 0;
            } else {
                mSkip -= mAvailable;
                mAvailable = 0;
            }
        }
        if (mAvailable == 0) continue;
        const int n = count < mAvailable ? count : mAvailable;
        // Asked for only after a granule is decoded, as the channel count is not known before.
        const int channels = GetNumChannels();
        for (int c = 0; c < channels; ++c)
            if (outputs[c] != nullptr)
                SNDI_codeccopy(outputs[c] + written, mpGranules->mDecodedFrame + c * kGranuleSamples + mReadPosition,
                               sizeof(float) * size_t(n));
        mReadPosition += n;
        mAvailable -= n;
        count -= n;
        written += n;
        // A negative count must stay negative, as it stands for delivery until the bytes run out.
        if (mSamplesLeft > 0) mSamplesLeft -= n;
    }
    return written;
}

}  // namespace Zod9
