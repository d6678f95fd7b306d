/*
 * Turns the UI's masks and vertex batches into Direct3D state and direct-dispatch draws. Begin
 * copies the device states that SetMaskState may change and End writes them back, so the two
 * bracket a frame's drawing. In between, SetMaskState prepares the stencil for a mask or for the
 * content inside it, and Dispatch picks a compiled state by primitive and texture. Stream then
 * converts the vertices and sends them in batches.
 */
#include "kivaux/qv45/qv_device_render.h"

#include <cstring>
#include <initializer_list>

#include "engine/graphics/camera.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/raster.h"
#include "kivaux/qv45/independent/qv_report.h"
#include "kivaux/qv45/qv_texture.h"

namespace Vy::kivaux::runtime {

namespace {

using qv::graphics::GlobalState;

// Direct3D render states and values.
enum : uint32_t {
    RS_ZENABLE = 7,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
};
enum : uint32_t { CMP_NEVER = 1, CMP_EQUAL = 3, CMP_GREATER = 5, CMP_ALWAYS = 8 };
enum : uint32_t { STENCILOP_KEEP = 1, STENCILOP_REPLACE = 3 };
constexpr uint32_t kCullNone = 1;

// Holds every state SetMaskState touches, the cull mode included; one missing here would outlast
// End. The length must equal kSaved, since Begin and End index both arrays by it.
constexpr uint32_t kSavedStates[] = {RS_STENCILMASK, RS_STENCILWRITEMASK, RS_STENCILFUNC, RS_STENCILREF,
                                     RS_STENCILFAIL, RS_STENCILZFAIL,     RS_STENCILPASS, RS_STENCILENABLE,
                                     RS_ZWRITEENABLE, RS_ZFUNC,           RS_CULLMODE};

// Engine colour (red low) to Direct3D's (blue low).
uint32_t D3DColour(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF); }

}  // namespace

// The two clear masks differ only in bit 0, which follows clearColour. Without a camera nothing is
// cleared, but the states are still saved.
void QvStateManager::Begin(bool clearColour, const float* colour) {
    if (mpCamera != nullptr) mpCamera->Clear(colour, clearColour ? 7u : 6u);
    for (int i = 0; i < kSaved; ++i) mSaved[i] = GlobalState::GetDeviceState(kSavedStates[i]);
}

// Needs a Begin before it: mSaved starts as zeros, which would otherwise go to the device.
void QvStateManager::End() {
    for (int i = 0; i < kSaved; ++i) GlobalState::SetDeviceState(kSavedStates[i], mSaved[i]);
    GlobalState::D3D9FlushPending();
}

// An op of 1 draws a mask, -1 takes it away and 0 draws content nested in `level` masks, each
// level owning one stencil bit. Other combinations change only depth and culling.
void QvStateManager::SetMaskState(int32_t op, int32_t level) {
    GlobalState::SetDeviceState(RS_ZWRITEENABLE, 0);
    GlobalState::SetDeviceState(RS_ZFUNC, CMP_ALWAYS);
    GlobalState::SetCullMode(kCullNone);
    // Levels outside 0 to 7 get no bit, which also keeps the shift count in range.
    const uint32_t bit = level >= 0 && level < 8 ? 1u << level : 0u;
    if (op == 1 || op == -1) {
        // Every covered pixel sets (or clears) bit `level`; no colour.
        GlobalState::SetDeviceState(RS_STENCILENABLE, 1);
        // The test fails for every pixel, so only the fail operation runs and neither colour nor
        // depth is written.
        GlobalState::SetDeviceState(RS_STENCILFUNC, CMP_NEVER);
        GlobalState::SetDeviceState(RS_STENCILFAIL, STENCILOP_REPLACE);
        GlobalState::SetDeviceState(RS_STENCILZFAIL, STENCILOP_KEEP);
        GlobalState::SetDeviceState(RS_STENCILPASS, STENCILOP_KEEP);
        // The write mask picks the one bit to change: at level 2 it is 4, so op 1 turns a stencil
        // of 3 into 7 and op -1 turns 7 back into 3.
        GlobalState::SetDeviceState(RS_STENCILREF, op == 1 ? 255u : 0u);
        GlobalState::SetDeviceState(RS_STENCILMASK, 0);
        GlobalState::SetDeviceState(RS_STENCILWRITEMASK, bit);
    } else if (op == 0 && level == 0) {
        GlobalState::SetDeviceState(RS_STENCILENABLE, 0);
    } else if (op == 0 && level > 0) {
        // Drawn only inside every enclosing mask.
        GlobalState::SetDeviceState(RS_STENCILFUNC, CMP_EQUAL);
        // At level 2 `bit` is 4, so reference and mask are both 3: a pixel passes when bits 0 and
        // 1 are set, whatever the higher bits hold.
        GlobalState::SetDeviceState(RS_STENCILREF, bit - 1);
        GlobalState::SetDeviceState(RS_STENCILMASK, bit - 1);
        GlobalState::SetDeviceState(RS_STENCILWRITEMASK, 0);
        GlobalState::SetDeviceState(RS_STENCILFAIL, STENCILOP_KEEP);
        GlobalState::SetDeviceState(RS_STENCILZFAIL, STENCILOP_KEEP);
        GlobalState::SetDeviceState(RS_STENCILPASS, STENCILOP_KEEP);
        GlobalState::SetDeviceState(RS_STENCILENABLE, 1);
    }
    GlobalState::D3D9FlushPending();
}

