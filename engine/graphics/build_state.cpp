// Build states: setters with their behaviour marks, the shader-data slots,
// and the copy, add and subtract that make delta compiled states possible.
#include "engine/graphics/build_state.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

// Keeps bits 0 to 20; D3D9Add carries no soft state above them from the other build state.
constexpr uint32_t kSoftStateMask = 0x1FFFFF;

// Direct3D 9 encodes a vertex shader version as 0xFFFE0000 plus major and minor numbers, so a
// larger value means that some version is supported.
bool HasVertexShaders() { return DevCapsManager::GetD3DCAPS9().VertexShaderVersion > 0xFFFE0000u; }

// Used only to decide on a trace message; the state is stored either way.
bool IsFogRenderState(uint32_t state) {
    switch (state) {
        case 28: case 34: case 35: case 36: case 37: case 38: case 48: case 140: return true;
        default: return false;
    }
}

// Keeps one bit per state that tells static from the rest. Dynamic, tracked and reference all set
// the same bit, so the exact behaviour cannot be read back from these words.
void Mark(uint32_t& word, uint32_t bit, int32_t behaviour) {
    if (behaviour != BuildState::BEHAVIOUR_STATIC)
        word |= bit;
    else
        word &= ~bit;
}

// Calls visit with the index of each set bit, lowest first. The scan table must have been built,
// which D3D9Add and D3D9Subtract do before they get here. The word is a copy, so visit may clear
// bits in the member it came from without disturbing the walk.
template <class Visit>
void ForEachBit(uint32_t word, Visit visit) {
    const uint8_t* table = GlobalState::D3D9GetBitScanTable();
    uint32_t index = 0;
    while (word != 0) {
        // The table gives the run of low zero bits to skip for the low byte. For 0x50 it skips 4
        // and visits 4, then skips 1 and visits 6. An entry of 0 for an even byte would loop for
        // ever.
        while ((word & 1) == 0) {
            const uint32_t skip = table[word & 0xFF];
            word >>= skip;
            index += skip;
        }
        visit(index);
        word >>= 1;
        ++index;
    }
}

}  // namespace

// Slots beyond the first lie past the end of the declared object, so the address is computed from
// the object's start and not by indexing the member.
BuildState::ShaderDataSlot* BuildState::Slots() {
    return reinterpret_cast<ShaderDataSlot*>(reinterpret_cast<uint8_t*>(this) + offsetof(BuildState, m_shaderData));
}
const BuildState::ShaderDataSlot* BuildState::Slots() const {
    return reinterpret_cast<const ShaderDataSlot*>(reinterpret_cast<const uint8_t*>(this) +
                                                   offsetof(BuildState, m_shaderData));
}

// Capped at the size of the per-stage arrays, since a device may report more stages than they
// hold.
uint32_t BuildState::NumTextureStages() const {
    const uint32_t n = Device::D3D9GetMaxSamplerStage(0xFFFF0000u);
    return n < QVGDRIVER_MAX_TEXTURES ? n : QVGDRIVER_MAX_TEXTURES;
}

// The object already contains one slot, so room is added for the others: 4 slots need 3 extra,
// while 0 and 1 give the same size. The shader id does not affect the result.
ResourceDescriptor BuildState::GetResourceDescriptor(uint32_t, uint32_t maxShaderData) {
    const uint32_t extra = maxShaderData > 1 ? maxShaderData - 1 : 0;
    return ResourceDescriptor(uint32_t(sizeof(BuildState) + extra * sizeof(ShaderDataSlot)), 16);
}

BuildState* BuildState::Initialize(const Resource& resource, uint32_t shaderId, uint32_t maxShaderData,
                                   IResourceAllocator* resourceAllocator) {
    void* buildState = resource.GetMainMemory();
    QV_ASSERT(buildState);
    if (buildState == nullptr) return nullptr;
    // The memory must have been allocated for the same maxShaderData, because the clearing below
    // covers the trailing slots too.
    const uint32_t size = GetResourceDescriptor(shaderId, maxShaderData).GetSize();
    // Zero is the empty state throughout: no set bits, no behaviour marks, and id 0 in the
    // shader-data slots, which means a free slot.
    std::memset(buildState, 0, size);
    BuildState* bs = static_cast<BuildState*>(buildState);
    bs->m_resourceAllocator = resourceAllocator;
    bs->m_maxShaderData = maxShaderData;
    // These defaults are not marked in m_softStateDirty, so the build state does not count as
    // containing a colour or fog until a setter is called.
    bs->m_materialColor[0] = bs->m_materialColor[1] = bs->m_materialColor[2] = bs->m_materialColor[3] = 1.0f;
    bs->m_fogEnd = 1.0f;
    bs->m_fogColor[0] = bs->m_fogColor[1] = bs->m_fogColor[2] = 1.0f;
    bs->m_primitiveType = PRIMITIVETYPE_NA;
    if (shaderId != 0) {
        bs->m_shader = ShaderManager::GetShader(shaderId);
        // Marked here even when the lookup yields no shader, whereas D3D9SetShader drops the mark
        // for null.
        bs->m_softStateDirty |= qvgD3D9SOFTSTATE_SHADER;
    }
    return bs;
}

// Frees the shader-data copies this object allocated and forgets the rasters. Set bits and the
// other pointers stay as they are, so the object needs Initialize before it is used again.
void BuildState::Release() {
    for (uint32_t i = 0; i < m_maxShaderData; ++i) {
        ShaderDataSlot& slot = Slots()[i];
        // Behaviours below BEHAVIOUR_REFERENCE own their buffer; from there up it belongs to
        // someone else and must not be freed.
        if (slot.id != 0 && slot.behaviour < BEHAVIOUR_REFERENCE && slot.buffer != nullptr) {
            QV_ASSERT(m_resourceAllocator);
            if (m_resourceAllocator != nullptr) m_resourceAllocator->Free(slot.buffer);
        }
        slot = ShaderDataSlot();
    }
    std::memset(m_rasters, 0, sizeof m_rasters);
}

