// Stage values of the editing view: rasters and sampler states of one
// texture stage, found by walking to the stage records. A value is written
// only where the stream already carries it; in a build without checks an
// absent value is left alone rather than written elsewhere.
#include "engine/graphics/embedded_state.h"

#include <cstring>

#include "engine/graphics/compiled_state_layout.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/graphics_math.h"
#include "engine/graphics/light.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/vertex_descriptor.h"

// The 16-byte test that the transform accessors below assert on the matrix pointers they hand out
// or take by reference.
#define QVMATRIXALIGNMENT(p) IsAligned(p, 16)

namespace qv::graphics {
namespace {

using namespace cslayout;

// The limit follows the pixel shader version the device reports. Its callers use it only inside
// asserts, so in a build without checks an out-of-range stage is stopped by the walk over the
// records and not by this number.
uint32_t MaxSamplerStages() { return Device::D3D9GetMaxSamplerStage(DevCapsManager::GetD3DCAPS9().PixelShaderVersion); }

// The first stage record; kAbsent when the stream is broken.
uint32_t FirstStage(const CompiledState& cs) {
    SoftOffsets soft;
    HardOffsets hard;
    // The order matters: the hard sections begin where the soft ones end, so LocateHard needs the
    // soft.end that LocateSoft has just filled in.
    if (!LocateSoft(cs, soft) || !LocateHard(cs, soft.end, hard)) return kAbsent;
    return hard.stages;
}

// The record of `stage`, or false after reporting how the walk missed it.
bool FindStage(const CompiledState& cs, uint32_t stage, StageRecord& record, const char* missing) {
    // The records are expected in ascending stage order, which allows the early exit: with records
    // for stages 0 and 2, a search for 1 stops at 2 and reports `missing`. A search for 3 runs out
    // of records and ends in the second report instead. On false, `record` may hold another
    // stage's data and must not be used.
    uint32_t at = FirstStage(cs);
    if (at == kAbsent) return false;
    while (NextStage(cs, at, record)) {
        if (record.stage == stage) return true;
        if (record.stage > stage) {
            QV_FAIL_MSG("%s", missing);
            return false;
        }
    }
    QV_FAIL_MSG("Application execution should never reach here.");
    return false;
}

// The offset of a soft section, or kAbsent after reporting `missing`.
uint32_t SoftSection(const CompiledState& cs, uint32_t bit, uint32_t SoftOffsets::*field, const char* missing) {
    // The dirty bit is tested before the offset is computed, because it alone tells whether the
    // stream carries the section. The member pointer `field` picks which offset to return, so one
    // helper serves the ambient, material, fog, UV mapping and transform accessors. It must name
    // the section that belongs to `bit`.
    QV_ASSERT_MSG((cs.GetSoftStateDirty() & bit) != 0, "%s", missing);
    if ((cs.GetSoftStateDirty() & bit) == 0) return kAbsent;
    SoftOffsets soft;
    if (!LocateSoft(cs, soft)) return kAbsent;
    return soft.*field;
}

// The offset of a render state's value, or kAbsent.
uint32_t RenderStateValue(const CompiledState& cs, uint32_t state) {
    // The range test has to come before the subtraction below, since a state under the minimum
    // would wrap to a huge unsigned group number.
    if ((cs.GetHardStateDirty() & qvgD3D9CS_RENDERSTATES) == 0 || state < qvgD3D9RS_MIN || state > qvgD3D9RS_MAX)
        return kAbsent;
    SoftOffsets soft;
    HardOffsets hard;
    if (!LocateSoft(cs, soft) || !LocateHard(cs, soft.end, hard)) return kAbsent;
    // Render states are stored in groups of 32, counted from qvgD3D9RS_MIN: the state 40 above the
    // minimum falls into group 40 / 32 = 1.
    const uint32_t wanted = (state - qvgD3D9RS_MIN) / 32;
    // Each group is its number, then pairs of state and value, then a terminator word. A
    // terminator in place of a group number ends the whole section, and the palette offset bounds
    // the walk in case none is met.
    for (uint32_t at = hard.renderStates; at + 4 <= hard.palette;) {
        const uint32_t group = LoadU32(cs.Bytes() + at);
        at += 4;
        if (group == qvg_D3D9CS_DATATERMINATOR) break;
        // Only one group can hold the state, so the answer of FindPair is final, kAbsent included.
        // The offset it gives is that of the value, not of the state number before it.
        if (group == wanted) return FindPair(cs, at, state);
        while (at + 4 <= hard.palette && LoadU32(cs.Bytes() + at) != qvg_D3D9CS_DATATERMINATOR) at += 8;
        // Steps over the terminator on which the pair loop stopped, so that `at` stands on the
        // next group number.
        at += 4;
    }
    return kAbsent;
}

// The copy avoids reading a float through a byte pointer, which would break the aliasing rules and
// might be misaligned.
float LoadF32(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Direct3D encodes vertex shader versions as 0xFFFE0000 plus major and minor, so version 1.1 is
// 0xFFFE0101 and passes, while 0xFFFE0000 (version 0.0) and plain 0 do not. The fog setters use
// this to decide whether the fixed-function render states must be kept in step.
bool HasVertexShaders() { return DevCapsManager::GetD3DCAPS9().VertexShaderVersion > 0xFFFE0000u; }

}  // namespace

// Replaces the raster handle in the record of `stage`. The stream never grows here: the stage must
// already have a raster, and its word is overwritten in place.
void EmbeddedState::SetRaster(uint32_t stage, Raster* raster) {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_RASTERS) != 0, "Compiled state contains no rasters");
    if ((m_hardStateDirty & qvgD3D9CS_RASTERS) == 0) return;
    [[maybe_unused]] const uint32_t numStages = MaxSamplerStages();
    QV_ASSERT_MSG(stage < numStages, "Unable to set raster on stage %d. Only %d stages are supported", int(stage),
                  int(numStages));
    StageRecord record;
    // A record that carries only stage or sampler states cannot take a raster.
    if (!FindStage(*this, stage, record, "Compiled state did not contain a raster in the stage requested.")) return;
    const uint32_t current = LoadU32(Bytes() + record.rasterWord);
    // The terminator in the raster word marks a record without a raster, so it is not a handle and
    // must not be replaced by one.
    if (current == qvg_D3D9CS_DATATERMINATOR) {
        QV_FAIL_MSG("Compiled state did not contain a raster in the stage requested.");
        return;
    }
    const uint32_t handle = ObjectRef::HandleOf(raster);
    if (current != handle) StoreU32(Bytes() + record.rasterWord, handle);
}

