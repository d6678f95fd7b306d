// The record handed to every draw of the auxiliary core: the runtime's
// current transform-stack entry, the mask operation and level of the draw,
// and whether a custom control draws. The core keeps one and refills it
// before each draw, so all drawing happens on one thread.
#pragma once

#include <cstdint>

#include "kivaux/core/kivaux_object.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"

namespace Vy::kivaux::runtime {

class BaseRenderParams : public IObject {
  public:
    const char* GetTypeName() const override { return "BaseRenderParams"; }

    void Set(const KivTransformEntry* entry, int32_t maskOp, int32_t maskLevel, bool control) {
        mpTransform = entry;
        mMaskOp = maskOp;
        mMaskLevel = maskLevel;
        mbControl = control ? 1 : 0;
    }

    const KivTransformEntry* GetTransform() const { return mpTransform; }
    // The entry's sixteen matrix floats, row-major; the colour conversion
    // reads them and then the entry's colour transform.
    const float* GetMatrixFloats() const { return mpTransform != nullptr ? &mpTransform->matrix[0][0] : nullptr; }
    int32_t GetMaskOp() const { return mMaskOp; }
    int32_t GetMaskLevel() const { return mMaskLevel; }
    bool IsControl() const { return mbControl != 0; }

    // Applies the entry's colour transform to a colour packed with red in
    // the low byte (engine order): each channel c' = add + c x mul / 255,
    // clamped to 0..255. Without an entry the colour is unchanged.
    void ApplyColourTransform(uint32_t& colour) const;

  private:
    const KivTransformEntry* mpTransform = nullptr;
    int32_t mMaskOp = 0;
    int32_t mMaskLevel = 0;
    uint8_t mbControl = 0;
};

}  // namespace Vy::kivaux::runtime
