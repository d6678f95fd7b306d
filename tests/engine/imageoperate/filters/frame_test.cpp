// The shared frame of the filters: rectangles, the clamp, the linear
// iterator, ARGB8 packing and the About descriptors' format lists.
#include <gtest/gtest.h>

#include "engine/imageoperate/filters/clear/clear.h"
#include "engine/imageoperate/movers/colour_space.h"
#include "engine/imageoperate/filters/common/linear_iterator.h"
#include "engine/imageoperate/filters/copyrectangle/copyrectangle.h"
#include "engine/imageoperate/filters/flip/flip.h"
#include "engine/imageoperate/filters/rectangle/rectangle.h"
#include "engine/imageoperate/image_format_info.h"
#include "engine/imageoperate/movers/colour_types.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;

// Covers the small pieces that the filters share. Rectangles have inclusive minimum and exclusive
// maximum edges, and the clipping cases follow from that. The format lists are checked in both
// directions, from the listed formats to `IsSupported` and from the full format table back to the
// count. The iterator tests need real images and so use the filter fixture, while the others run
// without the image library being initialised.
TEST(FilterRectangle, BuiltFromPositionAndSize) {
    const Rectangle r(2, 3, 4, 5);
    EXPECT_EQ(2, r.mMinX);
    EXPECT_EQ(6, r.mMaxX);
    EXPECT_EQ(3, r.mMinY);
    EXPECT_EQ(8, r.mMaxY);
    EXPECT_EQ(4, r.Width());
    EXPECT_EQ(5, r.Height());
    Rectangle e;
    // Takes the two x edges and then the two y edges; here the larger one of each pair comes first
    // and the result still equals `r`.
    e.SetFromEdges(6, 2, 8, 3);
    EXPECT_EQ(r, e);
}

TEST(FilterRectangle, ClipsCornersIntoTheReference) {
    Rectangle inside;
    inside.SetFromEdges(10, 20, 10, 20);
    Rectangle ref;
    ref.SetFromEdges(0, 15, 0, 15);
    // Clips the two corners separately: the minimum (10, 10) is inside already, and the maximum
    // (20, 20) moves to (15, 15).
    inside.ClipToRectangle(ref);
    Rectangle expected;
    expected.SetFromEdges(10, 15, 10, 15);
    EXPECT_EQ(expected, inside);

    Rectangle outside;
    outside.SetFromEdges(10, 20, 10, 20);
    Rectangle far;
    far.SetFromEdges(30, 40, 30, 40);
    // Both corners end up on the nearest corner of the reference, so a rectangle without overlap
    // becomes an empty one at (30, 30), not an inverted one.
    outside.ClipToRectangle(far);
    expected.SetFromEdges(30, 30, 30, 30);
    EXPECT_EQ(expected, outside);

    int32_t x = 15, y = 15;
    ref.ClipPoint(x, y);  // the maximum edges are reachable
    EXPECT_EQ(15, x);
    EXPECT_EQ(15, y);
}

TEST(FilterRectangle, UnionAndClippedSets) {
    Rectangle a(0, 0, 2, 2);
    a.Union(Rectangle(5, -1, 1, 1));
    // The union runs from (0, -1) to (6, 2): its right and top edges come from the second
    // rectangle, its left and bottom ones from the first.
    EXPECT_EQ(Rectangle(0, -1, 6, 3), a);

    // A source and a destination rectangle: cutting the left quarter of the
    // first moves the second's left edge by a quarter of its width.
    Rectangle rects[2] = {Rectangle(-2, 0, 8, 4), Rectangle(0, 0, 16, 8)};
    const Rectangle refs[2] = {Rectangle(0, 0, 100, 100), Rectangle(0, 0, 100, 100)};
    EXPECT_EQ(2, ClipRectangleSet(2, rects, refs));
    // Two of eight columns are cut off, so the partner loses 16 / 4 = 4 columns on the left.
    EXPECT_EQ(Rectangle(0, 0, 6, 4), rects[0]);
    EXPECT_EQ(Rectangle(4, 0, 12, 8), rects[1]);
}