// Finds the stage record, then the pair for `samplerState` within it, and overwrites only the
// value half of that pair. A missing stage and a missing sampler state are reported with different
// messages.
void EmbeddedState::SetRasterState(uint32_t stage, uint32_t samplerState, uint32_t value) {
    QV_ASSERT(samplerState >= qvgD3D9SAMP_MIN);
    QV_ASSERT(samplerState <= qvgD3D9SAMP_MAX);
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_SAMPLERSTATES) != 0, "Compiled state contains no sampler states");
    if ((m_hardStateDirty & qvgD3D9CS_SAMPLERSTATES) == 0) return;
    [[maybe_unused]] const uint32_t numStages = MaxSamplerStages();
    QV_ASSERT_MSG(stage < numStages, "Unable to set sampler state on stage %d. Only %d stages are supported",
                  int(stage), int(numStages));
    StageRecord record;
    if (!FindStage(*this, stage, record, "Compiled state did not contain a sampler state in the stage requested."))
        return;
    // A zero mask means the record has no sampler pairs, so samplerPairs is not followed in that
    // case.
    const uint32_t at = record.samplerMask != 0 ? FindPair(*this, record.samplerPairs, samplerState) : kAbsent;
    if (at == kAbsent) {
        QV_FAIL_MSG("Compiled state did not contain the sampler state (%d) requested", int(samplerState));
        return;
    }
    if (LoadU32(Bytes() + at) != value) StoreU32(Bytes() + at, value);
}

}  // namespace qv::graphics