void BuildState::D3D9SetRenderState(uint32_t renderState, uint32_t value, int32_t behaviour) {
    QV_ASSERT(renderState >= qvgD3D9RS_MIN);
    QV_ASSERT(renderState <= qvgD3D9RS_MAX);
    QV_ASSERT(behaviour > BEHAVIOUR_NA);
    QV_ASSERT(behaviour < BEHAVIOUR_MAX);
    // Repeats the asserts as a real check, so a bad state cannot write outside the arrays where
    // asserts are compiled out.
    if (renderState < qvgD3D9RS_MIN || renderState > qvgD3D9RS_MAX) return;
    if (HasVertexShaders() && IsFogRenderState(renderState))
        QV_TRACE("qvgraphics", "Fog renderstates are redundant with programmable shaders. Use the BuildState fog API\n");
    // States are numbered from qvgD3D9RS_MIN in both bits and values. Index 40 is bit 8 of word 1,
    // as 40 >> 5 is 1 and 40 & 31 is 8. D3D9Add and D3D9Subtract rebuild the index as 32 * word +
    // bit.
    const uint32_t index = renderState - qvgD3D9RS_MIN;
    m_renderStateSet[index >> 5] |= 1u << (index & 31);
    // Marked on each call, so setting a formerly dynamic state as static clears its old mark.
    Mark(m_renderStateDynamic[index >> 5], 1u << (index & 31), behaviour);
    m_renderStates[index] = value;
}

void BuildState::D3D9SetTextureStageState(uint32_t stage, uint32_t textureStageState, uint32_t value,
                                          int32_t behaviour) {
    QV_ASSERT(textureStageState >= qvgD3D9TSS_MIN);
    QV_ASSERT(textureStageState <= qvgD3D9TSS_MAX);
    QV_ASSERT(behaviour > BEHAVIOUR_NA);
    QV_ASSERT(behaviour < BEHAVIOUR_MAX);
    [[maybe_unused]] const uint32_t limit = NumTextureStages();
    QV_ASSERT_MSG(stage < limit, "Stage index (%d) cannot exceed the maximum %d", int(stage), int(limit));
    // Checked against the array size, not the device limit. A stage between the two is stored, but
    // the flag getters report nothing for it and D3D9Add does not copy it.
    if (stage >= QVGDRIVER_MAX_TEXTURES || textureStageState < qvgD3D9TSS_MIN || textureStageState > qvgD3D9TSS_MAX)
        return;
    // State n has bit n - 1, while the value array is indexed by n itself. The sampler states use
    // the same scheme, and the loops over bits therefore read element bit + 1.
    m_textureStageSet[stage] |= 1u << (textureStageState - 1);
    Mark(m_textureStageDynamic[stage], 1u << (textureStageState - 1), behaviour);
    m_textureStageStates[stage][textureStageState] = value;
}

void BuildState::D3D9SetSamplerState(uint32_t stage, uint32_t samplerState, uint32_t value, int32_t behaviour) {
    QV_ASSERT(samplerState >= qvgD3D9SAMP_MIN);
    QV_ASSERT(samplerState <= qvgD3D9SAMP_MAX);
    QV_ASSERT(behaviour > BEHAVIOUR_NA);
    QV_ASSERT(behaviour < BEHAVIOUR_MAX);
    QV_ASSERT_MSG(stage < QVGDRIVER_MAX_TEXTURES, "Stage index (%d) cannot exceed the maximum %d", int(stage),
                  int(QVGDRIVER_MAX_TEXTURES));
    if (stage >= QVGDRIVER_MAX_TEXTURES || samplerState < qvgD3D9SAMP_MIN || samplerState > qvgD3D9SAMP_MAX) return;
    m_samplerSet[stage] |= 1u << (samplerState - 1);
    Mark(m_samplerDynamic[stage], 1u << (samplerState - 1), behaviour);
    m_samplerStates[stage][samplerState] = value;
}

void BuildState::D3D9SetRaster(uint32_t stage, Raster* raster, int32_t behaviour) {
    QV_ASSERT(behaviour > BEHAVIOUR_NA);
    QV_ASSERT(behaviour < BEHAVIOUR_MAX);
    QV_ASSERT_MSG(stage < QVGDRIVER_MAX_TEXTURES, "Stage index (%d) cannot exceed the maximum %d", int(stage),
                  int(QVGDRIVER_MAX_TEXTURES));
    // Also keeps the shifts below within the width of the mask.
    if (stage >= QVGDRIVER_MAX_TEXTURES) return;
    m_rasterSet |= 1u << stage;
    Mark(m_rasterDynamic, 1u << stage, behaviour);
    m_rasters[stage] = raster;
}

// The behaviour is kept whole in its own word, not as a bit. A null palette still counts as
// present.
void BuildState::D3D9SetPalette(Palette* palette, int32_t behaviour) {
    m_palettePresent = 1;
    m_paletteBehaviour = uint32_t(behaviour);
    m_palette = palette;
}

// Drops the set bit alone. The value stays in its array, but copying and comparing go by the set
// bits and no longer look at it.
void BuildState::D3D9ClearRenderState(uint32_t renderState) {
    if (renderState < qvgD3D9RS_MIN || renderState > qvgD3D9RS_MAX) return;
    const uint32_t index = renderState - qvgD3D9RS_MIN;
    m_renderStateSet[index >> 5] &= ~(1u << (index & 31));
}
void BuildState::D3D9ClearTextureStageState(uint32_t stage, uint32_t state) {
    if (stage < QVGDRIVER_MAX_TEXTURES && state >= 1 && state <= 32) m_textureStageSet[stage] &= ~(1u << (state - 1));
}
void BuildState::D3D9ClearSamplerState(uint32_t stage, uint32_t state) {
    if (stage < QVGDRIVER_MAX_TEXTURES && state >= 1 && state <= 13) m_samplerSet[stage] &= ~(1u << (state - 1));
}
// Unlike the other clears this also drops the stored pointer, so no raster is kept that the mask
// does not mention.
void BuildState::D3D9ClearRaster(uint32_t stage) {
    if (stage < QVGDRIVER_MAX_TEXTURES) {
        m_rasterSet &= ~(1u << stage);
        m_rasters[stage] = nullptr;
    }
}

