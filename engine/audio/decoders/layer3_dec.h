// "MP30": the decoder of plain MPEG audio Layer III streams (MPEG-1, and
// MPEG-2 at half sample rates). A request names a run of whole frames; each
// decode call decodes one frame (1152 or 576 samples per channel) into the
// framework's block buffer. Main data comes through a bit reservoir that
// every request starts afresh.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"
#include "engine/audio/decoders/layer3_core.h"

namespace qv::audio::core {

// The main-data bit reservoir: a ring of the last 2048 main-data bytes.
struct MainDataReservoir {
    int32_t writeIndex = 0;  // ring position of the next byte appended
    int32_t total = 0;       // bytes appended since the stream was opened
    int32_t readBytes = 0;   // bytes the granules have consumed so far
    uint8_t ring[2048] = {};
};

class Layer3Dec : public layer3::CMpegL3Base {
  public:
    static DecoderDesc* GetDecoderDesc();

    Layer3Dec(Decoder* decoder, int channels);
    virtual ~Layer3Dec();

    // Parses a 32-bit frame header; samples per frame or -1.
    int ParseHeader(uint32_t header);
    int OpenStream(const uint8_t* data);
    // Decodes the frame at the frame cursor into mFrame. 1: decoded, 0: the
    // frame's main data starts before the reservoir's oldest byte (silence),
    // -1: the header was rejected.
    int DecodeFrame();
    int Decode(SampleBuffer* out);

    uint8_t numGranules = 2;

  private:
    Decoder* mDecoder;
    const uint8_t* mFrameCursor = nullptr;
    const uint8_t* mEnd = nullptr;
    int32_t mSamplesLeft = 0;
    MainDataReservoir mReservoir;
    alignas(16) float mFrame[2 * 1152];
};

}  // namespace qv::audio::core