namespace qv::graphics {

namespace {

// The stage record of `stage` without reports; false when absent.
bool StageOf(const CompiledState& cs, uint32_t stage, StageRecord& record) {
    // Unlike FindStage this makes no use of stage order and reads on to the last record. Absence
    // is an ordinary answer here, which the Has queries depend on; the getters and setters that
    // call it do their own reporting.
    uint32_t at = FirstStage(cs);
    if (at == kAbsent) return false;
    while (NextStage(cs, at, record))
        if (record.stage == stage) return true;
    return false;
}

}  // namespace

Raster* EmbeddedState::GetRaster(uint32_t stage) const {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_RASTERS) != 0, "Compiled state contains no rasters");
    [[maybe_unused]] const uint32_t numStages = MaxSamplerStages();
    QV_ASSERT_MSG(stage < numStages, "Unable to get raster on stage %d. Only %d stages are supported", int(stage),
                  int(numStages));
    StageRecord record;
    if (!FindStage(*this, stage, record, "Compiled state did not contain a raster in the stage requested.")) return nullptr;
    const uint32_t word = LoadU32(Bytes() + record.rasterWord);
    // The stream stores a handle, not a pointer, so it goes through the reference table. The
    // terminator must be sorted out first because it is not a handle.
    return word == qvg_D3D9CS_DATATERMINATOR ? nullptr : static_cast<Raster*>(core::ref::RefTable::Resolve(word));
}

// Returns 0 for an absent sampler state, which cannot be told from a stored 0. Ask HasRasterState
// first where the difference matters.
uint32_t EmbeddedState::GetRasterState(uint32_t stage, uint32_t samplerState) const {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_SAMPLERSTATES) != 0, "Compiled state contains no sampler states");
    StageRecord record;
    if (!StageOf(*this, stage, record) || record.samplerMask == 0) {
        QV_FAIL_MSG("Compiled state did not contain a sampler state in the stage requested.");
        return 0;
    }
    const uint32_t at = FindPair(*this, record.samplerPairs, samplerState);
    QV_ASSERT_MSG(at != kAbsent, "Compiled state did not contain the sampler state (%d) requested", int(samplerState));
    return at == kAbsent ? 0 : LoadU32(Bytes() + at);
}

bool EmbeddedState::HasRasterState(uint32_t stage, uint32_t samplerState) const {
    StageRecord record;
    // The order of the tests is needed: `record` is filled only once StageOf succeeds, and
    // samplerPairs is meaningful only with a nonzero mask.
    return (m_hardStateDirty & qvgD3D9CS_SAMPLERSTATES) && StageOf(*this, stage, record) && record.samplerMask != 0 &&
           FindPair(*this, record.samplerPairs, samplerState) != kAbsent;
}

// Works like SetRasterState, but on the texture stage pairs of the same record, which have their
// own mask and offset.
void EmbeddedState::D3D9SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_TEXTURESTAGESTATES) != 0, "Compiled state contains no texture stage states");
    // 0xFFFF0000 is pixel shader version 0.0, so the limit is the one for the fixed-function
    // pipeline, to which texture stage states belong, whatever the device supports.
    [[maybe_unused]] const uint32_t numStages = Device::D3D9GetMaxSamplerStage(0xFFFF0000u);
    QV_ASSERT_MSG(stage < numStages, "Unable to set texture stage state on stage %d. Only %d stages are supported",
                  int(stage), int(numStages));
    StageRecord record;
    const uint32_t at = StageOf(*this, stage, record) && record.textureStageMask != 0
                            ? FindPair(*this, record.textureStagePairs, state)
                            : kAbsent;
    QV_ASSERT_MSG(at != kAbsent, "Compiled state did not contain a texture stage state in the stage requested.");
    if (at != kAbsent && LoadU32(Bytes() + at) != value) StoreU32(Bytes() + at, value);
}

uint32_t EmbeddedState::D3D9GetTextureStageState(uint32_t stage, uint32_t state) const {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_TEXTURESTAGESTATES) != 0, "Compiled state contains no texture stage states");
    StageRecord record;
    // The conditional keeps FindPair from running on a record that was not found or that has no
    // texture stage pairs. Both cases become kAbsent and share one report.
    const uint32_t at = StageOf(*this, stage, record) && record.textureStageMask != 0
                            ? FindPair(*this, record.textureStagePairs, state)
                            : kAbsent;
    QV_ASSERT_MSG(at != kAbsent, "Compiled state did not contain a texture stage state in the stage requested.");
    return at == kAbsent ? 0 : LoadU32(Bytes() + at);
}

bool EmbeddedState::D3D9HasTextureStageState(uint32_t stage, uint32_t state) const {
    StageRecord record;
    return (m_hardStateDirty & qvgD3D9CS_TEXTURESTAGESTATES) && StageOf(*this, stage, record) &&
           record.textureStageMask != 0 && FindPair(*this, record.textureStagePairs, state) != kAbsent;
}