// Removes the bits from all three words first, so a soft state is in at most one of them; static
// is the absence from all three. External is filed with reference, and D3D9GetSoftStateBehaviour
// then reports it as reference.
void BuildState::D3D9UpdateSoftStateBehaviour(uint32_t bits, int32_t behaviour) {
    m_softStateDynamic &= ~bits;
    m_softStateTracked &= ~bits;
    m_softStateReferenced &= ~bits;
    if (behaviour == BEHAVIOUR_DYNAMIC) m_softStateDynamic |= bits;
    if (behaviour == BEHAVIOUR_TRACKED) m_softStateTracked |= bits;
    if (behaviour == BEHAVIOUR_REFERENCE || behaviour == BEHAVIOUR_EXTERNAL) m_softStateReferenced |= bits;
}

// With several bits passed, a match on one of them is enough, and dynamic wins over tracked and
// tracked over reference. Pass a single state for an exact answer.
int32_t BuildState::D3D9GetSoftStateBehaviour(uint32_t bits) const {
    if (m_softStateDynamic & bits) return BEHAVIOUR_DYNAMIC;
    if (m_softStateTracked & bits) return BEHAVIOUR_TRACKED;
    if (m_softStateReferenced & bits) return BEHAVIOUR_REFERENCE;
    return BEHAVIOUR_STATIC;
}

void BuildState::D3D9SetTransform(const float* matrix, uint32_t matrixType, int32_t behaviour) {
    QV_ASSERT(matrix);
    QV_ASSERT(matrixType <= qv::math::MATRIXTYPE_IDENTITY);
    QV_ASSERT(behaviour > BEHAVIOUR_NA);
    QV_ASSERT(behaviour < BEHAVIOUR_MAX);
    // Returns before a mark is made, so a null matrix leaves the previous transform in place.
    if (matrix == nullptr) return;
    m_softStateDirty |= qvgD3D9SOFTSTATE_TRANSFORM;
    m_matrixType = int32_t(matrixType);
    // Keeps the pointer only: the caller's matrix must outlive this use, and m_matrix still holds
    // whatever was there before.
    if (behaviour == BEHAVIOUR_REFERENCE) {
        m_softStateDirty |= qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE;
        m_transform = matrix;
    } else if (behaviour == BEHAVIOUR_TRACKED) {
        // Tracked keeps both: the pointer to the live matrix and a copy of its value at this
        // moment. It does not carry the reference bit.
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE;
        m_transform = matrix;
        std::memcpy(m_matrix, matrix, sizeof m_matrix);
    } else {
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE;
        std::memcpy(m_matrix, matrix, sizeof m_matrix);
        // The pointer leads into this very object, so a plain memory copy of the build state would
        // point at the source's matrix. D3D9Copy corrects that.
        m_transform = m_matrix;
    }
    D3D9UpdateSoftStateBehaviour(qvgD3D9SOFTSTATE_TRANSFORM, behaviour);
}

// Stores one entry by id, reusing the slot that already has the id, else the first free one.
// Static, dynamic and tracked data are copied into a buffer owned by the slot; reference keeps the
// caller's pointer; external keeps no pointer. When no slot is free the data is dropped after the
// assert.
void BuildState::D3D9SetShaderData(uint32_t id, const void* sd, uint32_t size, uint32_t alignment, uint16_t value,
                                   int32_t behaviour) {
    QV_ASSERT(m_maxShaderData > 0);
    QV_ASSERT(behaviour == BEHAVIOUR_EXTERNAL || behaviour == BEHAVIOUR_REFERENCE || (size > 0 && sd != NULL));
    // Id 0 marks a free slot, so it cannot be stored.
    if (m_maxShaderData == 0 || id == 0) return;
    ShaderDataSlot* slot = nullptr;
    // The whole array is searched for the id before a free slot is considered, since removals
    // leave holes ahead of live entries. This keeps an id in one slot at most.
    for (uint32_t i = 0; i < m_maxShaderData && slot == nullptr; ++i)
        if (Slots()[i].id == id) slot = &Slots()[i];
    // Rounds up to whole 32-bit words: 5 becomes 8, and 8 stays 8.
    const uint32_t rounded = (size + 3) & ~3u;
    if (slot != nullptr) {
        if (slot->behaviour >= BEHAVIOUR_REFERENCE) {
            // The old pointer was never owned, so it is forgotten and not freed.
            slot->buffer = nullptr;
        } else if ((behaviour >= BEHAVIOUR_REFERENCE || slot->size < rounded) && slot->buffer != nullptr) {
            // The owned copy is given up when the new data needs no copy or does not fit.
            // Otherwise the buffer stays and is overwritten below without a new allocation.
            if (m_resourceAllocator != nullptr) m_resourceAllocator->Free(slot->buffer);
            slot->buffer = nullptr;
        }
    } else {
        for (uint32_t i = 0; i < m_maxShaderData && slot == nullptr; ++i)
            if (Slots()[i].id == 0) slot = &Slots()[i];
    }
    // Equals m_maxShaderData when neither search found a slot, which is what makes the assert
    // fire.
    [[maybe_unused]] const uint32_t slotIndex = slot ? uint32_t(slot - Slots()) : m_maxShaderData;
    QV_ASSERT_MSG(slotIndex < m_maxShaderData, "No more data can be added to this BuildState.");
    if (slot == nullptr) return;
    m_softStateDirty |= qvgD3D9SOFTSTATE_SHADERDATA;
    if (behaviour == BEHAVIOUR_REFERENCE) {
        // The const is cast away only to share the field with owned buffers; this method does not
        // write through a reference.
        slot->buffer = const_cast<void*>(sd);
    } else if (behaviour == BEHAVIOUR_EXTERNAL) {
        slot->buffer = nullptr;
    } else {
        // Still non-null here means the buffer kept from the earlier call is large enough.
        if (slot->buffer == nullptr && m_resourceAllocator != nullptr)
            slot->buffer = m_resourceAllocator->Alloc(rounded, "qv::graphics::BuildState::D3D9SetShaderData", 0,
                                                      alignment ? alignment : 4);
        QV_ASSERT_MSG(slot->buffer, "Error when trying to allocate memory for shader data.");
        if (slot->buffer != nullptr && sd != nullptr) {
            std::memcpy(slot->buffer, sd, size);
            // Clears the padding, for size 5 the last 3 of 8 bytes. D3D9Subtract compares buffers
            // over the rounded size, and stray padding would make equal data look different.
            std::memset(static_cast<uint8_t*>(slot->buffer) + size, 0, rounded - size);
        }
    }
    slot->id = id;
    // The rounded size is recorded, so D3D9Copy and D3D9Add can pass it on as the source size and
    // stay within the buffer.
    slot->size = uint16_t(rounded);
    slot->alignment = uint16_t(alignment);
    slot->value = value;
    slot->behaviour = behaviour;
}