QvgBatchVertexSubmitter::QvgBatchVertexSubmitter() {
    mpColorStrip = qv::graphics::ImmediateMode::CompiledStateGet(3, qv::graphics::PRIMITIVETYPE_TRIANGLESTRIPS);
    mpColorList = qv::graphics::ImmediateMode::CompiledStateGet(3, qv::graphics::PRIMITIVETYPE_TRIANGLES);
    mpLines = qv::graphics::ImmediateMode::CompiledStateGet(3, qv::graphics::PRIMITIVETYPE_LINES);
    QVAUX_CHECK(mpColorStrip != nullptr && mpColorList != nullptr && mpLines != nullptr,
                "pColorStrip && pColorList && pLines",
                "QvRenderManager::QvRenderManager: Could not create all compiled states");
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (qv::graphics::CompiledState* cs : {mpColorStrip, mpColorList, mpLines}) {
        if (cs == nullptr) continue;
        auto* state = static_cast<qv::graphics::EmbeddedState*>(cs);
        state->D3D9SetTransform(kIdentity, 1, true);
        state->SetDeviceState(RS_ALPHATESTENABLE, 1);
        state->SetDeviceState(RS_ALPHAFUNC, CMP_GREATER);
        state->SetDeviceState(RS_ALPHAREF, 0);
        state->SetBlendMode(0x60005);
    }
}

void QvgBatchVertexSubmitter::Stream(qv::graphics::CompiledState* state, const QvVertexXYZUVRGBA* vertices,
                                     uint32_t count, uint32_t group, bool textured) {
    using qv::graphics::DirectDispatch;
    if (state == nullptr || count == 0) return;
    // The stride is checked against the layout written below: 12 bytes of position and 4 of
    // colour, plus 8 of texture coordinates when textured.
    const uint32_t stride = DirectDispatch::Begin(state);
    const uint32_t vertexBytes = textured ? 24u : 16u;
    // Rounded down to whole groups so that no line or separate triangle is split: a limit of 1000
    // with group 3 gives 999, and 2100 vertices go out as 999, 999 and 102. A batch of 0 would
    // keep the loop from ever advancing.
    uint32_t batch = DirectDispatch::GetMaxVerticesBatch(state) / group * group;
    if (stride != vertexBytes || batch == 0) {
        DirectDispatch::End();
        return;
    }
    uint32_t sent = 0;
    while (sent < count) {
        const uint32_t n = count - sent < batch ? count - sent : batch;
        auto* out = static_cast<uint8_t*>(DirectDispatch::D3D9BeginBatch(n));
        // Gives up on the remaining vertices but still reaches the End that pairs with Begin.
        if (out == nullptr) break;
        for (uint32_t i = 0; i < n; ++i) {
            const QvVertexXYZUVRGBA& v = vertices[sent + i];
            const float xyz[3] = {v.x, v.y, v.z};
            // Swaps red and blue: 0x80332211 becomes 0x80112233.
            const uint32_t colour = D3DColour(v.colour);
            std::memcpy(out, xyz, 12);
            std::memcpy(out + 12, &colour, 4);
            if (textured) {
                std::memcpy(out + 16, &v.u, 4);
                std::memcpy(out + 20, &v.v, 4);
            }
            out += vertexBytes;
        }
        DirectDispatch::EndBatch();
        sent += n;
    }
    DirectDispatch::End();
}

void QvgBatchVertexSubmitter::Dispatch(QvVertexPrimitive primitive, const QvVertexXYZUVRGBA* vertices,
                                       uint32_t count, const TextureSet* textures, const QvgShaderParams& params,
                                       void*) {
    if (count == 0) return;
    auto* texture0 = textures != nullptr ? dynamic_cast<QvTexture*>(textures->Get(0)) : nullptr;
    switch (primitive) {
        case QvPrimitive_LineList:
            QVAUX_CHECK(count % 2 == 0, "count % 2 == 0", "Should have an even number of vertices when drawing lines!");
            Stream(mpLines, vertices, count, 2, false);
            break;
        case QvPrimitive_TriangleStrip:
            if (textures != nullptr) {
                // Keeps the caller's address, not a copy, so GetShaderParams is good only while
                // that object lives.
                mpShaderParams = &params;
                // With a texture set but no QvTexture in slot 0 a strip draws nothing, whereas a
                // triangle list falls back to plain colour.
                if (texture0 != nullptr)
                    Stream(texture0->GetCompiledState(qv::graphics::PRIMITIVETYPE_TRIANGLESTRIPS), vertices, count, 1,
                           true);
            } else {
                Stream(mpColorStrip, vertices, count, 1, false);
            }
            break;
        case QvPrimitive_TriangleList: {
            QVAUX_CHECK(count % 3 == 0, "count % 3 == 0",
                        "Should have a number of vertices that is a multiple of 3 when drawing Triangles!");
            if (texture0 == nullptr) {
                Stream(mpColorList, vertices, count, 3, false);
                break;
            }
            mpShaderParams = &params;
            qv::graphics::CompiledState* cs = texture0->GetCompiledState(qv::graphics::PRIMITIVETYPE_TRIANGLES);
            if (cs == nullptr) break;
            auto* state = static_cast<qv::graphics::EmbeddedState*>(cs);
            for (int slot = 0; slot < TextureSet::kSlots; ++slot) {
                auto* texture = dynamic_cast<QvTexture*>(textures->Get(slot));
                if (texture != nullptr) state->SetRaster(static_cast<uint32_t>(slot), texture->GetRaster());
            }
            QVAUX_CHECK((state->GetRasterFilter() & 0xFFFF) == qv::graphics::Raster::FILTER_LINEAR,
                        "pCompiledState->GetRasterFilter() == qv::graphics::Raster::FILTER_LINEAR");
            Stream(cs, vertices, count, 3, true);
            // Has to follow Stream, as the raster must stay bound while the batches are drawn.
            state->SetRaster(0u, nullptr);
            break;
        }
        default:
            break;
    }
}

}  // namespace Vy::kivaux::runtime
