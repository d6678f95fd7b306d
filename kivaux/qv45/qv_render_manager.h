// The render manager: collects vertices of one kind (primitive, textures,
// mask state and colour transform) into one fixed array and sends the batch
// to the batch vertex submitter whenever the kind changes. The state manager
// saves and restores the engine render state around the UI frame and turns
// the runtime's mask operations into stencil settings. Render thread only.
#pragma once

#include <cstdint>

#include "kivaux/qv45/qv_render_types.h"

namespace Vy::kivaux::runtime {

class BaseRenderParams;

class IStateManager {
  public:
    virtual ~IStateManager() = default;
    virtual void Begin(bool clearColour, const float* colour) = 0;
    virtual void End() = 0;
    virtual void SetMaskState(int32_t maskOp, int32_t maskLevel) = 0;
    // Whether maskOp -1 (mask removal) can be drawn.
    virtual bool SupportsMaskRemoval() const { return true; }
};

class IBatchVertexSubmitter {
  public:
    virtual ~IBatchVertexSubmitter() = default;
    virtual void FrameBegin() {}
    virtual void FrameEnd() {}
    virtual void Dispatch(QvVertexPrimitive primitive, const QvVertexXYZUVRGBA* vertices, uint32_t count,
                          const TextureSet* textures, const QvgShaderParams& params, void* userData) = 0;
};

class QvRenderManager {
  public:
    // Switches the runtime to transform-stack mode.
    QvRenderManager(IStateManager* stateManager, IBatchVertexSubmitter* submitter, uint32_t vertexCount);
    virtual ~QvRenderManager();
    QvRenderManager(const QvRenderManager&) = delete;
    QvRenderManager& operator=(const QvRenderManager&) = delete;

    virtual void* GetUserData() const { return mpUserData; }
    virtual void SetUserData(void* userData) { mpUserData = userData; }
    // Sends the pending vertices.
    virtual void Flush();

    // Room for `count` vertices of this kind, or null (the caller skips the
    // draw). `material` is 0xAARRGGBB; -1 is opaque white.
    QvVertexXYZUVRGBA* GetVertexBuffer(QvVertexPrimitive primitive, const TextureSet* textures,
                                       const BaseRenderParams& params, uint32_t count, uint32_t material);
    // For drawing that bypasses the vertex array (text): false when the
    // mask removal cannot be drawn; otherwise the batch is flushed and the
    // draw's mask state applied.
    bool BeginImmediate(const BaseRenderParams& params);
    void BeginFrame(bool clear, const float* colour);
    void EndFrame();

    uint32_t GetVertexArrayCount() const { return muVertexArrayCount; }
    IStateManager* GetStateManager() const { return mpStateManager; }

  private:
    int32_t mAppliedMaskOp = -2;
    int32_t mAppliedMaskLevel = 0;
    uint32_t mPending = 0;
    int32_t mBatchMaskOp = -2;
    int32_t mBatchMaskLevel = 0;
    const TextureSet* mpBatchTextures = nullptr;
    QvVertexPrimitive mBatchPrimitive = QvPrimitive_LineList;
    IStateManager* mpStateManager;
    IBatchVertexSubmitter* mpSubmitter;
    QvVertexXYZUVRGBA* mpVertices = nullptr;
    uint32_t muVertexArrayCount;
    QvgShaderParams* mpShaderParams = nullptr;
    void* mpUserData = nullptr;
};

}  // namespace Vy::kivaux::runtime