// Has no set bit and no behaviour: the value is simply current, and D3D9Subtract leaves it alone.
void BuildState::D3D9SetPrimitiveType(int32_t primType) {
    QV_ASSERT(primType > 0 && primType < PRIMITIVETYPE_MAX);
    m_primitiveType = primType;
}

// Null is stored and marked like a real descriptor; D3D9ClearSoftState is the way to remove the
// mark.
void BuildState::D3D9SetVertexDescriptor(VertexDescriptor* vdesc, int32_t behaviour) {
    m_softStateDirty |= qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR;
    m_vertexDescriptor = vdesc;
    D3D9UpdateSoftStateBehaviour(qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR, behaviour);
}

void BuildState::D3D9SetMaterialColor(const float rgba[4], int32_t behaviour) {
    m_softStateDirty |= qvgD3D9SOFTSTATE_MATERIALCOLOR;
    std::memcpy(m_materialColor, rgba, sizeof m_materialColor);
    // This state and the lights, UV mapping and fog below use the dynamic word alone, so here
    // tracked and reference count as dynamic too.
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_MATERIALCOLOR, behaviour);
}

void BuildState::D3D9SetAmbient(const float rgb[3], int32_t behaviour) {
    m_softStateDirty |= qvgD3D9SOFTSTATE_AMBIENTCOLOR;
    std::memcpy(m_ambient, rgb, sizeof m_ambient);
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_AMBIENTCOLOR, behaviour);
}

void BuildState::D3D9SetLight(uint32_t index, Light* light, int32_t behaviour) {
    QV_ASSERT_MSG(index < QVGDRIVER_MAX_LIGHTS, "Light index exceeds the maximum allowed");
    if (index >= QVGDRIVER_MAX_LIGHTS) return;
    // Lights take consecutive bits from qvgD3D9SOFTSTATE_LIGHT0, so light 2 is that bit shifted
    // left by 2. The range check above keeps the shift out of other states' bits.
    m_softStateDirty |= qvgD3D9SOFTSTATE_LIGHT0 << index;
    m_lights[index] = light;
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_LIGHT0 << index, behaviour);
}

// One soft bit stands for the whole table. Setting one sampler marks all of them, the last call's
// behaviour holds for all, and D3D9Add copies the table entire.
void BuildState::D3D9SetUVMapping(uint32_t sampler, uint32_t texcoordsSet, int32_t behaviour) {
    QV_ASSERT(QVGDRIVER_MAX_TEXTURES > sampler);
    QV_ASSERT(D3D9UVMAPPING_MAX > texcoordsSet);
    if (sampler >= QVGDRIVER_MAX_TEXTURES || texcoordsSet >= D3D9UVMAPPING_MAX) return;
    m_softStateDirty |= qvgD3D9SOFTSTATE_UVMAPPING;
    m_uvMapping[sampler] = uint8_t(texcoordsSet);
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_UVMAPPING, behaviour);
}

void BuildState::D3D9SetFogType(int32_t fogType, int32_t behaviour) {
    QV_ASSERT(fogType > FOGTYPE_NA);
    QV_ASSERT(fogType < FOGTYPE_MAX);
    // Without fog its colour and range have no use, so their marks go. The order of calls matters:
    // a colour set after this call is marked again.
    if (fogType == 0)
        m_softStateDirty &= ~(qvgD3D9SOFTSTATE_FOGCOLOR | qvgD3D9SOFTSTATE_FOGSTART | qvgD3D9SOFTSTATE_FOGEND);
    m_softStateDirty |= qvgD3D9SOFTSTATE_FOGTYPE;
    m_fogType = fogType;
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_FOGTYPE, behaviour);
}

void BuildState::D3D9SetFogColor(const float rgb[3], int32_t behaviour) {
    m_softStateDirty |= qvgD3D9SOFTSTATE_FOGCOLOR;
    std::memcpy(m_fogColor, rgb, sizeof m_fogColor);
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_FOGCOLOR, behaviour);
}
void BuildState::D3D9SetFogStart(float start, int32_t behaviour) {
    m_softStateDirty |= qvgD3D9SOFTSTATE_FOGSTART;
    m_fogStart = start;
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_FOGSTART, behaviour);
}
void BuildState::D3D9SetFogEnd(float end, int32_t behaviour) {
    m_softStateDirty |= qvgD3D9SOFTSTATE_FOGEND;
    m_fogEnd = end;
    Mark(m_softStateDynamic, qvgD3D9SOFTSTATE_FOGEND, behaviour);
}

// Takes no behaviour and leaves the behaviour words alone. Null withdraws the shader from the soft
// states instead of recording a null one.
void BuildState::D3D9SetShader(Shader* shader) {
    m_shader = shader;
    if (shader != nullptr)
        m_softStateDirty |= qvgD3D9SOFTSTATE_SHADER;
    else
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_SHADER;
}

void BuildState::D3D9ClearSoftState(uint32_t bits) {
    // The reference bit only qualifies the transform, so it must not outlive it.
    if (bits & qvgD3D9SOFTSTATE_TRANSFORM) bits |= qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE;
    m_softStateDirty &= ~bits;
}

