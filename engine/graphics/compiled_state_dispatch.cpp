// Dispatching a compiled state: one walk over its stream, one device call
// per value that differs from the active state's shadow, soft states handed
// to the active state by pointer. Dispatch also records what the state
// touched so the global state can put its own values back afterwards.
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/compiled_state_layout.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/graphics_math.h"
#include "engine/graphics/light.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

using namespace cslayout;
using S = D3D9ActiveState;

// Turns a 32-bit reference from the stream into a pointer through the reference table. The cast is
// unchecked, so the caller has to name the type that belongs to the slot the word was read from.
template <class T>
T* Resolve(uint32_t handle) {
    return static_cast<T*>(core::ref::RefTable::Resolve(handle));
}

}  // namespace

// Walks the stream front to back with one running offset: soft states, then the touched masks of
// the delta, then render states, then palette and stages. Each part begins where the previous one
// ended, so none can be skipped or reordered. An offset of kBadOffset ends the dispatch, and
// whatever was applied up to that point stays applied.
void CompiledState::Dispatch() {
    QV_ASSERT(m_primitiveType > 0 && m_primitiveType < PRIMITIVETYPE_MAX);
    S::m_primitiveType = m_primitiveType;
    QV_ASSERT_MSG(IsAligned(this, 16), "Compiled state is not correctly aligned");
    uint32_t at = kHeaderSize;
    // The mask keeps bits 0 to 20, which leaves out the matrix type held in bits 28 to 30. A state
    // without soft states goes on at offset 32, directly behind the header.
    if (m_softStateDirty & 0x1FFFFF) at = D3D9SoftStateDispatch(at);
    if (at == kBadOffset) return;
    S::m_touchedSoftStates |= m_softStateDelta;
    // A mask block is in the stream only if its delta bit is set. Starting at offset 32 with all
    // three present, the render mask takes 28 bytes (seven words) up to 60, the texture stage mask
    // 68 bytes (seventeen words) up to 128, and the sampler mask ends at 196. These copies replace
    // the recorded masks, while the value dispatch below ORs its own bits in; copying afterwards
    // would wipe those bits.
    if (m_hardStateDelta != 0) {
        if (m_hardStateDelta & qvgD3D9CS_RENDERSTATES) {
            if (at + 28 > m_size) return;
            std::memcpy(S::m_touchedRenderStates, Bytes() + at, 28);
            at += 28;
        }
        S::m_touchedRasters |= m_hardStateDelta & qvgD3D9CS_RASTERS;
        if (m_hardStateDelta & qvgD3D9CS_PALETTE) S::m_touchedPalette = true;
        if (m_hardStateDelta & qvgD3D9CS_TEXTURESTAGESTATES) {
            if (at + 68 > m_size) return;
            std::memcpy(S::m_touchedTextureStageStates, Bytes() + at, 68);
            at += 68;
        }
        if (m_hardStateDelta & qvgD3D9CS_SAMPLERSTATES) {
            if (at + 68 > m_size) return;
            std::memcpy(S::m_touchedSamplerStates, Bytes() + at, 68);
            at += 68;
        }
    }
    if (m_hardStateDirty == 0) return;
    if (m_hardStateDirty & qvgD3D9CS_RENDERSTATES) {
        at = D3D9RenderStateDispatch(at, true);
        // Raised before the offset is tested, because a walk that fails halfway may already have
        // changed some render states.
        S::m_softStateChanged |= qvgD3D9CHANGE_RENDERSTATES;
        if (at == kBadOffset) return;
    }
    // Any hard bit other than render states leads here, even a lone sampler bit, since palette,
    // rasters, stage states and sampler states share one section that starts with the palette
    // word.
    if (m_hardStateDirty & ~qvgD3D9CS_RENDERSTATES) D3D9Palette_Raster_TSS_Samp_Dispatch(at, true);
}