// Render states belong to the whole stream and not to a stage, so the lookup goes through the
// groups of RenderStateValue. The blend and fog setters below all write through here, so the
// states they touch must be present too.
void EmbeddedState::SetDeviceState(uint32_t state, uint32_t value) {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_RENDERSTATES) != 0, "Compiled state contains no renderstates");
    const uint32_t at = RenderStateValue(*this, state);
    QV_ASSERT_MSG(at != kAbsent, "Compiled state did not contain the renderstate (%d) requested", int(state));
    if (at != kAbsent && LoadU32(Bytes() + at) != value) StoreU32(Bytes() + at, value);
}

uint32_t EmbeddedState::GetDeviceState(uint32_t state) const {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_RENDERSTATES) != 0, "Compiled state contains no renderstates");
    const uint32_t at = RenderStateValue(*this, state);
    QV_ASSERT_MSG(at != kAbsent, "Compiled state did not contain the renderstate (%d) requested", int(state));
    return at == kAbsent ? 0 : LoadU32(Bytes() + at);
}

// RenderStateValue tests the dirty bit and the range itself and reports nothing, so any number can
// be asked for here.
bool EmbeddedState::HasDeviceState(uint32_t state) const { return RenderStateValue(*this, state) != kAbsent; }

// The palette is a single handle word at a fixed place after the render states, so no search is
// needed once the sections are located.
void EmbeddedState::SetPalette(Palette* palette) {
    QV_ASSERT(palette);
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_PALETTE) != 0, "Compiled state contains no palette");
    SoftOffsets soft;
    HardOffsets hard;
    if ((m_hardStateDirty & qvgD3D9CS_PALETTE) == 0 || !LocateSoft(*this, soft) || !LocateHard(*this, soft.end, hard))
        return;
    const uint32_t handle = ObjectRef::HandleOf(palette);
    if (LoadU32(Bytes() + hard.palette) != handle) StoreU32(Bytes() + hard.palette, handle);
}

Palette* EmbeddedState::GetPalette() const {
    QV_ASSERT_MSG((m_hardStateDirty & qvgD3D9CS_PALETTE) != 0, "Compiled state contains no palette");
    SoftOffsets soft;
    HardOffsets hard;
    if ((m_hardStateDirty & qvgD3D9CS_PALETTE) == 0 || !LocateSoft(*this, soft) || !LocateHard(*this, soft.end, hard))
        return nullptr;
    const uint32_t word = LoadU32(Bytes() + hard.palette);
    // The dirty bit promises a palette, so a terminator here is an inconsistent stream and is
    // asserted, unlike a stage without a raster in GetRaster.
    QV_ASSERT_MSG(word != qvg_D3D9CS_DATATERMINATOR, "Compiled state indicates that a palette exists but it does not.");
    return word == qvg_D3D9CS_DATATERMINATOR ? nullptr : static_cast<Palette*>(core::ref::RefTable::Resolve(word));
}

// Splits the blend mode over three render states: 27 is D3DRS_ALPHABLENDENABLE, 19 D3DRS_SRCBLEND
// and 20 D3DRS_DESTBLEND. Turning blending off writes only the first, so the old factors stay in
// the stream and need not be present at all.
void EmbeddedState::SetBlendMode(uint32_t blendMode) {
    if (blendMode == kBlendModeOff) {
        SetDeviceState(27, 0);
        return;
    }
    SetDeviceState(27, 1);
    SetDeviceState(19, D3D9BlendModeGetSource(blendMode));
    SetDeviceState(20, D3D9BlendModeGetDestination(blendMode));
}

uint32_t EmbeddedState::GetBlendMode() const {
    // With blending off the factors are stale and are ignored. An absent state 27 also reads as 0
    // and so gives kBlendModeOff.
    if (GetDeviceState(27) == 0) return kBlendModeOff;
    return D3D9BlendModeConstruct(GetDeviceState(19), GetDeviceState(20));
}

// The low half of `filter` serves both minification and magnification and the high half is the mip
// filter: 0x00020001 writes 1 to sampler states 6 and 5 and 2 to state 7. Only stage 0 is changed.
void EmbeddedState::SetRasterFilter(uint32_t filter) {
    [[maybe_unused]] const uint32_t mipFilter = filter >> 16;
    [[maybe_unused]] const uint32_t minMagFilter = filter & 0xFFFF;
    QV_ASSERT(mipFilter <= Raster::FILTER_ANISOTROPIC);
    QV_ASSERT(minMagFilter <= Raster::FILTER_ANISOTROPIC);
    SetRasterState(0, 6, filter & 0xFFFF);  // D3DSAMP_MINFILTER
    SetRasterState(0, 5, filter & 0xFFFF);  // D3DSAMP_MAGFILTER
    SetRasterState(0, 7, filter >> 16);     // D3DSAMP_MIPFILTER
}

