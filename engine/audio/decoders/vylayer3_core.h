// VyLayer3Core: decodes one VyLayer3 granule of one channel pair into 576
// float samples per channel, written straight into the caller's buffers.
// Both histories are allocated by the constructor ("PolySynthHistoryF" and
// "MP3HybridHistory", 2304 bytes per channel each); the polyphase history is
// zeroed at the first granule of every stream, the hybrid history never, so
// a new stream's first granule overlaps with the previous stream's tail.
#pragma once

#include <cstdint>

#include "engine/audio/decoders/layer3_core.h"

namespace qv::audio::core {

class System;

class VyLayer3Core : public layer3::CMpegL3Base {
  public:
    VyLayer3Core(System* system, int channels);
    virtual ~VyLayer3Core();

    // Starts a stream at data; allocates nothing and cannot fail.
    void BeginStream(const uint8_t* data, const uint8_t* end);
    void SetBuffer(const uint8_t* data, const uint8_t* end) { bits.SetBuffer(data, end); }
    void Close() { mOpened = false; }
    // Decodes the granule at the cursor; a mono granule writes only out0.
    // Channels the instance was not built for are not written. Returns 0.
    int DecodeGranule(float* out0, float* out1);

    int mChannels = 0;  // channels of the last granule's header

  private:
    System* mSystem;
    int mConstructedChannels;
    bool mOpened = false;
    bool mFirstGranule = false;
};

}  // namespace qv::audio::core
