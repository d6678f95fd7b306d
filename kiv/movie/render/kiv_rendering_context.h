// KivRenderingContext: the transform state of the render traversal. A
// current 4x4 vertex matrix and colour transform, each with a 16-entry
// push-down stack inside the context (no allocation while drawing); changes
// go to the host through pfnSetVertexMatrix and pfnSetColourTransform.
//
// In transform-stack mode the per-item pushes work on the runtime's
// transform stack (KivMath), whose top entry the host's drawing callbacks
// read, and make no host calls. Render thread only.
#pragma once

#include <cstdint>

#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"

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
    // A static-text glyph in transform-stack mode: an entry whose 2D part
    // is `glyph` applied first, then the entry below's; its colour the
    // below one's combined with `cxform`. Pop with PopItemTransform.
    void PushGlyphTransform(const KivMatrix& glyph, const KivCXForm& cxform);

    const KivMatrix4& GetVertexMatrix() const { return mCurrentMatrix; }
    const KivCXForm& GetCXForm() const { return mCurrentCXForm; }
    int32_t GetCXFormDepth() const { return nCXFormStack; }
    int32_t GetVertexMatrixDepth() const { return nVertexMatrixStack; }

    // Transform-stack mode (the runtime option the host's render manager
    // sets). The stack is the runtime's one (KivMath); its entry 0 is the
    // identity.
    void SetTransformStackMode(bool on) { mTransformStackMode = on; }
    bool IsTransformStackMode() const { return mTransformStackMode; }

  private:
    void PushEntry(const KivMatrix4& matrix, const KivCXForm& cxform);

    KivMatrix4 mCurrentMatrix;
    KivMatrix4 aVertexMatrixStack[kStackSize];
    KivCXForm mCurrentCXForm;
    KivCXForm aCXFormStack[kStackSize];
    int32_t nCXFormStack = 0;
    int32_t nVertexMatrixStack = 0;
    bool mTransformStackMode = false;
};