// Reading a state that was not set is reported, but still returns what the array holds: zero, or a
// value left from before a clear. The other getters behave alike; test with the matching Has
// method first.
uint32_t BuildState::D3D9GetRenderState(uint32_t renderState) const {
    QV_ASSERT_MSG(D3D9HasRenderState(renderState), "Build state has not been marked to contain renderstate %d",
                  int(renderState));
    return renderState >= qvgD3D9RS_MIN && renderState <= qvgD3D9RS_MAX ? m_renderStates[renderState - qvgD3D9RS_MIN]
                                                                         : 0;
}
uint32_t BuildState::D3D9GetTextureStageState(uint32_t stage, uint32_t state) const {
    QV_ASSERT_MSG(D3D9HasTextureStageState(stage, state),
                  "Build state has not been marked to contain texture stage state %d on stage %d", int(state),
                  int(stage));
    return stage < QVGDRIVER_MAX_TEXTURES && state <= 32 ? m_textureStageStates[stage][state] : 0;
}
uint32_t BuildState::D3D9GetSamplerState(uint32_t stage, uint32_t state) const {
    QV_ASSERT_MSG(D3D9HasSamplerState(stage, state),
                  "Build state has not been marked to contain sampler state %d on stage %d", int(state), int(stage));
    return stage < QVGDRIVER_MAX_TEXTURES && state <= 13 ? m_samplerStates[stage][state] : 0;
}
Raster* BuildState::D3D9GetRaster(uint32_t stage) const {
    QV_ASSERT_MSG(D3D9HasRaster(stage), "Build state has not been marked to contain an raster on stage %d", int(stage));
    return stage < QVGDRIVER_MAX_TEXTURES ? m_rasters[stage] : nullptr;
}
Palette* BuildState::D3D9GetPalette() const {
    QV_ASSERT_MSG(m_palettePresent, "Build state has not been marked to contain a palette");
    return m_palette;
}
// For a reference or tracked transform this is the caller's matrix, read as it is now; otherwise
// it is the copy inside this object.
const float* BuildState::D3D9GetTransform() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM, "Build state has not been marked to contain a transform");
    return m_transform;
}
uint32_t BuildState::D3D9GetTransformType() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM, "Build state has not been marked to contain a transform");
    return uint32_t(m_matrixType);
}
// Also true for a tracked transform, since a copy is kept there beside the pointer.
bool BuildState::D3D9IsTransformCopied() const {
    QV_ASSERT(0 != (m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM));
    return (m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE) == 0;
}
const float* BuildState::D3D9GetMaterialColor() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_MATERIALCOLOR,
                  "Build state has not been marked to contain a material color");
    return m_materialColor;
}
const float* BuildState::D3D9GetAmbient() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_AMBIENTCOLOR,
                  "Build state has not been marked to contain an ambient color");
    return m_ambient;
}
// Null can mean an index out of range or a light that was set to null.
Light* BuildState::D3D9GetLight(uint32_t index) const {
    QV_ASSERT_MSG(index < QVGDRIVER_MAX_LIGHTS, "Light index exceeds the maximum allowed");
    if (index >= QVGDRIVER_MAX_LIGHTS) return nullptr;
    QV_ASSERT_MSG(m_softStateDirty & (qvgD3D9SOFTSTATE_LIGHT0 << index),
                  "Build state has not been marked to contain an light at index %d", int(index));
    return m_lights[index];
}
uint32_t BuildState::D3D9GetUVMapping(uint32_t sampler) const {
    QV_ASSERT(QVGDRIVER_MAX_TEXTURES > sampler);
    QV_ASSERT(m_softStateDirty & qvgD3D9SOFTSTATE_UVMAPPING);
    return sampler < QVGDRIVER_MAX_TEXTURES ? m_uvMapping[sampler] : 0;
}
int32_t BuildState::D3D9GetFogType() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_FOGTYPE, "Fog type has not been set on the buildstate");
    return m_fogType;
}
const float* BuildState::D3D9GetFogColor() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_FOGCOLOR, "Fog color has not been set on the buildstate");
    return m_fogColor;
}
float BuildState::D3D9GetFogStart() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_FOGSTART, "Linear fog start has not been set on the buildstate");
    return m_fogStart;
}
float BuildState::D3D9GetFogEnd() const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_FOGEND, "Linear fog end has not been set on the buildstate");
    return m_fogEnd;
}
VertexDescriptor* BuildState::D3D9GetVertexDescriptor() const {
    QV_ASSERT(m_softStateDirty & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR);
    return m_vertexDescriptor;
}
// The index is a position and not an id. The slot returned may be free, so look at its id first;
// positions change in D3D9SortShaderData.
const BuildState::ShaderDataSlot* BuildState::D3D9GetShaderDataInfo(uint32_t index) const {
    QV_ASSERT(index < m_maxShaderData);
    return index < m_maxShaderData ? &Slots()[index] : nullptr;
}

// Unlike the getter this accepts an out-of-range state quietly and answers false, so it can serve
// as a probe.
bool BuildState::D3D9HasRenderState(uint32_t renderState) const {
    if (renderState < qvgD3D9RS_MIN || renderState > qvgD3D9RS_MAX) return false;
    const uint32_t index = renderState - qvgD3D9RS_MIN;
    return (m_renderStateSet[index >> 5] >> (index & 31)) & 1;
}
bool BuildState::D3D9HasTextureStageState(uint32_t stage, uint32_t state) const {
    return stage < QVGDRIVER_MAX_TEXTURES && state >= 1 && state <= 32 && ((m_textureStageSet[stage] >> (state - 1)) & 1);
}
bool BuildState::D3D9HasSamplerState(uint32_t stage, uint32_t state) const {
    return stage < QVGDRIVER_MAX_TEXTURES && state >= 1 && state <= 13 && ((m_samplerSet[stage] >> (state - 1)) & 1);
}

// Bit n of group g stands for render state qvgD3D9RS_MIN + 32 * g + n.
uint32_t BuildState::D3D9GetRenderStateFlags(uint32_t group) const {
    QV_ASSERT_MSG(group < qvgD3D9RS_NUMBITFIELDS, "Maximum field index has been exceeded");
    return group < qvgD3D9RS_NUMBITFIELDS ? m_renderStateSet[group] : 0;
}
uint32_t BuildState::D3D9GetStaticRenderStateFlags(uint32_t group) const {
    QV_ASSERT_MSG(group < qvgD3D9RS_NUMBITFIELDS, "Maximum field index has been exceeded");
    // Set 0111 with dynamic 0010 gives 0101: what is present and will not change after compiling.
    return group < qvgD3D9RS_NUMBITFIELDS ? m_renderStateSet[group] & ~m_renderStateDynamic[group] : 0;
}
uint32_t BuildState::D3D9GetTextureStageStateFlags(uint32_t stage) const {
    // Stages the device lacks report no states, whatever was stored for them.
    return stage < NumTextureStages() ? m_textureStageSet[stage] : 0;
}
uint32_t BuildState::D3D9GetStaticTextureStageStateFlags(uint32_t stage) const {
    return stage < NumTextureStages() ? m_textureStageSet[stage] & ~m_textureStageDynamic[stage] : 0;
}
uint32_t BuildState::D3D9GetSamplerStateFlags(uint32_t stage) const {
    return stage < QVGDRIVER_MAX_TEXTURES ? m_samplerSet[stage] : 0;
}
uint32_t BuildState::D3D9GetStaticSamplerStateFlags(uint32_t stage) const {
    return stage < QVGDRIVER_MAX_TEXTURES ? m_samplerSet[stage] & ~m_samplerDynamic[stage] : 0;
}

