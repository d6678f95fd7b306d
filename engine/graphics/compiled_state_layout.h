// Finding one's way through a compiled state's stream. Every reader (the
// editing view, dispatch, destruction, the arena passes) walks it from the
// header with the header's bits; these helpers hold that walk once. Words
// after the UV-mapping bytes may be unaligned, so all access is by copy.
// Every step is checked against the block's size: a walk that would leave
// the block gives kBadOffset and the caller stops.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/graphics/compiled_state.h"

namespace qv::graphics::cslayout {

constexpr uint32_t kAbsent = 0xFFFFFFFF;
constexpr uint32_t kBadOffset = 0xFFFFFFFE;

inline uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Shader-data item header.
struct ShaderDataHeader {
    uint16_t type;
    uint16_t alignPadding;
    uint16_t size;
    uint16_t reserved;
};
static_assert(sizeof(ShaderDataHeader) == 8);

// Where each soft section starts (kAbsent when not carried) and where the
// soft part ends.
struct SoftOffsets {
    uint32_t transform = kAbsent;
    uint32_t vertexDescriptor = kAbsent;
    uint32_t shaderData = kAbsent;
    uint32_t material = kAbsent;
    uint32_t ambient = kAbsent;
    uint32_t lights[8] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
    uint32_t uvMapping = kAbsent;
    uint32_t fogType = kAbsent;
    uint32_t fogColor = kAbsent;
    uint32_t fogStart = kAbsent;
    uint32_t fogEnd = kAbsent;
    uint32_t end = CompiledState::kHeaderSize;
};

// Where each hard section starts.
struct HardOffsets {
    uint32_t deltaMasks = kAbsent;
    uint32_t renderStates = kAbsent;
    uint32_t palette = kAbsent;
    uint32_t stages = kAbsent;  // first stage record (or the final terminator)
};

// One stage record.
struct StageRecord {
    uint32_t stage = 0;
    uint32_t rasterWord = 0;        // offset of the raster word
    uint32_t textureStageMask = 0;
    uint32_t textureStagePairs = 0; // offset of the first pair
    uint32_t samplerMask = 0;
    uint32_t samplerPairs = 0;
};

// Bytes of an embedded vertex descriptor at `offset`; 0 when its element
// count is not 1 to 16.
uint32_t VertexDescriptorSizeAt(const CompiledState& cs, uint32_t offset);
// False when the soft sections do not fit in the block.
bool LocateSoft(const CompiledState& cs, SoftOffsets& out);
// False when the hard sections do not fit in the block.
bool LocateHard(const CompiledState& cs, uint32_t softEnd, HardOffsets& out);
// The position after the render-state list that starts at `offset`.
uint32_t SkipRenderStates(const CompiledState& cs, uint32_t offset);
// Reads the stage record at `offset` and moves `offset` past it; false at
// the final terminator or when the record does not fit.
bool NextStage(const CompiledState& cs, uint32_t& offset, StageRecord& out);
// The offset of the value of `state` in the pairs that start at `pairs`
// (kAbsent when the list does not hold it).
uint32_t FindPair(const CompiledState& cs, uint32_t pairs, uint32_t state);

}  // namespace qv::graphics::cslayout