// Same walk as Dispatch, but with nothing written to the touched masks. The hard state delta must
// be zero: mask blocks would lie between the soft and the hard states, and this path doesn't step
// over them, so their words would be read as render state groups.
void CompiledState::D3D9DispatchNoSync() {
    QV_ASSERT(m_primitiveType > 0 && m_primitiveType < PRIMITIVETYPE_MAX);
    S::m_primitiveType = m_primitiveType;
    QV_ASSERT_MSG(IsAligned(this, 16), "Compiled state is not correctly aligned");
    uint32_t at = kHeaderSize;
    if (m_softStateDirty & 0x1FFFFF) at = D3D9SoftStateDispatch(at);
    if (at == kBadOffset) return;
    QV_ASSERT(0 == m_hardStateDelta);
    if (m_hardStateDirty == 0) return;
    if (m_hardStateDirty & qvgD3D9CS_RENDERSTATES) {
        at = D3D9RenderStateDispatch(at, false);
        S::m_softStateChanged |= qvgD3D9CHANGE_RENDERSTATES;
        if (at == kBadOffset) return;
    }
    if (m_hardStateDirty & ~qvgD3D9CS_RENDERSTATES) D3D9Palette_Raster_TSS_Samp_Dispatch(at, false);
}

// LocateSoft walks the soft part once and yields the offset of every block, so the blocks below
// read at fixed places and not at a running position. Each block clears its bits, and most return
// as soon as no bits remain. The result is soft.end, where the hard part starts. Embedded shader
// data is stored in the active state as pointers into this block, so the block must stay alive and
// in place while that state is in use.
uint32_t CompiledState::D3D9SoftStateDispatch(uint32_t position) {
    uint32_t softStateDirty = m_softStateDirty & 0x1FFFFF;
    QV_ASSERT_MSG(softStateDirty, "To execute this function these must be some dirty softstate.");
    SoftOffsets soft;
    if (!LocateSoft(*this, soft) || position != kHeaderSize) return kBadOffset;
    auto done = [&](uint32_t bits) {
        softStateDirty &= ~bits;
        return softStateDirty == 0;
    };
    // The camera has no data in the stream; its bit just marks the camera as changed.
    if (softStateDirty & qvgD3D9SOFTSTATE_CAMERA) {
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_CAMERA;
        if (done(qvgD3D9SOFTSTATE_CAMERA)) return soft.end;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM) {
        QV_ASSERT_MSG((soft.transform & 15) == 0, "Alignment of transform is incorrect");
        // With the reference bit the slot holds a 32-bit reference to a matrix elsewhere; without
        // it the sixteen floats lie in the stream itself.
        float* matrix = (softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE)
                            ? Resolve<float>(LoadU32(Bytes() + soft.transform))
                            : reinterpret_cast<float*>(Bytes() + soft.transform);
        // The matrix type is read from the member because the local copy has lost its high bits.
        // For example, 0x30000000 shifted right by 28 and masked with 7 gives type 3.
        ActiveState::D3D9SetTransform(matrix, (m_softStateDirty >> 28) & 7);
        if (matrix != nullptr) {
            // Forces the fourth element of each group of four to 0, 0, 0, 1. The write goes
            // through the pointer, so it changes the stream or the referenced matrix itself, and
            // that memory has to be writable.
            matrix[3] = matrix[7] = matrix[11] = 0.0f;
            matrix[15] = 1.0f;
        }
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_TRANSFORM;
        if (done(qvgD3D9SOFTSTATE_TRANSFORM | qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE)) return soft.end;
    }
    // Clears a reference bit that came without the transform bit; otherwise it would block the
    // early returns and trip the assertion at the end.
    softStateDirty &= ~qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE;
    if (softStateDirty & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) {
        const auto* vdesc = reinterpret_cast<const VertexDescriptor*>(Bytes() + soft.vertexDescriptor);
        // Descriptors are compared by address, so an equal layout embedded in another compiled
        // state still counts as a new one.
        if (S::m_vertexDescriptor != vdesc) ActiveState::SetVertexDescriptor(vdesc);
        // Tests the accumulated flag, not just this call's change: a descriptor change still
        // pending from earlier also marks the shader as changed.
        if (S::m_softStateChanged & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) S::m_softStateChanged |= qvgD3D9SOFTSTATE_SHADER;
        if (done(qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR)) return soft.end;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_SHADER) {
        QV_ASSERT(m_shader.Get());
        Shader* shader = m_shader.Get();
        if (shader != nullptr && S::m_shader != shader) ActiveState::SetShader(shader);
        if (done(qvgD3D9SOFTSTATE_SHADER)) return soft.end;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_SHADERDATA) {
        // Items run until a header of type 0. The loop has no bounds test of its own and relies on
        // LocateSoft having accepted the stream.
        for (uint32_t at = soft.shaderData;;) {
            ShaderDataHeader header;
            std::memcpy(&header, Bytes() + at, sizeof header);
            if (header.type == 0) break;
            if (header.type < kNumShaderDataTypes) {
                ActiveState::D3D9MarkShaderDataChanged(header.type);
                // Embedded data follows the 8-byte header and its padding; size 0 means a
                // reference word instead. An item at offset 100 with padding 4 and size 64 has its
                // data at 112 and the next item at 176. A reference item there has its word at 108
                // and the next item at 112. Types beyond the table are stepped over without being
                // stored.
                S::m_shaderData.data[header.type] = header.size != 0
                                                        ? Bytes() + at + 8 + header.alignPadding
                                                        : Resolve<const void>(LoadU32(Bytes() + at + 8));
            }
            at += header.size != 0 ? 8u + header.alignPadding + header.size : 12u;
        }
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_SHADERDATA;
        if (done(qvgD3D9SOFTSTATE_SHADERDATA)) return soft.end;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_MATERIALCOLOR) {
        float rgba[4];
        std::memcpy(rgba, Bytes() + soft.material, 16);
        // The comparison is bytewise, so 0.0 and -0.0 count as different colours. The white flag
        // is derived from the colour and must be updated together with it.
        if (std::memcmp(rgba, S::m_materialColor, 16) != 0) {
            S::m_softStateChanged |= qvgD3D9SOFTSTATE_MATERIALCOLOR;
            std::memcpy(S::m_materialColor, rgba, 16);
            S::m_materialIsWhite = rgba[0] == 1.0f && rgba[1] == 1.0f && rgba[2] == 1.0f && rgba[3] == 1.0f;
        }
        if (done(qvgD3D9SOFTSTATE_MATERIALCOLOR)) return soft.end;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_AMBIENTCOLOR) {
        float rgb[3];
        std::memcpy(rgb, Bytes() + soft.ambient, 12);
        if (std::memcmp(rgb, S::m_ambientColor, 12) != 0) {
            S::m_softStateChanged |= qvgD3D9SOFTSTATE_AMBIENTCOLOR;
            std::memcpy(S::m_ambientColor, rgb, 12);
            S::m_ambientIsBlack = rgb[0] == 0.0f && rgb[1] == 0.0f && rgb[2] == 0.0f;
        }
        if (done(qvgD3D9SOFTSTATE_AMBIENTCOLOR)) return soft.end;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_LIGHTS) {
        S::m_softStateChanged |= softStateDirty & qvgD3D9SOFTSTATE_LIGHTS;
        for (uint32_t i = 0; i < QVGDRIVER_MAX_LIGHTS; ++i)
            if (softStateDirty & (qvgD3D9SOFTSTATE_LIGHT0 << i))
                S::m_light[i] = Resolve<const Light>(LoadU32(Bytes() + soft.lights[i]));
        // Runs once, after all carried slots are filled, so it sees the complete set of lights.
        ActiveState::FindLights();
        if (done(qvgD3D9SOFTSTATE_LIGHTS)) return soft.end;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_UVMAPPING) {
        const uint8_t* mapping = Bytes() + soft.uvMapping;
        for (uint32_t i = 0; i < QVGDRIVER_MAX_TEXTURES; ++i) {
            if (S::m_uvMapping[i] != mapping[i]) {
                S::m_uvMapping[i] = mapping[i];
                S::m_softStateChanged |= qvgD3D9SOFTSTATE_UVMAPPING;
            }
        }
        if (S::m_softStateChanged & qvgD3D9SOFTSTATE_UVMAPPING) ActiveState::D3D9UpdateUVMapping();
        if (done(qvgD3D9SOFTSTATE_UVMAPPING)) return soft.end;
    }
    // The four fog values are marked as changed without a comparison with the old ones, and their
    // bits are cleared together below.
    if (softStateDirty & qvgD3D9SOFTSTATE_FOGTYPE) {
        S::m_fogType = LoadU32(Bytes() + soft.fogType);
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGTYPE;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_FOGCOLOR) {
        std::memcpy(S::m_fogColor, Bytes() + soft.fogColor, 12);
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGCOLOR;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_FOGSTART) {
        std::memcpy(&S::m_fogStart, Bytes() + soft.fogStart, 4);
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGSTART;
    }
    if (softStateDirty & qvgD3D9SOFTSTATE_FOGEND) {
        std::memcpy(&S::m_fogEnd, Bytes() + soft.fogEnd, 4);
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_FOGEND;
    }
    softStateDirty &= ~(qvgD3D9SOFTSTATE_FOGTYPE | qvgD3D9SOFTSTATE_FOGCOLOR | qvgD3D9SOFTSTATE_FOGSTART |
                        qvgD3D9SOFTSTATE_FOGEND);
    QV_ASSERT_MSG(softStateDirty == 0, "Not all of the compiled state dirty softstate has been dispatched (0x%x remaining)",
                  unsigned(softStateDirty));
    return soft.end;
}