uint32_t EmbeddedState::GetRasterFilter() const {
    const uint32_t minFilter = GetRasterState(0, 6);
    const uint32_t mipFilter = GetRasterState(0, 7);
    // Folds the stored values into the packed form. A minification filter other than 2 or 3 reads
    // as 1, and a mip filter other than 1 or 2 reads as 0, so stored values of 2 and 1 give
    // 0x00010002. The magnification filter is not consulted.
    const uint32_t low = (minFilter == 2 || minFilter == 3) ? minFilter : 1;
    const uint32_t high = mipFilter == 2 ? 2 : mipFilter == 1 ? 1 : 0;
    return low | high << 16;
}

void EmbeddedState::SetAmbient(const float rgb[3]) {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_AMBIENTCOLOR, &SoftOffsets::ambient,
                                    "Compiled state does not contain an ambient color");
    if (at != kAbsent) std::memcpy(Bytes() + at, rgb, 12);
}
// When the section is absent `rgb` is left untouched, so the caller must not count on it being
// filled. The other getters that fill an array behave the same way.
void EmbeddedState::GetAmbient(float rgb[3]) const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_AMBIENTCOLOR, &SoftOffsets::ambient,
                                    "Compiled state does not contain an ambient color");
    if (at != kAbsent) std::memcpy(rgb, Bytes() + at, 12);
}
void EmbeddedState::SetMaterialColor(const float rgba[4]) {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_MATERIALCOLOR, &SoftOffsets::material,
                                    "Compiled state does not contain a color");
    if (at != kAbsent) std::memcpy(Bytes() + at, rgba, 16);
}
void EmbeddedState::GetMaterialColor(float rgba[4]) const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_MATERIALCOLOR, &SoftOffsets::material,
                                    "Compiled state does not contain a material color");
    if (at != kAbsent) std::memcpy(rgba, Bytes() + at, 16);
}