// Copies the members ahead of m_maxShaderData as raw memory, then repairs what must not be shared:
// the slot capacity, the pointer into the object itself and the shader-data buffers.
void BuildState::D3D9Copy(const BuildState* srcBuildState) {
    QV_ASSERT(srcBuildState != NULL);
    if (srcBuildState == nullptr || srcBuildState == this) return;
    // The capacity belongs to the memory this object was given, not to its contents, so it must
    // survive the copy.
    const uint32_t maxShaderData = m_maxShaderData;
    std::memcpy(static_cast<void*>(this), srcBuildState, offsetof(BuildState, m_maxShaderData));
    m_maxShaderData = maxShaderData;
    // A source that points at its own matrix makes this object point at its own; an outside matrix
    // stays shared.
    m_transform = srcBuildState->m_transform == srcBuildState->m_matrix ? m_matrix : srcBuildState->m_transform;
    for (uint32_t i = 0; i < srcBuildState->m_maxShaderData; ++i) {
        const ShaderDataSlot& slot = srcBuildState->Slots()[i];
        // Goes through the setter so that owned data gets a buffer of its own; copying the slot
        // would have both objects free the same one. Entries beyond this object's capacity are
        // dropped with an assert.
        if (slot.id != 0)
            D3D9SetShaderData(slot.id, slot.buffer, slot.size, slot.alignment, slot.value, slot.behaviour);
    }
}

// Lays `a` over this build state: whatever `a` has set replaces the value and behaviour here, and
// the rest stays. Adding back a delta made by D3D9Subtract restores the states that were removed
// from it.
void BuildState::D3D9Add(const BuildState* a) {
    // ForEachBit reads this table, so it must exist before the first walk below.
    GlobalState::D3D9BuildBitScanTable();
    // Taken without a test, so PRIMITIVETYPE_NA in `a` replaces a type set here.
    m_primitiveType = a->m_primitiveType;
    const uint32_t soft = a->m_softStateDirty & kSoftStateMask;
    if (soft != 0) {
        m_softStateDirty |= soft;
        // Behaviour bits are replaced only where `a` has the state. Mine 0110, set 0011 and theirs
        // 0001 give 0100 | 0001 = 0101. Rasters, render states, stages and samplers merge by the
        // same formula.
        m_softStateDynamic = (m_softStateDynamic & ~soft) | (a->m_softStateDynamic & soft);
        m_softStateTracked = (m_softStateTracked & ~soft) | (a->m_softStateTracked & soft);
        m_softStateReferenced = (m_softStateReferenced & ~soft) | (a->m_softStateReferenced & soft);
        if (a->m_shader != nullptr) m_shader = a->m_shader;
        if (soft & qvgD3D9SOFTSTATE_SHADERDATA) {
            for (uint32_t i = 0; i < a->m_maxShaderData; ++i) {
                const ShaderDataSlot& slot = a->Slots()[i];
                if (slot.id != 0)
                    D3D9SetShaderData(slot.id, slot.buffer, slot.size, slot.alignment, slot.value, slot.behaviour);
            }
        }
        // Uses the setter because a copied matrix needs m_transform to point into this object, and
        // because it also puts the reference bit right.
        if (soft & qvgD3D9SOFTSTATE_TRANSFORM)
            D3D9SetTransform(a->m_transform, uint32_t(a->m_matrixType),
                             a->D3D9GetSoftStateBehaviour(qvgD3D9SOFTSTATE_TRANSFORM));
        if (soft & qvgD3D9SOFTSTATE_MATERIALCOLOR) std::memcpy(m_materialColor, a->m_materialColor, 16);
        if (soft & qvgD3D9SOFTSTATE_AMBIENTCOLOR) std::memcpy(m_ambient, a->m_ambient, 12);
        for (uint32_t i = 0; i < QVGDRIVER_MAX_LIGHTS; ++i)
            if (soft & (qvgD3D9SOFTSTATE_LIGHT0 << i)) m_lights[i] = a->m_lights[i];
        if (soft & qvgD3D9SOFTSTATE_UVMAPPING) std::memcpy(m_uvMapping, a->m_uvMapping, sizeof m_uvMapping);
        if (soft & qvgD3D9SOFTSTATE_FOGTYPE) m_fogType = a->m_fogType;
        if (soft & qvgD3D9SOFTSTATE_FOGCOLOR) std::memcpy(m_fogColor, a->m_fogColor, 12);
        if (soft & qvgD3D9SOFTSTATE_FOGSTART) m_fogStart = a->m_fogStart;
        if (soft & qvgD3D9SOFTSTATE_FOGEND) m_fogEnd = a->m_fogEnd;
        if (soft & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR)
            D3D9SetVertexDescriptor(a->m_vertexDescriptor, BEHAVIOUR_STATIC);
    }
    if (a->m_rasterSet != 0) {
        m_rasterSet |= a->m_rasterSet;
        m_rasterDynamic = (m_rasterDynamic & ~a->m_rasterSet) | (a->m_rasterDynamic & a->m_rasterSet);
        // Copies the marked stages alone, leaving the rasters of other stages as they were.
        ForEachBit(a->m_rasterSet, [&](uint32_t stage) { m_rasters[stage] = a->m_rasters[stage]; });
    }
    if (a->m_palettePresent) {
        m_palettePresent = 1;
        m_paletteBehaviour = a->m_paletteBehaviour;
        m_palette = a->m_palette;
    }
    for (uint32_t g = 0; g < qvgD3D9RS_NUMBITFIELDS; ++g) {
        const uint32_t set = a->m_renderStateSet[g];
        if (set == 0) continue;
        m_renderStateSet[g] |= set;
        m_renderStateDynamic[g] = (m_renderStateDynamic[g] & ~set) | (a->m_renderStateDynamic[g] & set);
        ForEachBit(set, [&](uint32_t bit) {
            const uint32_t index = 32 * g + bit;
            // The set words have room for a multiple of 32 states, which may exceed the value
            // array, so trailing bits are not followed past its end.
            if (index < sizeof m_renderStates / 4) m_renderStates[index] = a->m_renderStates[index];
        });
    }
    const uint32_t stages = NumTextureStages();
    for (uint32_t s = 0; s < QVGDRIVER_MAX_TEXTURES; ++s) {
        // Texture stage states stop at the device's limit, while the sampler states below are
        // merged for every stage of the arrays.
        const uint32_t tss = s < stages ? a->m_textureStageSet[s] : 0;
        if (tss != 0) {
            m_textureStageSet[s] |= tss;
            m_textureStageDynamic[s] = (m_textureStageDynamic[s] & ~tss) | (a->m_textureStageDynamic[s] & tss);
            ForEachBit(tss, [&](uint32_t bit) { m_textureStageStates[s][bit + 1] = a->m_textureStageStates[s][bit + 1]; });
        }
        const uint32_t samp = a->m_samplerSet[s];
        if (samp != 0) {
            m_samplerSet[s] |= samp;
            m_samplerDynamic[s] = (m_samplerDynamic[s] & ~samp) | (a->m_samplerDynamic[s] & samp);
            ForEachBit(samp, [&](uint32_t bit) {
                if (bit + 1 < kNumShadowSamplerStates) m_samplerStates[s][bit + 1] = a->m_samplerStates[s][bit + 1];
            });
        }
    }
}