// The stream holds groups: a group index, state and value pairs, a terminator, and one more
// terminator after the last group. The words g, s1, v1, s2, v2, T, T take 28 bytes, so the result
// is position + 28.
uint32_t CompiledState::D3D9RenderStateDispatch(uint32_t position, bool record) {
    QV_ASSERT_MSG(m_hardStateDirty & qvgD3D9CS_RENDERSTATES,
                  "To execute this function these must be some dirty renderstates.");
    d3d9::IDirect3DDevice9* device = S::m_d3d9Device;
    uint32_t at = position;
    // Reads one word and advances, or returns false without moving if fewer than four bytes are
    // left in the block.
    auto read = [&](uint32_t& value) {
        if (at + 4 > m_size) return false;
        value = LoadU32(Bytes() + at);
        at += 4;
        return true;
    };
    uint32_t group;
    if (!read(group)) return kBadOffset;
    QV_ASSERT_MSG(group != qvg_D3D9CS_DATATERMINATOR,
                  "Compiled state indicates that renderstates are encoded but there are none");
    while (group != qvg_D3D9CS_DATATERMINATOR) {
        uint32_t state;
        if (!read(state)) return kBadOffset;
        QV_ASSERT_MSG(state != qvg_D3D9CS_DATATERMINATOR,
                      "Compiled states that there are renderstates in the %d field index, but there are none",
                      int(group));
        // Only the state position is tested for the terminator, so a value of 0xFFFFFFFF, such as
        // an opaque white texture factor, is ordinary data.
        while (state != qvg_D3D9CS_DATATERMINATOR) {
            uint32_t value;
            if (!read(value)) return kBadOffset;
            if (state >= qvgD3D9RS_MIN && state <= qvgD3D9RS_MAX) {
                // The word index comes from the stream and the bit from the state, so the two must
                // agree. A state 37 above the minimum gives bit 5 (37 & 31) and belongs in group
                // 1.
                if (record && group < qvgD3D9RS_NUMBITFIELDS)
                    S::m_touchedRenderStates[group] |= 1u << ((state - qvgD3D9RS_MIN) & 31);
                // The shadow decides whether the device is called, so a render state set on the
                // device without updating the shadow can be missed here. Without a device the
                // shadow still takes the value.
                if (S::m_renderStates[state] != value) {
                    if (device != nullptr) device->SetRenderState(static_cast<d3d9::D3DRENDERSTATETYPE>(state), value);
                    S::m_renderStates[state] = value;
                }
            }
            if (!read(state)) return kBadOffset;
        }
        if (!read(group)) return kBadOffset;
    }
    return at;
}