void EmbeddedState::SetFogType(int32_t type) {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGTYPE, &SoftOffsets::fogType,
                                    "Compiled state does not contain a fog tyoe");
    if (at != kAbsent) StoreU32(Bytes() + at, uint32_t(type));
    // Without vertex shaders the fixed-function pipeline does the fog, and it reads render states,
    // not the soft value. `type` goes into D3DRS_FOGVERTEXMODE unchanged, so its values have to
    // agree with D3DFOGMODE, where 0 is no fog.
    if (!HasVertexShaders()) {
        SetDeviceState(28, type != 0 ? 1 : 0);  // D3DRS_FOGENABLE
        SetDeviceState(140, uint32_t(type));    // D3DRS_FOGVERTEXMODE
    }
}
int32_t EmbeddedState::GetFogType() const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGTYPE, &SoftOffsets::fogType,
                                    "Compiled state does not contain a fog tyoe");
    return at == kAbsent ? 0 : int32_t(LoadU32(Bytes() + at));
}
void EmbeddedState::SetFogColor(const float rgb[3]) {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGCOLOR, &SoftOffsets::fogColor,
                                    "Compiled state does not contain a fog color");
    if (at != kAbsent) std::memcpy(Bytes() + at, rgb, 12);
    if (!HasVertexShaders()) {
        // Rounds a channel from the range 0 to 1 to a byte: 0.5 gives 127.5 + 0.5 = 128. The
        // colour (1, 0.5, 0) is packed with full alpha as 0xFFFF8000 for render state 34,
        // D3DRS_FOGCOLOR.
        auto channel = [](float c) { return uint32_t(int32_t(c * 255.0f + 0.5f)) & 0xFF; };
        SetDeviceState(34, 0xFF000000u | channel(rgb[0]) << 16 | channel(rgb[1]) << 8 | channel(rgb[2]));
    }
}
void EmbeddedState::GetFogColor(float rgb[3]) const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGCOLOR, &SoftOffsets::fogColor,
                                    "Compiled state does not contain a fog color");
    if (at != kAbsent) std::memcpy(rgb, Bytes() + at, 12);
}
// Density has no slot of its own: it shares the fog start slot with the near distance. After
// SetFogDensity(0.5f), GetFogNearDistance also returns 0.5, and whichever was set last wins. Which
// meaning applies depends on the fog type.
void EmbeddedState::SetFogDensity(float density) {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGSTART, &SoftOffsets::fogStart,
                                    "Compiled state does not contain a fog density");
    if (at != kAbsent) std::memcpy(Bytes() + at, &density, 4);
    // Direct3D takes float render states as raw bits in a 32-bit word, so 0.5f is passed as
    // 0x3F000000; a numeric conversion would give 0. State 38 is D3DRS_FOGDENSITY, which is
    // separate from the start distance although the soft slot is shared.
    if (!HasVertexShaders()) SetDeviceState(38, __builtin_bit_cast(uint32_t, density));
}
float EmbeddedState::GetFogDensity() const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGSTART, &SoftOffsets::fogStart,
                                    "Compiled state does not contain a fog density");
    return at == kAbsent ? 0.0f : LoadF32(Bytes() + at);
}
void EmbeddedState::SetFogNearDistance(float distance) {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGSTART, &SoftOffsets::fogStart,
                                    "Compiled state does not contain a fog near distance");
    if (at != kAbsent) std::memcpy(Bytes() + at, &distance, 4);
    // State 36 is D3DRS_FOGSTART; the far distance goes to 37, D3DRS_FOGEND, in the same way.
    if (!HasVertexShaders()) SetDeviceState(36, __builtin_bit_cast(uint32_t, distance));
}
float EmbeddedState::GetFogNearDistance() const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGSTART, &SoftOffsets::fogStart,
                                    "Compiled state does not contain a fog near distance");
    return at == kAbsent ? 0.0f : LoadF32(Bytes() + at);
}
void EmbeddedState::SetFogFarDistance(float distance) {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGEND, &SoftOffsets::fogEnd,
                                    "Compiled state does not contain a fog far distance");
    if (at != kAbsent) std::memcpy(Bytes() + at, &distance, 4);
    if (!HasVertexShaders()) SetDeviceState(37, __builtin_bit_cast(uint32_t, distance));
}
float EmbeddedState::GetFogFarDistance() const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_FOGEND, &SoftOffsets::fogEnd,
                                    "Compiled state does not contain a fog far distance");
    return at == kAbsent ? 0.0f : LoadF32(Bytes() + at);
}

void EmbeddedState::SetLight(uint32_t lightIndex, Light* light) {
    QV_ASSERT(lightIndex < QVGDRIVER_MAX_LIGHTS);
    QV_ASSERT(light);
    // Must come before the bit test and the array access below, since the index is used as a shift
    // count and as a subscript of soft.lights.
    if (lightIndex >= QVGDRIVER_MAX_LIGHTS) return;
    QV_ASSERT_MSG(m_softStateDirty & (qvgD3D9SOFTSTATE_LIGHT0 << lightIndex), "Compiled state does not contain light %d",
                  int(lightIndex));
    SoftOffsets soft;
    if (!(m_softStateDirty & (qvgD3D9SOFTSTATE_LIGHT0 << lightIndex)) || !LocateSoft(*this, soft)) return;
    // Each light has its own dirty bit and its own offset, and only the handle is stored here.
    // Later changes to the light's values therefore need no new call.
    StoreU32(Bytes() + soft.lights[lightIndex], ObjectRef::HandleOf(light));
}
Light* EmbeddedState::GetLight(uint32_t lightIndex) const {
    QV_ASSERT(lightIndex < QVGDRIVER_MAX_LIGHTS);
    if (lightIndex >= QVGDRIVER_MAX_LIGHTS) return nullptr;
    QV_ASSERT_MSG(m_softStateDirty & (qvgD3D9SOFTSTATE_LIGHT0 << lightIndex), "Compiled state does not contain light %d",
                  int(lightIndex));
    SoftOffsets soft;
    if (!(m_softStateDirty & (qvgD3D9SOFTSTATE_LIGHT0 << lightIndex)) || !LocateSoft(*this, soft)) return nullptr;
    return static_cast<Light*>(core::ref::RefTable::Resolve(LoadU32(Bytes() + soft.lights[lightIndex])));
}

