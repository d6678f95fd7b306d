// The integer rectangle the filters clip with: half-open for sizes (width =
// mMaxX - mMinX), well-formed when min <= max on both axes. Clipping clamps
// corners, so the maximum edges themselves are reachable points.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {

class Rectangle {
  public:
    Rectangle() : mMinX(0), mMaxX(0), mMinY(0), mMaxY(0) {}
    Rectangle(int32_t x, int32_t y, int32_t width, int32_t height) { Set(x, y, width, height); }
    Rectangle(const Rectangle&) = default;
    Rectangle& operator=(const Rectangle&) = default;

    void Set(int32_t x, int32_t y, int32_t width, int32_t height) {
        mMinX = x;
        mMaxX = x + width;
        mMinY = y;
        mMaxY = y + height;
    }
    // Stores each pair ordered, smaller edge first.
    void SetFromEdges(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        mMinX = x0 < x1 ? x0 : x1;
        mMaxX = x0 < x1 ? x1 : x0;
        mMinY = y0 < y1 ? y0 : y1;
        mMaxY = y0 < y1 ? y1 : y0;
    }

    int32_t Left() const { return mMinX; }
    int32_t Right() const { return mMaxX; }
    int32_t Top() const { return mMinY; }
    int32_t Bottom() const { return mMaxY; }
    uint32_t X() const { return static_cast<uint32_t>(mMinX); }
    uint32_t Y() const { return static_cast<uint32_t>(mMinY); }
    int32_t Width() const {
        QV_ASSERT(mMinX <= mMaxX);
        return mMaxX - mMinX;
    }
    int32_t Height() const {
        QV_ASSERT(mMinY <= mMaxY);
        return mMaxY - mMinY;
    }

    void ClipPoint(int32_t& x, int32_t& y) const;
    // Clamps both corners into `refRect`.
    void ClipToRectangle(const Rectangle& refRect);
    void Union(const Rectangle& other);

    bool operator==(const Rectangle& rhs) const {
        return mMinX == rhs.mMinX && mMaxX == rhs.mMaxX && mMinY == rhs.mMinY && mMaxY == rhs.mMaxY;
    }
    bool operator!=(const Rectangle& rhs) const { return !(*this == rhs); }

    int32_t mMinX;
    int32_t mMaxX;
    int32_t mMinY;
    int32_t mMaxY;
};

// Clips rects[i] to refs[i] in turn; each cut moves the matching edge of
// every other rectangle by the same fraction of its own size. Returns how
// many rectangles ended inside their reference.
int ClipRectangleSet(int count, Rectangle* rects, const Rectangle* refs);

}  // namespace qv::graphics::imageoperate
