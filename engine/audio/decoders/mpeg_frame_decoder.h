// MPEG audio Layer III frames, one at a time: the frame header, the side
// information, the main-data bit reservoir and the order in which the
// core's stages run. Both the audio core's "MP30" decoder and the legacy
// sound library's packet decoder walk their frames with it.
#pragma once

#include <cstdint>

#include "engine/audio/decoders/layer3_core.h"

namespace qv::audio::core::layer3 {

// The main-data bit reservoir: a ring of the last 2048 main-data bytes.
struct MainDataReservoir {
    int32_t writeIndex = 0;  // ring position of the next byte appended
    int32_t total = 0;       // bytes appended since the stream was opened
    int32_t readBytes = 0;   // bytes the granules have consumed so far
    uint8_t ring[2048] = {};
};

class MpegFrameDecoder : public CMpegL3Base {
  public:
    enum FrameResult : int { kDecoded = 1, kNoMainData = 0, kRejected = -1, kNotLayer3 = -2 };

    // Parses a 32-bit frame header; samples per frame or -1. bytesConsumed
    // becomes the frame's length minus the four header bytes.
    int ParseHeader(uint32_t header);
    // A new stream: histories cleared, phases and reservoir reset.
    void StartStream();
    // Decodes the frame at `frame` (read no further than `end`) into
    // `frameOut` (two channels of 1152 samples, 16-bit scale). A frame whose
    // main data begins before the reservoir's oldest byte, or whose side
    // information is damaged, is zeroed (kNoMainData).
    int DecodeFrame(const uint8_t* frame, const uint8_t* end);

    uint8_t numGranules = 2;
    MainDataReservoir reservoir;
    alignas(16) float frameOut[2 * 1152];
};

}  // namespace qv::audio::core::layer3