// The section is a table with one byte per sampler that holds the texture coordinate set to use.
// The index is checked again at the write, because a larger one would land in the bytes of
// whatever follows the table.
void EmbeddedState::D3D9SetUVMapping(uint32_t sampler, uint8_t set) {
    QV_ASSERT_MSG(sampler < QVGDRIVER_MAX_TEXTURES, "Sampler index (%d) is out of range", int(sampler));
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_UVMAPPING, &SoftOffsets::uvMapping,
                                    "Compiled state does not have a UV mapping associated with it");
    if (at != kAbsent && sampler < QVGDRIVER_MAX_TEXTURES) Bytes()[at + sampler] = set;
}
uint8_t EmbeddedState::D3D9GetUVMapping(uint32_t sampler) const {
    QV_ASSERT_MSG(sampler < QVGDRIVER_MAX_TEXTURES, "Sampler index (%d) is out of range", int(sampler));
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_UVMAPPING, &SoftOffsets::uvMapping,
                                    "Compiled state does not have a UV mapping associated with it");
    return at != kAbsent && sampler < QVGDRIVER_MAX_TEXTURES ? Bytes()[at + sampler] : 0;
}

// Gives the matrix itself and not a copy. By value, the pointer leads into this stream and writing
// through it changes the state; by reference, it leads to the matrix that the stored handle stands
// for. The inline form holds only as long as the stream's bytes stay in place.
float* EmbeddedState::D3D9GetTransform() const {
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_TRANSFORM, &SoftOffsets::transform,
                                    "Compiled state does not have a transform to set");
    if (at == kAbsent) return nullptr;
    float* matrixPtr = (m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE)
                           ? static_cast<float*>(core::ref::RefTable::Resolve(LoadU32(Bytes() + at)))
                           : reinterpret_cast<float*>(const_cast<uint8_t*>(Bytes()) + at);
    QV_ASSERT(QVMATRIXALIGNMENT(matrixPtr));
    return matrixPtr;
}

void EmbeddedState::D3D9SetTransform(const float* matrix, uint32_t matrixType, bool copy) {
    QV_ASSERT(matrix);
    const uint32_t at = SoftSection(*this, qvgD3D9SOFTSTATE_TRANSFORM, &SoftOffsets::transform,
                                    "Compiled state does not have a transform to set");
    if (at == kAbsent || matrix == nullptr) return;
    // The matrix type sits in bits 28 to 30 of the soft dirty word: type 2 is stored as
    // 0x20000000. It is replaced in both forms, by value and by reference, and values above 7 lose
    // their upper bits.
    m_softStateDirty = (m_softStateDirty & ~(7u << 28)) | (matrixType & 7u) << 28;
    // The stream's own flag chooses the form, because the space was laid out for either a handle
    // or 16 floats. `copy` is only checked against it and cannot switch one form to the other.
    if (m_softStateDirty & qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE) {
        QV_ASSERT_MSG(!copy, "Compiled state has a transform by reference");
        QV_ASSERT(QVMATRIXALIGNMENT(matrix));
        StoreU32(Bytes() + at, ObjectRef::HandleOf(matrix));
        return;
    }
    QV_ASSERT_MSG(copy, "Compiled state has a transform by value");
    // The fourth column is forced to 0, 0, 0, 1 so that the stored transform is affine. This is
    // done on a local copy because the caller's matrix is const. The by-reference form above
    // leaves the matrix as it is.
    float m[16];
    std::memcpy(m, matrix, sizeof m);
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    std::memcpy(Bytes() + at, m, sizeof m);
}

// Returns the descriptor lying inside the stream, not a copy, so a change made through the pointer
// changes this state.
VertexDescriptor* EmbeddedState::GetVertexDescriptor() const {
    QV_ASSERT(m_softStateDirty & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR);
    SoftOffsets soft;
    if (!(m_softStateDirty & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) || !LocateSoft(*this, soft)) return nullptr;
    auto* vdesc = reinterpret_cast<VertexDescriptor*>(const_cast<uint8_t*>(Bytes()) + soft.vertexDescriptor);
    QV_ASSERT(vdesc->GetNumElements() > 0 && vdesc->GetNumElements() <= QVGMAXELEMENTS);
    return vdesc;
}

void EmbeddedState::SetVertexDescriptor(const VertexDescriptor* vdesc) {
    QV_ASSERT(vdesc != NULL);
    VertexDescriptor* embedded = GetVertexDescriptor();
    if (vdesc == nullptr || embedded == nullptr) return;
    // Copy writes into its argument, so the data flows from `vdesc` into the stream.
    vdesc->Copy(embedded);
}

