/*
 * Clamps points and rectangles to a reference, joins rectangles, and clips a whole set in step.
 * ClipToRectangle relies on ClipPoint for both of its corners. ClipRectangleSet cuts each
 * rectangle against its own reference and passes every cut to the others through ShiftOthers as a
 * fraction, so the result depends on the order of the array.
 */
#include "engine/imageoperate/filters/rectangle/rectangle.h"

#include <cmath>

namespace qv::graphics::imageoperate {

void Rectangle::ClipPoint(int32_t& x, int32_t& y) const {
    QV_ASSERT(Left() <= Right());
    QV_ASSERT(Top() <= Bottom());
    x = x < Left() ? Left() : x;
    x = x > Right() ? Right() : x;
    y = y < Top() ? Top() : y;
    y = y > Bottom() ? Bottom() : y;
}

void Rectangle::ClipToRectangle(const Rectangle& refRect) {
    QV_ASSERT(Left() <= Right());
    QV_ASSERT(Top() <= Bottom());
    QV_ASSERT(refRect.Left() <= refRect.Right());
    QV_ASSERT(refRect.Top() <= refRect.Bottom());
    // Clamping preserves order, so the result stays well-formed. A rectangle wholly outside
    // collapses onto the nearest edge: 20..30 clipped to 0..10 becomes 10..10.
    refRect.ClipPoint(mMinX, mMinY);
    refRect.ClipPoint(mMaxX, mMaxY);
}

// Gives the bounding box of both. An empty rectangle still counts with its position: a default one
// joined with 5..10 yields 0..10.
void Rectangle::Union(const Rectangle& other) {
    mMinX = other.mMinX < mMinX ? other.mMinX : mMinX;
    mMinY = other.mMinY < mMinY ? other.mMinY : mMinY;
    mMaxX = other.mMaxX > mMaxX ? other.mMaxX : mMaxX;
    mMaxY = other.mMaxY > mMaxY ? other.mMaxY : mMaxY;
}

namespace {
// Follows the current rounding mode; by default ties go to the even number, so 2.5 becomes 2 and
// 3.5 becomes 4.
int32_t RoundToNearest(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

enum Edge { LEFT, RIGHT, TOP, BOTTOM };

// Moves one edge of every rectangle but `skip` by `fraction` of its size.
void ShiftOthers(int count, Rectangle* rects, int skip, Edge edge, float fraction) {
    for (int j = 0; j < count; ++j) {
        // The caller sets the skipped rectangle's edge itself, to the exact reference value.
        if (j == skip) continue;
        Rectangle& o = rects[j];
        const float w = static_cast<float>(o.Right() - o.Left());
        const float h = static_cast<float>(o.Bottom() - o.Top());
        // A positive fraction moves each edge inward: with 0.1, a rectangle of 0..50 gets its left
        // edge at 5 or its right edge at 45.
        switch (edge) {
            case LEFT: o.SetFromEdges(RoundToNearest(o.Left() + w * fraction), o.Right(), o.Top(), o.Bottom()); break;
            case RIGHT: o.SetFromEdges(o.Left(), RoundToNearest(o.Right() - w * fraction), o.Top(), o.Bottom()); break;
            case TOP: o.SetFromEdges(o.Left(), o.Right(), RoundToNearest(o.Top() + h * fraction), o.Bottom()); break;
            case BOTTOM: o.SetFromEdges(o.Left(), o.Right(), o.Top(), RoundToNearest(o.Bottom() - h * fraction)); break;
        }
    }
}
}  // namespace

int ClipRectangleSet(int count, Rectangle* rects, const Rectangle* refs) {
    int inside = 0;
    for (int i = 0; i < count; ++i) {
        Rectangle& r = rects[i];
        const Rectangle& f = refs[i];
        if (r.Left() < f.Left()) {
            // The fraction must be taken before r changes: -10..90 cut at 0 loses 10 of 100, so
            // the others lose a tenth.
            ShiftOthers(count, rects, i, LEFT, static_cast<float>(f.Left() - r.Left()) / static_cast<float>(r.Width()));
            r.SetFromEdges(f.Left(), r.Right(), r.Top(), r.Bottom());
        }
        if (f.Right() < r.Right()) {
            // The width here already reflects a left cut: -10..110 against 0..100 gives 10 / 120
            // on the left, then 10 / 110 on the right.
            ShiftOthers(count, rects, i, RIGHT,
                        static_cast<float>(r.Right() - f.Right()) / static_cast<float>(r.Width()));
            r.SetFromEdges(r.Left(), f.Right(), r.Top(), r.Bottom());
        }
        if (r.Top() < f.Top()) {
            ShiftOthers(count, rects, i, TOP, static_cast<float>(f.Top() - r.Top()) / static_cast<float>(r.Height()));
            r.SetFromEdges(r.Left(), r.Right(), f.Top(), r.Bottom());
        }
        if (f.Bottom() < r.Bottom()) {
            ShiftOthers(count, rects, i, BOTTOM,
                        static_cast<float>(r.Bottom() - f.Bottom()) / static_cast<float>(r.Height()));
            r.SetFromEdges(r.Left(), r.Right(), r.Top(), f.Bottom());
        }
        // Tested right after this rectangle's own cuts; later rectangles in the array may still
        // shift its edges.
        if (r.Left() >= f.Left() && r.Right() <= f.Right() && r.Top() >= f.Top() && r.Bottom() <= f.Bottom())
            ++inside;
    }
    return inside;
}

}  // namespace qv::graphics::imageoperate
