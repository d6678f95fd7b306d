// Stage values of the editing view: rasters and sampler states of one
// texture stage, found by walking to the stage records. A value is written
// only where the stream already carries it; in a build without checks an
// absent value is left alone rather than written elsewhere.
#include "engine/graphics/embedded_state.h"

#include "engine/graphics/compiled_state_layout.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/object_ref.h"

namespace qv::graphics {
namespace {

using namespace cslayout;

uint32_t MaxSamplerStages() { return Device::D3D9GetMaxSamplerStage(DevCapsManager::GetD3DCAPS9().PixelShaderVersion); }

// The first stage record; kAbsent when the stream is broken.
uint32_t FirstStage(const CompiledState& cs) {
    SoftOffsets soft;
    HardOffsets hard;
    if (!LocateSoft(cs, soft) || !LocateHard(cs, soft.end, hard)) return kAbsent;
    return hard.stages;
}

// The record of `stage`, or false after reporting how the walk missed it.
bool FindStage(const CompiledState& cs, uint32_t stage, StageRecord& record, const char* missing) {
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

}  // namespace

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
    if (current == qvg_D3D9CS_DATATERMINATOR) {
        QV_FAIL_MSG("Compiled state did not contain a raster in the stage requested.");
        return;
    }
    const uint32_t handle = ObjectRef::HandleOf(raster);
    if (current != handle) StoreU32(Bytes() + record.rasterWord, handle);
}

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
    const uint32_t at = record.samplerMask != 0 ? FindPair(*this, record.samplerPairs, samplerState) : kAbsent;
    if (at == kAbsent) {
        QV_FAIL_MSG("Compiled state did not contain the sampler state (%d) requested", int(samplerState));
        return;
    }
    if (LoadU32(Bytes() + at) != value) StoreU32(Bytes() + at, value);
}

}  // namespace qv::graphics