namespace {

// The header offset of the first shader-data item of `type`, or kAbsent.
uint32_t ShaderDataItem(const CompiledState& cs, uint32_t type) {
    SoftOffsets soft;
    if (!(cs.GetSoftStateDirty() & qvgD3D9SOFTSTATE_SHADERDATA) || !LocateSoft(cs, soft)) return kAbsent;
    // Items lie one after another, and the list has no count: only an item of type 0 ends it. Type
    // 0 can therefore never be found as an item.
    for (uint32_t at = soft.shaderData;;) {
        ShaderDataHeader header;
        std::memcpy(&header, cs.Bytes() + at, sizeof header);
        if (header.type == 0) return kAbsent;
        if (header.type == type) return at;
        // An item by value takes 8 header bytes, the padding and the data: 8 of padding and 64 of
        // data advance by 80. Size 0 marks an item by reference, whose header is followed by a
        // 4-byte handle, hence 12.
        at += header.size != 0 ? 8u + header.alignPadding + header.size : 12u;
    }
}

}  // namespace

void EmbeddedState::D3D9SetShaderData(uint32_t type, const void* data, uint32_t size, bool copy) {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_SHADERDATA,
                  "Compiled state does not have any shader data associated with it");
    const uint32_t at = ShaderDataItem(*this, type);
    QV_ASSERT_MSG(at != kAbsent, "Compiled state did not contain shader data of type %d", int(type));
    if (at == kAbsent) return;
    ShaderDataHeader header;
    std::memcpy(&header, Bytes() + at, sizeof header);
    // The size recorded in the stream decides between data and handle; `copy` is only asserted to
    // match.
    if (header.size != 0) {
        QV_ASSERT_MSG(copy, "Shader data must be copied");
        // The copy is cut to the room the item has, so it cannot run into the next header. Shorter
        // data replaces only the beginning and leaves the old tail: 16 bytes for an item of 64
        // keep the last 48. Null data writes nothing.
        if (data != nullptr) std::memcpy(Bytes() + at + 8 + header.alignPadding, data, size < header.size ? size : header.size);
    } else {
        QV_ASSERT_MSG(!copy, "Shader data must be referenced");
        StoreU32(Bytes() + at + 8, ObjectRef::HandleOf(data));
    }
}

// The result is either a pointer into the stream, past the alignment padding, or the referenced
// object behind the handle. The caller is not told which, nor how large the data is.
const void* EmbeddedState::D3D9GetShaderData(uint32_t type) const {
    QV_ASSERT_MSG(m_softStateDirty & qvgD3D9SOFTSTATE_SHADERDATA,
                  "Compiled state does not have any shader data associated with it");
    const uint32_t at = ShaderDataItem(*this, type);
    if (at == kAbsent) return nullptr;
    ShaderDataHeader header;
    std::memcpy(&header, Bytes() + at, sizeof header);
    if (header.size != 0) return Bytes() + at + 8 + header.alignPadding;
    return core::ref::RefTable::Resolve(LoadU32(Bytes() + at + 8));
}

// Copies out data stored by value. It returns false with `destination` untouched when the type is
// absent, is held by reference or is larger than `size`. On success header.size bytes are written,
// which may be fewer than `size`.
bool EmbeddedState::GetShaderState(uint32_t type, void* destination, uint32_t size) const {
    QV_ASSERT((m_softStateDirty & qvgD3D9SOFTSTATE_SHADERDATA) != 0);
    const uint32_t at = ShaderDataItem(*this, type);
    if (at == kAbsent) return false;
    ShaderDataHeader header;
    std::memcpy(&header, Bytes() + at, sizeof header);
    QV_ASSERT(header.size > 0);
    QV_ASSERT(header.size <= size);
    if (header.size == 0 || header.size > size) return false;
    std::memcpy(destination, Bytes() + at + 8 + header.alignPadding, header.size);
    return true;
}

// True only for data held by value, in line with GetShaderState. An item by reference gives false
// here although D3D9GetShaderData can return it.
bool EmbeddedState::HasShaderState(uint32_t type) const {
    const uint32_t at = ShaderDataItem(*this, type);
    if (at == kAbsent) return false;
    ShaderDataHeader header;
    std::memcpy(&header, Bytes() + at, sizeof header);
    return header.size != 0;
}

}  // namespace qv::graphics
