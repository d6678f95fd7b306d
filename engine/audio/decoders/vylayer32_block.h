// The VyLayer3 version 2 block: up to one Layer III granule, up to 576
// frames of 16-bit PCM and a sample offset with a mode saying how they
// combine. All multi-byte fields are big-endian:
//
//   0  2  bit 15 extended word present, bit 14 two channels, bits 13-12
//         zero, bits 11-0 the block size including this word
//   2  4  (extended only) mode << 30 | offset << 20 | PCM frames << 10 |
//         granule size
//   .. granule bytes, then PCM frames interleaved (left, right)
//
// A block without the extended word holds a granule only.
#pragma once

#include <cstdint>

namespace qv::audio::core {

class System;

enum BlockOffsetMode {
    BLOCKOFFSETMODE_IGNORE = 0,   // the first offset samples are dropped
    BLOCKOFFSETMODE_REPLACE = 1,  // PCM replaces the granule's samples from the offset on
    BLOCKOFFSETMODE_SILENCE = 2,  // samples before the offset are zero
    BLOCKOFFSETMODE_MAX = 3,
};

constexpr int MAX_BLOCK_SIZE_BYTES = 3072;
constexpr int MAX_BLOCK_SIZE_SAMPLES = 576;
constexpr int MAX_LAYER3BYTES_PER_GRANULE = 756;

class VyLayer32Block {
  public:
    explicit VyLayer32Block(System* system) : mSystem(system) {}

    // Fills the record from the block at the buffer, checks it and returns
    // the size from the header (even when the parts do not add up).
    int ReadBlockHeader(const uint8_t* pInputBuffer);
    // Reports each broken rule; returns whether all hold.
    bool VerifyBlockState() const;
    int GetBlockSize() const;
    int GetNumSamples() const;
    int GetGranuleOffset() const { return mGranuleOffset; }
    int GetGranuleSize() const { return mGranuleSize; }
    int GetPcmDataOffset() const { return mPcmDataOffset; }
    int GetPcmSamples() const { return mPcmSamples; }
    int GetNumChannels() const { return mNumChannels; }
    int GetOffsetSamples() const { return mOffsetSamples; }
    int GetBlockOffsetMode() const { return mBlockOffsetMode; }

    static int ReadBlockSize(const uint8_t* bytes) { return (bytes[0] << 8 | bytes[1]) & 0x0FFF; }
    // Writes a block; PCM is given as floats holding 16-bit values. Returns
    // the block size.
    static int WriteBlock(uint8_t* pOutputBuffer, const uint8_t* granule, int granuleSize, const float* pcm0,
                          const float* pcm1, int pcmFrames, int channels, int offsetMode, int offsetSamples,
                          System* system);

  private:
    void Report(const char* expression) const;

    System* mSystem;
    int32_t mGranuleOffset = 0;
    int32_t mGranuleSize = 0;
    int32_t mPcmDataOffset = 0;
    int32_t mPcmSamples = 0;
    int32_t mNumChannels = 0;
    int32_t mOffsetSamples = 0;
    int32_t mBlockOffsetMode = 0;
};

}  // namespace qv::audio::core
