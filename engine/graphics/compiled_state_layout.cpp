// The stream walk of compiled states, bounded by the block's size.
#include "engine/graphics/compiled_state_layout.h"

namespace qv::graphics::cslayout {
namespace {

// Walks a compiled state from its header on and reports where things lie as byte offsets.
// LocateSoft goes first, because the end it finds is where LocateHard must start; the stage offset
// from LocateHard then feeds repeated NextStage calls until one returns false. No section's
// position is stored in the stream: it follows from the sizes of the sections before it, so the
// order of the claims is the layout itself and must not change. FindPair can look up one state in
// a pair list found on the way.
constexpr uint32_t kMaxElements = 16;

// Claims `bytes` at `offset`; the offset after them, or kBadOffset.
uint32_t Take(const CompiledState& cs, uint32_t offset, uint32_t bytes) {
    // Subtracting from the size, instead of adding to the offset, keeps a huge count from wrapping
    // past the check. With size 100 and offset 96, a claim of 4 passes and one of 8 fails.
    if (offset > cs.GetSize() || bytes > cs.GetSize() - offset) return kBadOffset;
    return offset + bytes;
}

uint32_t Word(const CompiledState& cs, uint32_t offset) { return LoadU32(cs.Bytes() + offset); }

// Skips {state, value} pairs to and past their terminator.
uint32_t SkipPairs(const CompiledState& cs, uint32_t offset) {
    for (;;) {
        // Only 4 bytes are asked for at first, because a terminator is a lone word and may be the
        // last one in the block.
        if (Take(cs, offset, 4) == kBadOffset) return kBadOffset;
        if (Word(cs, offset) == qvg_D3D9CS_DATATERMINATOR) return offset + 4;
        offset = Take(cs, offset, 8);
        if (offset == kBadOffset) return kBadOffset;
    }
}

}  // namespace

uint32_t VertexDescriptorSizeAt(const CompiledState& cs, uint32_t offset) {
    if (Take(cs, offset, 24) == kBadOffset) return 0;
    uint16_t numElements;
    std::memcpy(&numElements, cs.Bytes() + offset + 12, 2);
    if (numElements == 0 || numElements > kMaxElements) return 0;
    // Three elements give 24 + 36 = 60 bytes.
    return 24 + 12u * numElements;
}

bool LocateSoft(const CompiledState& cs, SoftOffsets& out) {
    out = SoftOffsets();
    const uint32_t bits = cs.GetSoftStateDirty();
    uint32_t at = CompiledState::kHeaderSize;
    auto claim = [&](uint32_t bit, uint32_t bytes, uint32_t& field) {
        // Once a section does not fit, the later claims do nothing. The field of the failing
        // section is already set by then, so the offsets count only when LocateSoft returns true.
        if ((bits & bit) == 0 || at == kBadOffset) return;
        field = at;
        at = Take(cs, at, bytes);
    };
    if (bits & 1u) claim(1u, (bits & 2u) ? 4 : 64, out.transform);
    if ((bits & (1u << 20)) && at != kBadOffset) {
        const uint32_t size = VertexDescriptorSizeAt(cs, at);
        out.vertexDescriptor = at;
        at = size == 0 ? kBadOffset : Take(cs, at, size);
    }
    if ((bits & (1u << 3)) && at != kBadOffset) {
        out.shaderData = at;
        for (;;) {
            if (Take(cs, at, 8) == kBadOffset) {
                at = kBadOffset;
                break;
            }
            ShaderDataHeader header;
            std::memcpy(&header, cs.Bytes() + at, sizeof header);
            if (header.type == 0) {
                at += 8;
                break;
            }
            // An item without data still takes 12 bytes; one with padding 4 and size 16 takes 8 +
            // 4 + 16 = 28.
            at = Take(cs, at, header.size == 0 ? 12u : 8u + header.alignPadding + header.size);
            if (at == kBadOffset) break;
        }
    }
    claim(1u << 4, 16, out.material);
    claim(1u << 5, 12, out.ambient);
    for (uint32_t light = 0; light < 8; ++light) claim(1u << (6 + light), 4, out.lights[light]);
    claim(1u << 15, 17, out.uvMapping);
    claim(1u << 16, 4, out.fogType);
    claim(1u << 17, 12, out.fogColor);
    claim(1u << 18, 4, out.fogStart);
    claim(1u << 19, 4, out.fogEnd);
    out.end = at;
    return at != kBadOffset;
}

uint32_t SkipRenderStates(const CompiledState& cs, uint32_t offset) {
    for (;;) {
        if (Take(cs, offset, 4) == kBadOffset) return kBadOffset;
        const uint32_t group = Word(cs, offset);
        offset += 4;
        if (group == qvg_D3D9CS_DATATERMINATOR) return offset;
        offset = SkipPairs(cs, offset);
        if (offset == kBadOffset) return kBadOffset;
    }
}

bool LocateHard(const CompiledState& cs, uint32_t softEnd, HardOffsets& out) {
    out = HardOffsets();
    uint32_t at = softEnd;
    const uint32_t delta = cs.GetHardStateDelta();
    if (delta & (qvgD3D9CS_RENDERSTATES | qvgD3D9CS_TEXTURESTAGESTATES | qvgD3D9CS_SAMPLERSTATES)) {
        // The masks follow each other in this order without gaps; all three kinds together take 28
        // + 68 + 68 = 164 bytes.
        out.deltaMasks = at;
        if (delta & qvgD3D9CS_RENDERSTATES) at = Take(cs, at, 7 * 4);
        if ((delta & qvgD3D9CS_TEXTURESTAGESTATES) && at != kBadOffset) at = Take(cs, at, 17 * 4);
        if ((delta & qvgD3D9CS_SAMPLERSTATES) && at != kBadOffset) at = Take(cs, at, 17 * 4);
        if (at == kBadOffset) return false;
    }
    if (cs.GetHardStateDirty() & qvgD3D9CS_RENDERSTATES) {
        out.renderStates = at;
        at = SkipRenderStates(cs, at);
        if (at == kBadOffset) return false;
    }
    // The palette word is present whatever the dirty and delta bits say.
    out.palette = at;
    at = Take(cs, at, 4);
    if (at == kBadOffset) return false;
    out.stages = at;
    return true;
}

bool NextStage(const CompiledState& cs, uint32_t& offset, StageRecord& out) {
    if (Take(cs, offset, 4) == kBadOffset) return false;
    const uint32_t stage = Word(cs, offset);
    if (stage == qvg_D3D9CS_DATATERMINATOR) return false;
    uint32_t at = Take(cs, offset, 12);
    if (at == kBadOffset) return false;
    out.stage = stage;
    out.rasterWord = offset + 4;
    out.textureStageMask = Word(cs, offset + 8);
    out.textureStagePairs = at;
    // A zero mask means neither pairs nor a terminator follow, so a pair offset is meaningful only
    // with a nonzero mask. The smallest record is therefore 16 bytes.
    if (out.textureStageMask != 0) at = SkipPairs(cs, at);
    if (at == kBadOffset || Take(cs, at, 4) == kBadOffset) return false;
    out.samplerMask = Word(cs, at);
    at += 4;
    out.samplerPairs = at;
    if (out.samplerMask != 0) at = SkipPairs(cs, at);
    if (at == kBadOffset) return false;
    // The caller's offset moves only here; after a false return it still points at the terminator
    // or at the record that did not fit.
    offset = at;
    return true;
}

uint32_t FindPair(const CompiledState& cs, uint32_t pairs, uint32_t state) {
    for (uint32_t at = pairs; Take(cs, at, 4) != kBadOffset; at += 8) {
        const uint32_t id = Word(cs, at);
        // The terminator test comes before the comparison, so a search for the terminator's own
        // value gives kAbsent.
        if (id == qvg_D3D9CS_DATATERMINATOR || Take(cs, at, 8) == kBadOffset) return kAbsent;
        if (id == state) return at + 4;
    }
    return kAbsent;
}

}  // namespace qv::graphics::cslayout