// Turns this build state into a delta against `p` by unmarking what both hold with equal values.
// Only states static on both sides qualify, because a value that may change later cannot be
// assumed to match. Mostly just the marks go and the stored values stay; rasters, the palette and
// shader data are dropped as well.
void BuildState::D3D9Subtract(const BuildState* p) {
    GlobalState::D3D9BuildBitScanTable();
    const uint32_t f = D3D9GetStaticSoftStateFlags() & p->D3D9GetStaticSoftStateFlags();
    // Equal means the same shader object; contents are not compared.
    if ((f & qvgD3D9SOFTSTATE_SHADER) && m_shader == p->m_shader) m_softStateDirty &= ~qvgD3D9SOFTSTATE_SHADER;
    if (f & qvgD3D9SOFTSTATE_SHADERDATA) {
        for (uint32_t i = 0; i < p->m_maxShaderData; ++i) {
            const ShaderDataSlot& theirs = p->Slots()[i];
            // Behaviour is judged per slot here, as each entry carries its own.
            if (theirs.id == 0 || theirs.behaviour == BEHAVIOUR_DYNAMIC) continue;
            for (uint32_t j = 0; j < m_maxShaderData; ++j) {
                ShaderDataSlot& mine = Slots()[j];
                if (mine.id != theirs.id || mine.behaviour != theirs.behaviour) continue;
                // The same pointer is enough, and two external entries match as both are null.
                // Owned copies are also compared by content. References are not, since what lies
                // behind them may change after this comparison.
                const bool same = mine.buffer == theirs.buffer ||
                                  (theirs.behaviour != BEHAVIOUR_REFERENCE && mine.size == theirs.size &&
                                   mine.buffer != nullptr && theirs.buffer != nullptr &&
                                   std::memcmp(mine.buffer, theirs.buffer, mine.size) == 0);
                if (same) D3D9RemoveShaderDataInfo(j);
                // An id occupies one slot at most, so the search ends at the first match even if
                // the data differs.
                break;
            }
        }
    }
    if (f & qvgD3D9SOFTSTATE_TRANSFORM) {
        // Contents are compared only when neither side is a reference, again because a referenced
        // matrix may change. The 64 bytes are the 16 floats of the matrix.
        const bool copied = !(m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE) &&
                            !(p->m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE);
        if (m_transform == p->m_transform || (copied && std::memcmp(m_transform, p->m_transform, 64) == 0))
            m_softStateDirty &= ~(qvgD3D9SOFTSTATE_TRANSFORM | qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE);
    }
    // A bytewise comparison treats 0.0 and -0.0 as different. That errs on the side of keeping the
    // state, which costs a redundant set but loses nothing.
    if ((f & qvgD3D9SOFTSTATE_MATERIALCOLOR) && std::memcmp(m_materialColor, p->m_materialColor, 16) == 0)
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_MATERIALCOLOR;
    if ((f & qvgD3D9SOFTSTATE_AMBIENTCOLOR) && std::memcmp(m_ambient, p->m_ambient, 12) == 0)
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_AMBIENTCOLOR;
    for (uint32_t i = 0; i < QVGDRIVER_MAX_LIGHTS; ++i)
        if ((f & (qvgD3D9SOFTSTATE_LIGHT0 << i)) && m_lights[i] == p->m_lights[i])
            m_softStateDirty &= ~(qvgD3D9SOFTSTATE_LIGHT0 << i);
    if ((f & qvgD3D9SOFTSTATE_UVMAPPING) && std::memcmp(m_uvMapping, p->m_uvMapping, sizeof m_uvMapping) == 0)
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_UVMAPPING;
    if ((f & qvgD3D9SOFTSTATE_FOGTYPE) && m_fogType == p->m_fogType) m_softStateDirty &= ~qvgD3D9SOFTSTATE_FOGTYPE;
    if ((f & qvgD3D9SOFTSTATE_FOGCOLOR) && std::memcmp(m_fogColor, p->m_fogColor, 12) == 0)
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_FOGCOLOR;
    if ((f & qvgD3D9SOFTSTATE_FOGSTART) && m_fogStart == p->m_fogStart) m_softStateDirty &= ~qvgD3D9SOFTSTATE_FOGSTART;
    if ((f & qvgD3D9SOFTSTATE_FOGEND) && m_fogEnd == p->m_fogEnd) m_softStateDirty &= ~qvgD3D9SOFTSTATE_FOGEND;
    // Two distinct descriptors with the same layout count as equal; the null tests guard the
    // comparison when one side is null.
    if ((f & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) &&
        (m_vertexDescriptor == p->m_vertexDescriptor ||
         (m_vertexDescriptor != nullptr && p->m_vertexDescriptor != nullptr &&
          m_vertexDescriptor->HasSameLayout(*p->m_vertexDescriptor))))
        m_softStateDirty &= ~qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR;
    const uint32_t rasters = D3D9GetStaticRasterFlags() & p->D3D9GetStaticRasterFlags();
    ForEachBit(rasters, [&](uint32_t stage) {
        if (m_rasters[stage] == p->m_rasters[stage]) {
            m_rasterSet &= ~(1u << stage);
            // The pointer goes with the mark, as in D3D9ClearRaster.
            m_rasters[stage] = nullptr;
        }
    });
    if (m_palettePresent && p->m_palettePresent && m_paletteBehaviour == 0 && p->m_paletteBehaviour == 0 &&
        m_palette == p->m_palette) {
        m_palettePresent = 0;
        m_palette = nullptr;
    }
    for (uint32_t g = 0; g < qvgD3D9RS_NUMBITFIELDS; ++g) {
        ForEachBit(D3D9GetStaticRenderStateFlags(g) & p->D3D9GetStaticRenderStateFlags(g), [&](uint32_t bit) {
            const uint32_t index = 32 * g + bit;
            // Clears the member while ForEachBit walks its own copy of the word.
            if (m_renderStates[index] == p->m_renderStates[index]) m_renderStateSet[g] &= ~(1u << bit);
        });
    }
    for (uint32_t s = 0; s < QVGDRIVER_MAX_TEXTURES; ++s) {
        // The flag getter gives 0 for stages the device lacks, so the loop can run over the full
        // array.
        ForEachBit(D3D9GetStaticTextureStageStateFlags(s) & p->D3D9GetStaticTextureStageStateFlags(s), [&](uint32_t bit) {
            if (m_textureStageStates[s][bit + 1] == p->m_textureStageStates[s][bit + 1])
                m_textureStageSet[s] &= ~(1u << bit);
        });
        ForEachBit(D3D9GetStaticSamplerStateFlags(s) & p->D3D9GetStaticSamplerStateFlags(s), [&](uint32_t bit) {
            if (m_samplerStates[s][bit + 1] == p->m_samplerStates[s][bit + 1]) m_samplerSet[s] &= ~(1u << bit);
        });
    }
}

