// The voice chain's time stretcher: plays a sample longer or shorter without
// changing its pitch by repeating or leaving out whole segments of L frames,
// joined by cross-fades, at the lags an offline analysis stored with the
// sample. The data: version byte (1), L / 2, the input frame count N
// (big-endian 32 bits), then one lag byte per decision.
#pragma once

#include <cstdint>

#include "engine/zod9/mix/filter_state.h"

namespace Zod9 {

struct TimeStretchNode {
    SNDFILTERSTATE h;
    const uint8_t* cursor;   // next lag byte
    const uint8_t* lagsEnd;  // end of the data, null when the caller vouches for it
    int32_t packet;          // packet player feeding the voice, -1 for none
    float ratio;             // output length over input length
    float drift;             // output frames ahead (+) or behind (-) of the ratio
    int32_t segment;         // L
    int32_t remaining;       // input frames not yet decided, N
    int32_t carried;         // frames of the next segment kept in carry
    int32_t available;       // frames of out not yet handed on
    int32_t readIndex;
    int32_t unreported;      // frames of the last pull the packet unpacker has not yet reported taken
    const float* input;      // the current pull's input while producing
    float* ownBuffer;        // input (and the input's scratch) when a pull outgrows the scratch
    int32_t held;            // input frames taken ahead into ownBuffer while a full ring could not hold a pull
    int32_t ownCapacity;     // floats
    int32_t scratchCapacity;  // bytes
    float carry[510];
    float out[1020];
};

// What a node may count on of its caller's scratch: the mixer's temporary
// buffers hold 1024 floats from their working pointer. Their blocks are
// 4284 bytes, but that pointer lies 8 to 71 bytes in (64-byte aligned), so
// the block's size overstates the room by up to 71 bytes.
constexpr int kTimeStretchScratchBytes = 1024 * int(sizeof(float));

// `bytes` bounds the data (0: unbounded); `packet` is the feeding packet
// player or -1.
void SFILTER_timestretchinit(TimeStretchNode* node, const uint8_t* data, int bytes, int32_t packet);
// 4.12 fixed point; 0.5 to 2.0 expected.
void SFILTER_timestretchratio(TimeStretchNode* node, int ratio);

}  // namespace Zod9
