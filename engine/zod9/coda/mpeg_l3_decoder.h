// The MPEG Layer III decoder of the legacy mixer's packet voices: it walks
// the whole MPEG frames of its input, decodes them through the shared frame
// decoder and hands out float samples (16-bit scale) per channel. The first
// frame of a stream opens it afresh; an open-ended input (no sample limit)
// also drops the decoder's start-up delay, while packets (inputs with a
// limit) keep every sample so that each meets its count from its own frames.
// Unlike the audio core's decoder it takes MPEG-2.5 (11025, 12000 and 8000
// Hz), requantises every magnitude by table, and synthesises on the 16-bit
// path when the processor has MMX.
//
// A frame whose header has layer code 4 (layer bits 00) or bit-rate index
// 15 cannot be decoded and gives no length: it plays as a frame of silence,
// and the walk goes on at the next header of the same stream (same version,
// layer and rate) within the longest frame's reach after it.
#pragma once

#include <cstdint>

#include "engine/audio/decoders/mpeg_frame_decoder.h"

namespace Zod9 {

class CMpegL3DecF : public qv::audio::core::layer3::MpegFrameDecoder {
  public:
    static constexpr int kStartDelayLayer3 = 1105;
    static constexpr int kStartDelayLayer12 = 481;

    // Through the codec allocation hook ("CMpegL3DecF"); null when refused
    // or when the histories cannot be allocated.
    static CMpegL3DecF* Create();
    static void Destroy(CMpegL3DecF* decoder);

    // Forgets the input: the next frame opens a new stream.
    void Reset();
    // 0; -1 while the earlier input still has work; -2 for a bound of 3
    // bytes or less or a first header that is not Layer III (one with
    // bit-rate index 15 is, and is stepped over). A negative limit hands
    // out everything.
    int SetInput(const uint8_t* data, int byteBound, int sampleLimit);
    // Up to `count` samples to each channel's output (a null output drops
    // that channel); the count written.
    int Decode(float* const* outputs, int count);

  private:
    CMpegL3DecF() = default;
    // Decodes the frame at the data pointer; every frame is read within its
    // own length, whatever the byte bound says.
    void NextFrame();
    // Moves the data pointer to the next header of the stream after the
    // frame it is on; false when there is none within reach.
    bool Resync();

    const uint8_t* mpData = nullptr;
    int32_t mBytesLeft = 0;
    int32_t mLimit = 0;
    int32_t mPending = 0;
    int32_t mReadPosition = 0;
    int32_t mSkip = 0;
    uint32_t mStreamBits = 0;  // version, layer and rate of the input's first header
    bool mFirstFrame = true;
    bool mResync = false;  // the frame at the data pointer was stepped over
};

}  // namespace Zod9
