// KivRenderingContext: the transform state of the render traversal. A
// current 4x4 vertex matrix and colour transform, each with a 16-entry
// push-down stack inside the context (no allocation while drawing); changes
// go to the host through pfnSetVertexMatrix and pfnSetColourTransform.
//
// In transform-stack mode the per-item pushes work on a stack of {matrix,
// colour transform} entries whose top the host reads while it draws, and
// make no host calls. Render thread only.
#pragma once

#include <cstdint>

#include "kiv/movie/render/kiv_matrix_ops.h"

struct KivTransformEntry {
    KivMatrix4 matrix;
    KivCXForm cxform;
};

// What an item contributes to the transform: its matrix and colour
// transform (null: identity), the matrix it is drawn with as a script mask,
// and its 3D placement.
struct KivItemTransform {
    const KivMatrix* matrix = nullptr;
    const KivCXForm* cxform = nullptr;
    const KivMatrix* maskMatrix = nullptr;
    KivItem3D placement;
};

class KivRenderingContext {
  public:
    static constexpr int32_t kStackSize = 16;

    KivRenderingContext();

    void PushCXForm();
    void PopCXForm();
    void ConcatCXForm(const KivCXForm& item);
    void PushVertexMatrix();
    void PopVertexMatrix();
    void SetVertexMatrix(const KivMatrix4& matrix) { mCurrentMatrix = matrix; }
    void MultVertexMatrix(const KivMatrix4& matrix);

    // Replaces the alpha multiplier of the current colour transform and
    // sends it (the morph's cross-fade).
    void SetAlphaMultiply(float alpha);
    void PushItemTransform(const KivItemTransform& item);
    void PushMaskTransform(const KivItemTransform& item);
    void PopItemTransform();

    const KivMatrix4& GetVertexMatrix() const { return mCurrentMatrix; }
    const KivCXForm& GetCXForm() const { return mCurrentCXForm; }
    int32_t GetCXFormDepth() const { return nCXFormStack; }
    int32_t GetVertexMatrixDepth() const { return nVertexMatrixStack; }

    // Transform-stack mode (the runtime option the host's render manager
    // sets) and the stack itself: entry 0 is the identity.
    void SetTransformStackMode(bool on) { mTransformStackMode = on; }
    bool IsTransformStackMode() const { return mTransformStackMode; }
    const KivTransformEntry& GetStackEntry() const { return maTransformStack[mnTransformStack]; }
    int32_t GetTransformStackDepth() const { return mnTransformStack; }

  private:
    void PushEntry(const KivMatrix4& matrix, const KivCXForm& cxform);

    KivMatrix4 mCurrentMatrix;
    KivMatrix4 aVertexMatrixStack[kStackSize];
    KivCXForm mCurrentCXForm;
    KivCXForm aCXFormStack[kStackSize];
    int32_t nCXFormStack = 0;
    int32_t nVertexMatrixStack = 0;
    bool mTransformStackMode = false;
    KivTransformEntry maTransformStack[kStackSize + 1];
    int32_t mnTransformStack = 0;
};
