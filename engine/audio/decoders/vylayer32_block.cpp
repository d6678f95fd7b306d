// The VyLayer3 version 2 block record, its checks and its writer.
#include "engine/audio/decoders/vylayer32_block.h"

#include "engine/audio/core/system.h"

namespace qv::audio::core {

// Turns the bytes of a version 2 block into a record of offsets and counts, checks that record,
// and writes blocks in the same layout. ReadBlockHeader fills the fields that the size, sample
// count and rule checks work from, so on a fresh record it has to run first. A broken rule goes to
// the System's Assert, or is dropped silently when the System is null, and work continues with the
// values as they are. WriteBlock checks a record of its own and then reads its output back through
// ReadBlockHeader.
void VyLayer32Block::Report(const char* expression) const {
    if (mSystem != nullptr) mSystem->Assert(expression, nullptr, "vylayer32block", __LINE__);
}

int VyLayer32Block::ReadBlockHeader(const uint8_t* in) {
    if (in == nullptr) {
        Report("pInputBuffer != 0");
        return 0;
    }
    const int minimalHeader = in[0] << 8 | in[1];
    mNumChannels = ((minimalHeader >> 14) & 1) + 1;
    // Header 0x4064 gives two channels, no extended word and a size of 100, so the granule is the
    // 98 bytes from offset 2 on.
    const int blockSize = minimalHeader & 0x0FFF;
    if (((minimalHeader >> 12) & 0x03) != 0) Report("((minimalHeader >> 12) & 0x03) == 0");
    if (!(2 < blockSize && blockSize <= MAX_BLOCK_SIZE_BYTES)) Report("2 < blockSize && blockSize <= MAX_BLOCK_SIZE_BYTES");
    int headerSize, pcmBytes;
    if (minimalHeader & 0x8000) {
        const uint32_t word = uint32_t(in[2]) << 24 | uint32_t(in[3]) << 16 | uint32_t(in[4]) << 8 | in[5];
        mBlockOffsetMode = int32_t(word >> 30);
        mOffsetSamples = int32_t((word >> 20) & 0x3FF);
        mPcmSamples = int32_t((word >> 10) & 0x3FF);
        mGranuleSize = int32_t(word & 0x3FF);
        // Offset 0 means "no granule": GetNumSamples tests the offset, not the size.
        mGranuleOffset = mGranuleSize > 0 ? 6 : 0;
        // With a 200-byte granule and 50 stereo frames, PCM starts at byte 206 and the block size
        // must be 6 + 200 + 200 = 406.
        mPcmDataOffset = 6 + mGranuleSize;
        headerSize = 6;
        pcmBytes = mPcmSamples * mNumChannels * 2;
    } else {
        // Everything after the two header bytes counts as granule, so the sum check below holds by
        // construction here. A size below 2 makes this negative, which VerifyBlockState reports.
        mGranuleSize = blockSize - 2;
        mGranuleOffset = 2;
        mPcmDataOffset = mPcmSamples = mOffsetSamples = mBlockOffsetMode = 0;
        headerSize = 2;
        pcmBytes = 0;
    }
    if (blockSize != headerSize + mGranuleSize + pcmBytes) Report("blockSize == headerSize + mGranuleSize + pcmDataBytes");
    if (!VerifyBlockState()) Report("VerifyBlockState()");
    return blockSize;
}

bool VyLayer32Block::VerifyBlockState() const {
    bool ok = true;
    // A broken rule does not end the check, so one call reports all the rules that fail.
    auto rule = [&](bool holds, const char* expression) {
        if (!holds) {
            Report(expression);
            ok = false;
        }
    };
    rule(BLOCKOFFSETMODE_IGNORE <= mBlockOffsetMode && mBlockOffsetMode < BLOCKOFFSETMODE_MAX,
         "BLOCKOFFSETMODE_IGNORE <= mBlockOffsetMode && mBlockOffsetMode < BLOCKOFFSETMODE_MAX");
    rule(0 <= mOffsetSamples && mOffsetSamples <= MAX_BLOCK_SIZE_SAMPLES,
         "0 <= mOffsetSamples && mOffsetSamples <= MAX_BLOCK_SIZE_SAMPLES");
    rule(0 <= mPcmSamples && mPcmSamples <= MAX_BLOCK_SIZE_SAMPLES, "0 <= mPcmSamples && mPcmSamples <= MAX_BLOCK_SIZE_SAMPLES");
    rule(0 <= mGranuleSize && mGranuleSize <= MAX_LAYER3BYTES_PER_GRANULE,
         "0 <= mGranuleSize && mGranuleSize <= MAX_LAYER3BYTES_PER_GRANULE");
    rule(mNumChannels == 1 || mNumChannels == 2, "mNumChannels == 1 || mNumChannels == 2");
    rule(mGranuleSize == 0 || 2 <= mGranuleOffset, "mGranuleSize == 0 || 2 <= mGranuleOffset");
    rule(mPcmSamples == 0 || mPcmDataOffset != 0, "mPcmSamples == 0 || mPcmDataOffset != 0");
    // A block must carry a granule or PCM; an offset alone is not enough.
    rule(mGranuleSize != 0 || mPcmSamples != 0, "mGranuleSize != 0 || mPcmSamples != 0");
    return ok;
}

// Rebuilds the size from the parts. The choice between 6 and 2 header bytes uses the same test as
// WriteBlock, and the two have to stay alike.
int VyLayer32Block::GetBlockSize() const {
    return mGranuleSize + ((mPcmSamples != 0 || mOffsetSamples != 0) ? 6 : 2) + mPcmSamples * mNumChannels * 2;
}

int VyLayer32Block::GetNumSamples() const {
    const bool granule = mGranuleOffset != 0;
    switch (mBlockOffsetMode) {
        case BLOCKOFFSETMODE_IGNORE:
            // With a granule and an offset of 100, 476 samples remain.
            return granule ? 576 - mOffsetSamples : mPcmSamples;
        case BLOCKOFFSETMODE_REPLACE:
            if (!granule && mOffsetSamples != 0) Report("mOffsetSamples == 0 || mGranuleOffset != 0");
            return granule ? 576 : mPcmSamples;
        case BLOCKOFFSETMODE_SILENCE:
            return granule ? 576 : 2 * mPcmSamples;
        default:
            // The mode is a two-bit field, so after a header read only the value 3 can arrive
            // here; it counts as a full granule.
            Report("false");
            return 576;
    }
}

int VyLayer32Block::WriteBlock(uint8_t* out, const uint8_t* granule, int granuleSize, const float* pcm0,
                               const float* pcm1, int pcmFrames, int channels, int offsetMode, int offsetSamples,
                               System* system) {
    if (out == nullptr) {
        if (system != nullptr) system->Assert("pOutputBuffer != 0", nullptr, "vylayer32block", __LINE__);
        return 0;
    }
    VyLayer32Block block(system);
    block.mGranuleOffset = 2;
    block.mGranuleSize = granuleSize;
    // Any nonzero value satisfies the rule that PCM needs a data offset; the real position is not
    // used while writing.
    block.mPcmDataOffset = -1;
    block.mPcmSamples = pcmFrames;
    block.mNumChannels = channels;
    block.mOffsetSamples = offsetSamples;
    block.mBlockOffsetMode = offsetMode;
    if (!block.VerifyBlockState()) block.Report("block.VerifyBlockState()");
    // The mode alone does not call for the extended word. A block with neither PCM nor offset
    // reads back as mode 0, whatever mode was passed.
    const bool extended = pcmFrames != 0 || offsetSamples != 0;
    const int headerSize = extended ? 6 : 2;
    // The largest parts the rules allow, 6 + 756 + 576 * 2 * 2 = 3066 bytes, fit both the block
    // limit and the 12-bit size field.
    const int blockSize = headerSize + granuleSize + pcmFrames * channels * 2;
    const int minimalHeader = (extended ? 0x8000 : 0) | (channels == 2 ? 0x4000 : 0) | (blockSize & 0x0FFF);
    out[0] = uint8_t(minimalHeader >> 8);
    out[1] = uint8_t(minimalHeader);
    if (extended) {
        const uint32_t word = uint32_t(offsetMode & 3) << 30 | uint32_t(offsetSamples & 0x3FF) << 20 |
                              uint32_t(pcmFrames & 0x3FF) << 10 | uint32_t(granuleSize & 0x3FF);
        out[2] = uint8_t(word >> 24);
        out[3] = uint8_t(word >> 16);
        out[4] = uint8_t(word >> 8);
        out[5] = uint8_t(word);
    }
    uint8_t* p = out + headerSize;
    for (int i = 0; i < granuleSize; ++i) *p++ = granule[i];
    for (int f = 0; f < pcmFrames; ++f)
        for (int c = 0; c < channels; ++c) {
            float v = c == 0 ? pcm0[f] : pcm1[f];
            // Clamping has to come before the cast, because converting a float outside the 16-bit
            // range is undefined. The cast then cuts the fraction: 100.9 is stored as 100.
            v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
            const uint16_t s = uint16_t(int16_t(v));
            *p++ = uint8_t(s >> 8);
            *p++ = uint8_t(s);
        }
    // Parsing the finished header runs all the read checks on it as well as comparing the size.
    VyLayer32Block readBack(system);
    if (readBack.ReadBlockHeader(out) != blockSize) block.Report("block.GetBlockSize() == blockSize");
    return blockSize;
}

}  // namespace qv::audio::core