// True when some state needs attention after compiling. Soft states held by reference do not count
// here, and neither does the behaviour of single shader-data slots.
bool BuildState::D3D9HasNonStaticStates() const {
    if (m_softStateDynamic != 0 || m_softStateTracked != 0 || m_rasterDynamic != 0 || m_paletteBehaviour != 0)
        return true;
    for (uint32_t w : m_renderStateDynamic)
        if (w != 0) return true;
    for (uint32_t s = 0; s < QVGDRIVER_MAX_TEXTURES; ++s)
        if (m_textureStageDynamic[s] != 0 || m_samplerDynamic[s] != 0) return true;
    return false;
}

// Empties one slot and frees its buffer if owned. The hole is not closed, so other entries keep
// their positions; D3D9SetShaderData fills it again. The shader-data mark stays set even when the
// last entry goes.
void BuildState::D3D9RemoveShaderDataInfo(uint32_t index) {
    QV_ASSERT(index < m_maxShaderData);
    if (index >= m_maxShaderData) return;
    ShaderDataSlot& slot = Slots()[index];
    // This local takes the member's name, so the assert below reads the computed slot array and
    // can reach past the first slot.
    [[maybe_unused]] const ShaderDataSlot* const m_shaderData = Slots();
    QV_ASSERT(m_shaderData[index].id != 0);
    if (slot.id != 0 && slot.behaviour < BEHAVIOUR_REFERENCE && slot.buffer != nullptr && m_resourceAllocator)
        m_resourceAllocator->Free(slot.buffer);
    slot.id = 0;
    // Must be null in a free slot: D3D9SetShaderData allocates only when it finds null and would
    // otherwise write through the freed pointer.
    slot.buffer = nullptr;
}

// Id 0 finds the first free slot, not an entry. The pointer is good until the slots are sorted or
// the entry is removed.
BuildState::ShaderDataSlot* BuildState::D3D9FindShaderDataInfo(uint32_t id) {
    for (uint32_t i = 0; i < m_maxShaderData; ++i)
        if (Slots()[i].id == id) return &Slots()[i];
    return nullptr;
}

// Null stands for an unknown id as well as for an external entry, which has no buffer.
void* BuildState::D3D9GetShaderDataBuffer(uint32_t id) {
    ShaderDataSlot* slot = D3D9FindShaderDataInfo(id);
    return slot != nullptr ? slot->buffer : nullptr;
}

// Insertion sort by id, in place, moving whole slots with their buffer pointers. Earlier slot
// pointers and positions may refer to other entries afterwards.
void BuildState::D3D9SortShaderData() {
    if (m_maxShaderData < 2 || !(m_softStateDirty & qvgD3D9SOFTSTATE_SHADERDATA)) return;
    // A free slot sorts as the largest id, which gathers the entries at the front: ids 7, 0, 3
    // become 3, 7, 0.
    auto key = [](const ShaderDataSlot& s) { return s.id == 0 ? 0xFFFFFFFFu : s.id; };
    for (uint32_t i = 1; i < m_maxShaderData; ++i) {
        const ShaderDataSlot moving = Slots()[i];
        uint32_t j = i;
        while (j > 0 && key(Slots()[j - 1]) > key(moving)) {
            Slots()[j] = Slots()[j - 1];
            --j;
        }
        Slots()[j] = moving;
    }
}

// Passes ids from 1024 to 2047 through the function and leaves others untouched, free slots among
// them. The function should not return 0, which would make the slot count as free with its buffer
// still attached, nor an id already in use. Slots are not moved, so an earlier sort order may no
// longer hold.
void BuildState::D3D9RemapShaderDataIds(uint32_t (*function)(uint32_t id)) {
    for (uint32_t i = 0; i < m_maxShaderData; ++i) {
        ShaderDataSlot& slot = Slots()[i];
        if (slot.id >= 1024 && slot.id <= 2047) slot.id = function(slot.id);
    }
}

}  // namespace qv::graphics
