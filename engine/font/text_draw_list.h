// One text and everything needed to draw it: its characters, and once laid
// out one positioned quad per glyph (a RenderInfo record) that points into
// a glyph-cache page. The three buffers hold mBufferLength entries each,
// terminator included. Built in caller memory aligned to 16 bytes.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/math/matrix.h"

namespace qv::graphics::font {

class Baseline;
class Layout;
struct CacheInfo;
struct RenderInfo;

class alignas(16) TextDrawList {
  public:
    // Characters before the terminator; a buffer without one counts as full
    // (its length less the terminator's place). A list whose buffers are
    // missing is reported and counts none.
    int32_t GetLength() const {
        QV_ASSERT_MSG(mCacheInfo != 0, "Missing cache info buffer.");
        if (mString == nullptr || mBufferLength <= 0) return 0;
        const int32_t limit = mBufferLength - 1;
        int32_t length = 0;
        while (length < limit && mString[length] != 0) ++length;
        return length;
    }
    RenderInfo* GetRenderInfo() const { return mRenderInfo; }

  protected:
    math::Matrix44Affine mTransform;
    Baseline* mBaseline = nullptr;
    Layout* mLayout = nullptr;
    int32_t mBufferLength = 0;  // entries per buffer, terminator included
    char16_t* mString = nullptr;
    CacheInfo* mCacheInfo = nullptr;
    RenderInfo* mRenderInfo = nullptr;
};

}  // namespace qv::graphics::font
