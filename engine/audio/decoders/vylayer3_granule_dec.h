// CVyLayer3GranuleDec: the Layer III core driven one VyLayer3 granule at a
// time into a decoded frame of 576 samples per channel (channel 0 first).
// Its histories are allocated at first use and sized by the channel count
// of that use; `Open` starts a stream afresh (polyphase history zeroed,
// phases reset) while the hybrid overlap carries on.
#pragma once

#include <cstdint>

#include "engine/audio/decoders/layer3_core.h"

namespace qv::audio::core {

class System;

class CVyLayer3GranuleDec : public layer3::CMpegL3Base {
  public:
    explicit CVyLayer3GranuleDec(System* system) : mSystem(system) {}
    virtual ~CVyLayer3GranuleDec();

    // Binds the granule at data and starts a stream there: 0, or -1 when a
    // buffer cannot be allocated.
    int Open(const uint8_t* data, const uint8_t* end);
    void SetBuffer(const uint8_t* data, const uint8_t* end) { bits.SetBuffer(data, end); }
    void Close();
    // Decodes the granule at the cursor into the decoded frame. Returns 0.
    int DecodeGranule();

    float* mDecodedFrame = nullptr;  // historyChannels x 576 floats

  private:
    System* mSystem;
    bool mOpened = false;
};

}  // namespace qv::audio::core
