// "MP30": the decoder of plain MPEG audio Layer III streams (MPEG-1, and
// MPEG-2 at half sample rates). A request names a run of whole frames; each
// decode call decodes one frame (1152 or 576 samples per channel) into the
// framework's block buffer. Main data comes through a bit reservoir that
// every request starts afresh.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"
#include "engine/audio/decoders/mpeg_frame_decoder.h"

namespace qv::audio::core {

class Layer3Dec : public layer3::MpegFrameDecoder {
  public:
    static DecoderDesc* GetDecoderDesc();

    Layer3Dec(Decoder* decoder, int channels);
    virtual ~Layer3Dec();

    int OpenStream(const uint8_t* data);
    // Decodes the frame at the frame cursor into frameOut. 1: decoded, 0: the
    // frame's main data starts before the reservoir's oldest byte (silence),
    // -1: the header was rejected.
    int DecodeFrame();
    int Decode(SampleBuffer* out);

  private:
    Decoder* mDecoder;
    const uint8_t* mFrameCursor = nullptr;
    const uint8_t* mEnd = nullptr;
    int32_t mSamplesLeft = 0;
};

}  // namespace qv::audio::core
