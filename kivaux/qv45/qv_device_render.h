// The render manager's engine side: the state manager that saves and
// restores the device state around the UI frame and turns mask operations
// into stencil states, and the batch vertex submitter that streams batches
// through direct dispatch with the immediate mode's built-in compiled states
// or the compiled state of the texture being drawn.
#pragma once

#include <cstdint>

#include "kivaux/qv45/qv_render_manager.h"

namespace qv::graphics {
class Camera;
class CompiledState;
}  // namespace qv::graphics

namespace Vy::kivaux::runtime {

class QvStateManager final : public IStateManager {
  public:
    explicit QvStateManager(qv::graphics::Camera* camera) : mpCamera(camera) {}
    void Begin(bool clearColour, const float* colour) override;
    void End() override;
    void SetMaskState(int32_t maskOp, int32_t maskLevel) override;
    bool SupportsMaskRemoval() const override { return mbMaskRemoval; }

  private:
    static constexpr int kSaved = 11;
    bool mbMaskRemoval = true;
    qv::graphics::Camera* mpCamera;
    uint32_t mSaved[kSaved] = {};
};

class QvgBatchVertexSubmitter final : public IBatchVertexSubmitter {
  public:
    QvgBatchVertexSubmitter();
    void Dispatch(QvVertexPrimitive primitive, const QvVertexXYZUVRGBA* vertices, uint32_t count,
                  const TextureSet* textures, const QvgShaderParams& params, void* userData) override;
    // The textured-shader record: keeps the last parameters; applies
    // nothing on this platform.
    const QvgShaderParams* GetShaderParams() const { return mpShaderParams; }

  private:
    void Stream(qv::graphics::CompiledState* state, const QvVertexXYZUVRGBA* vertices, uint32_t count,
                uint32_t group, bool textured);

    qv::graphics::CompiledState* mpColorStrip = nullptr;
    qv::graphics::CompiledState* mpColorList = nullptr;
    qv::graphics::CompiledState* mpLines = nullptr;
    qv::graphics::CompiledState* mpUnused = nullptr;
    const QvgShaderParams* mpShaderParams = nullptr;
};

}  // namespace Vy::kivaux::runtime
