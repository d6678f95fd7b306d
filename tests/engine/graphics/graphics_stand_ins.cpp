/*
 * Records what graphics code asks of embedded states and batch drawing in place of doing it. Each
 * call is appended to lists in one shared GraphicsServices object, which tests read afterwards.
 */
#include "tests/engine/graphics/graphics_stand_ins.h"

#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/embedded_state.h"

namespace zqtest {

GraphicsServices& GraphicsServices::Get() {
    // Built on first use and kept until the program ends, so records carry over between tests
    // unless cleared.
    static GraphicsServices services;
    return services;
}

}  // namespace zqtest

namespace qv::graphics {

void EmbeddedState::SetRaster(uint32_t stage, Raster* raster) {
    zqtest::GraphicsServices::Get().calls.push_back({this, stage, 0, 0, raster});
}

void EmbeddedState::SetRasterState(uint32_t stage, uint32_t samplerState, uint32_t value) {
    zqtest::GraphicsServices::Get().calls.push_back({this, stage, samplerState, value, nullptr});
}

void* DirectDispatch::D3D9BeginBatch(uint32_t numVertices) {
    zqtest::GraphicsServices& services = zqtest::GraphicsServices::Get();
    services.batchRequests.push_back(numVertices);
    // The caller writes its vertices to this address, so a test has to supply a buffer large
    // enough for numVertices.
    return services.batchWriteAddress;
}

}  // namespace qv::graphics
