// The synthesis half of the Layer III core: reordering of short blocks,
// alias reduction, the hybrid IMDCT with overlap, frequency inversion and
// the polyphase filter bank.
//
// The hybrid stage works in the subband-group layout: the 32 subbands x 18
// samples of a channel as 8 groups of 4 subbands, sample j of subband
// 4g + s at element g * 72 + j * 4 + s, so that one four-wide operation
// covers four subbands. Each kernel has a four-wide (SSE) form used when the
// processor has SSE and the buffers are 16-byte aligned, and a scalar form;
// both compute the same values in single precision.
//
// The polyphase history of a channel holds the 32-point DCT outputs of the
// last 16 time slots (a ring indexed by the channel's phase counter); the
// windowing reads the 16 taps of each output sample from it. The float path
// keeps each slot's outputs in the order its windowing reads them.
#pragma once

#include <cstdint>

#include "engine/audio/decoders/layer3_core.h"

namespace qv::audio::core::layer3 {

void ReorderShort(const GranuleInfo& gi, int bandRow, const float* in, float* out);
void ReduceAliases(const GranuleInfo& gi, float* xr);
void InterleaveSubbands(const float* in, float* out);
// IMDCT, window and overlap-add in place (group layout); `history` is the
// channel's 576 floats.
void HybridSynthesis(const GranuleInfo& gi, float* xr, float* history);
void InvertOddSubbands(float* xr);
// Group layout to 18 slots of 32 subband samples.
void DeinterleaveSlots(const float* in, float* out);

// Float path: one slot of 32 subband samples to 32 output samples (16-bit
// range, not clipped). `history` is 576 floats, `phase` 0-15.
void SynthesizeSlotFloat(float* history, uint8_t& phase, const float* slot, float* out);
// The 18 slots of a granule straight from the group layout, four slots at a
// time when the processor has SSE and both buffers are 16-byte aligned; the
// same bits as 18 calls of SynthesizeSlotFloat.
void SynthesizeGranuleFloat(float* history, uint8_t& phase, const float* groups, float* out);
// 16-bit path: subband samples x 16384 rounded to nearest and saturated.
void ConvertSubbandsS16(const float* in, int16_t* out, int count);
// One slot of 16-bit subband samples; the DCT wraps, the windowing saturates.
void SynthesizeSlotS16(int16_t* history, uint8_t& phase, const int16_t* slot, float* out);

}  // namespace qv::audio::core::layer3