TEST(FilterClamp, KeepsValuesInRange) {
    EXPECT_EQ(255.0f, Clamp(300.0f, 0.0f, 255.0f));
    EXPECT_EQ(0.0f, Clamp(-5.0f, 0.0f, 255.0f));
    EXPECT_EQ(7.5f, Clamp(7.5f, 0.0f, 255.0f));
}

TEST(FilterColor, Argb8PacksAlphaHighest) {
    const ARGB8 c(128, 1, 2, 3);
    EXPECT_EQ(0x80010203u, c.ToUInt32());
    EXPECT_EQ(c, ARGB8(0x80010203u));
}

TEST(FilterAbout, EnumeratedFormatsAreTheSupportedOnes) {
    for (const IFilterAbout* about : {&Clear::GetAbout(), &CopyRectangle::GetAbout()}) {
        for (int i = 0; i < about->GetNumImageTypes(); ++i) EXPECT_TRUE(about->IsSupported(about->GetImageType(i)));
    }
    EXPECT_EQ(1, Clear::GetAbout().GetNumImageTypes());
    const IFilterAbout& copy = CopyRectangle::GetAbout();
    EXPECT_EQ(87, copy.GetNumImageTypes());
    // Counts over all known formats. Together with the loop above, the equal totals show that no
    // format is accepted without being listed.
    int accepted = 0;
    for (uint32_t i = 0; i < ImageFormatInfo::GetNumFormats(); ++i)
        accepted += copy.IsSupported(ImageFormatInfo::GetFormatByIndex(i)) ? 1 : 0;
    EXPECT_EQ(87, accepted);
    for (uint32_t refused : {Image::FORMAT_CTX1, Image::FORMAT_DXT3A, Image::FORMAT_DXT3A_1111, Image::FORMAT_DXT5A,
                             Image::FORMAT_YUY2, Image::FORMAT_YV12})
        EXPECT_FALSE(copy.IsSupported(refused));

    const IFilterAbout& flip = Flip::GetAbout();
    // An empty list doesn't mean that nothing is supported: Flip decides by refusing certain
    // formats, so it accepts even a code that no format has. Asking for an entry gives 0.
    EXPECT_EQ(0, flip.GetNumImageTypes());
    EXPECT_EQ(0u, flip.GetImageType(5));
    const uint32_t unlisted = 0x12345678;
    EXPECT_TRUE(flip.IsSupported(Image::FORMAT_A8R8G8B8));
    EXPECT_TRUE(flip.IsSupported(Image::FORMAT_DXT1));
    EXPECT_TRUE(flip.IsSupported(unlisted));
    EXPECT_FALSE(flip.IsSupported(Image::FORMAT_YUY2));
    EXPECT_FALSE(flip.IsSupported(Image::FORMAT_DXT1_SWAPPED));
}

TEST(FilterAbout, IndexOutOfRangeIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // Clear lists one format, so index 1 is the first one out of range; it gives 0 and one
    // assertion.
    EXPECT_EQ(0u, Clear::GetAbout().GetImageType(1));
    EXPECT_EQ(1u, capture.asserts.size());
}

class LinearIteratorTest : public zqtest::FilterTest {};

TEST_F(LinearIteratorTest, WalksRowsThenEnds) {
    Image& image = MakeArgb(2, 3, {1, 2, 3, 4, 5, 6});
    std::vector<uint32_t> firsts;
    {
        // The inner scope matters: the iterator holds the read lock until it is destroyed, and the
        // write lock below has to find the image free.
        TexelBlock::LinearIterator it(&image, Image::LOCK_READ, TexelBlock::WALK_ROWS);
        // An iterator over a null image serves as the end mark that the walk compares equal to
        // after the last row.
        const TexelBlock::LinearIterator end(static_cast<Image*>(nullptr), 0, 0);
        for (; it != end; ++it) firsts.push_back(*reinterpret_cast<const uint32_t*>(it.GetPixelData()));
    }
    // One step moves a whole row, so the first pixels of the three rows are seen and the second
    // ones skipped.
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 5}), firsts);
    Image::LockInfo lock;  // unlocked again
    EXPECT_EQ(0, image.Lock(Image::LOCK_WRITE, lock, 0));
    image.Unlock(lock);
}

}  // namespace
