// Device-wide pending render-state values. Callers only write pending
// values and mark them dirty; the values reach the device when the global
// state is flushed. Process-wide, rendering thread only, no locks.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics {

// Render-state identifiers accepted by the global state: the device's
// render states from D3DRS_ZENABLE (7) on.
constexpr uint32_t qvgD3D9RS_MIN = 7;
constexpr uint32_t qvgD3D9RS_MAX = 210;
// Dirty bits: bit (state - qvgD3D9RS_MIN) of an array of 32-bit words.
constexpr uint32_t qvgD3D9RS_NUMBITFIELDS = 7;
static_assert(qvgD3D9RS_MAX - qvgD3D9RS_MIN < qvgD3D9RS_NUMBITFIELDS * 32);

class GlobalState {
  public:
    static constexpr uint32_t kRenderStateCullMode = 22;  // D3DRS_CULLMODE

    // A state outside the identifier range is reported and not stored, so a
    // bad identifier cannot write past the value table.
    static void SetDeviceState(uint32_t state, uint32_t value) {
        QV_ASSERT(state >= qvgD3D9RS_MIN);
        QV_ASSERT(state <= qvgD3D9RS_MAX);
        if (!IsRenderState(state)) return;
        const uint32_t index = state - qvgD3D9RS_MIN;
        s_renderStates[index] = value;
        s_renderStateDirty[index >> 5] |= 1u << (index & 31);
    }
    // An identifier outside the range is reported and reads 0.
    static uint32_t GetDeviceState(uint32_t state) {
        QV_ASSERT(state >= qvgD3D9RS_MIN);
        QV_ASSERT(state <= qvgD3D9RS_MAX);
        return IsRenderState(state) ? s_renderStates[state - qvgD3D9RS_MIN] : 0;
    }
    static void SetCullMode(uint32_t mode) { SetDeviceState(kRenderStateCullMode, mode); }

  protected:
    static bool IsRenderState(uint32_t state) { return state >= qvgD3D9RS_MIN && state <= qvgD3D9RS_MAX; }

    static inline uint32_t s_renderStates[qvgD3D9RS_MAX - qvgD3D9RS_MIN + 1] = {};
    static inline uint32_t s_renderStateDirty[qvgD3D9RS_NUMBITFIELDS] = {};
};

}  // namespace qv::graphics