// The section is one palette word, then stage records up to a terminator. The palette word is
// present even when no palette is set, in which case it holds the terminator value.
uint32_t CompiledState::D3D9Palette_Raster_TSS_Samp_Dispatch(uint32_t position, bool record) {
    QV_ASSERT_MSG(m_hardStateDirty & (qvgD3D9CS_RASTERS | qvgD3D9CS_TEXTURESTAGESTATES | qvgD3D9CS_SAMPLERSTATES |
                                      qvgD3D9CS_PALETTE),
                  "To execute this function these must be at least a dirty palette, raster, texture stage state or "
                  "sampler state.");
    d3d9::IDirect3DDevice9* device = S::m_d3d9Device;
    uint32_t at = position;
    if (at + 4 > m_size) return kBadOffset;
    const uint32_t paletteWord = LoadU32(Bytes() + at);
    at += 4;
    if (paletteWord != qvg_D3D9CS_DATATERMINATOR) {
        if (record) S::m_touchedPalette = true;
        const Palette* palette = Resolve<const Palette>(paletteWord);
        // Palettes are compared by address, so entries edited within the current palette are not
        // sent again by this path.
        if (palette != S::m_palette) {
            if (device != nullptr) {
                if (palette != nullptr) {
                    device->SetPaletteEntries(0, reinterpret_cast<const d3d9::PALETTEENTRY*>(palette->GetEntries()));
                    device->SetCurrentTexturePalette(0);
                } else {
                    device->SetPaletteEntries(0, nullptr);
                }
            }
            S::m_palette = palette;
        }
    }
    if ((m_hardStateDirty & (qvgD3D9CS_RASTERS | qvgD3D9CS_TEXTURESTAGESTATES | qvgD3D9CS_SAMPLERSTATES)) == 0)
        return at;
    QV_ASSERT_MSG(at + 4 <= m_size && LoadU32(Bytes() + at) != qvg_D3D9CS_DATATERMINATOR,
                  "Compiled state indicates it should have at least one texture stage, but doesn't.");
    if (record) S::m_touchedRasters |= m_hardStateDirty & qvgD3D9CS_RASTERS;
    [[maybe_unused]] const uint32_t numStages =
        Device::D3D9GetMaxSamplerStage(DevCapsManager::GetD3DCAPS9().PixelShaderVersion);
    StageRecord stageRecord;
    // NextStage moves the offset past the whole record before the body runs, so skipping a stage
    // with continue loses no position.
    while (NextStage(*this, at, stageRecord)) {
        const uint32_t stage = stageRecord.stage;
        QV_ASSERT_MSG(stage < numStages, "Unable to get sampler state on stage %d. Only %d stages are supported",
                      int(stage), int(numStages));
        if (stage >= QVGDRIVER_MAX_TEXTURES) continue;
        const uint32_t rasterWord = LoadU32(Bytes() + stageRecord.rasterWord);
        // The terminator value in the raster slot means the record names no raster, and the stage
        // keeps the one it has.
        if (rasterWord != qvg_D3D9CS_DATATERMINATOR) ActiveState::D3D9SetRaster(stage, Resolve<Raster>(rasterWord));
        if (stageRecord.textureStageMask != 0) {
            S::m_softStateChanged |= qvgD3D9CHANGE_TEXTURESTAGESTATES;
            if (record) S::m_touchedTextureStageStates[stage] |= stageRecord.textureStageMask;
            // Pairs are 8 bytes apart and the terminator is looked for only in the state word, so
            // a value may be 0xFFFFFFFF. A state index beyond the shadow table is passed over,
            // because it would index outside the row for this stage.
            for (uint32_t p = stageRecord.textureStagePairs; LoadU32(Bytes() + p) != qvg_D3D9CS_DATATERMINATOR; p += 8) {
                const uint32_t state = LoadU32(Bytes() + p), value = LoadU32(Bytes() + p + 4);
                if (state >= kNumShadowTextureStageStates) continue;
                if (S::m_textureStageStates[stage][state] != value) {
                    if (device != nullptr)
                        device->SetTextureStageState(stage, static_cast<d3d9::D3DTEXTURESTAGESTATETYPE>(state), value);
                    S::m_textureStageStates[stage][state] = value;
                }
            }
        }
        // Sampler states follow the same scheme with their own mask, pairs and shadow. The change
        // flag is raised whenever the mask is non-zero, even if every value already matches the
        // shadow.
        if (stageRecord.samplerMask != 0) {
            S::m_softStateChanged |= qvgD3D9CHANGE_SAMPLERSTATES;
            if (record) S::m_touchedSamplerStates[stage] |= stageRecord.samplerMask;
            for (uint32_t p = stageRecord.samplerPairs; LoadU32(Bytes() + p) != qvg_D3D9CS_DATATERMINATOR; p += 8) {
                const uint32_t state = LoadU32(Bytes() + p), value = LoadU32(Bytes() + p + 4);
                if (state >= kNumShadowSamplerStates) continue;
                if (S::m_samplerStates[stage][state] != value) {
                    if (device != nullptr)
                        device->SetSamplerState(stage, static_cast<d3d9::D3DSAMPLERSTATETYPE>(state), value);
                    S::m_samplerStates[stage][state] = value;
                }
            }
        }
    }
    // The loop leaves the offset on the final terminator, and the extra four bytes step over it.
    return at + 4;
}

}  // namespace qv::graphics
