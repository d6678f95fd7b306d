// MapRectangle and Rotate: pixels through 3 x 3 transforms, sampling at and
// between texels, blending, output sizes and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/imageoperate/filters/maprectangle/maprectangle.h"
#include "engine/imageoperate/filters/rotate/rotate.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;
using qv::math::Matrix33;
using qv::math::Vector3;

// The offset sits in the third vector, so a point taken as (x, y, 1) picks it up once. With
// Translation(2, 1), source texel (0, 0) lands on destination pixel (2, 1).
Matrix33 Translation(float x, float y) { return Matrix33(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(x, y, 1)); }

class Transforms : public zqtest::FilterTest {
  protected:
    // Every pixel carries its own position: row in green, column in blue, alpha full. In a 4-wide
    // image index 6 is row 1, column 2, so 0xFF000102. Values stay distinct while neither side
    // exceeds 256, which RotateQuarterTurn relies on. With w of 0 the loop body does not run, so
    // nothing divides by zero.
    Image& Numbered(uint32_t w, uint32_t h) {
        std::vector<uint32_t> pixels;
        for (uint32_t i = 0; i < w * h; ++i) pixels.push_back(0xFF000000u | (i / w) << 8 | (i % w));
        return MakeArgb(w, h, pixels);
    }
};

TEST_F(Transforms, IdentityNearestCopiesTheRectangleOnly) {
    Image& source = Numbered(4, 4);
    // The fill has alpha 0x12 while Numbered pixels have 0xFF, so an untouched pixel cannot be
    // mistaken for a copied one.
    Image& destination = MakeArgb(6, 6, std::vector<uint32_t>(36, 0x12345678));
    MapRectangle map;
    map.SetSourceImage(source);
    // Both corners belong to the rectangle: 1 to 2 on each axis is four pixels. Source pixel (3,
    // 3) exists but lies outside it, so destination (3, 3) must keep its fill.
    map.SetSourceRectangle(1, 1, 2, 2);
    map.SetSampleMode(MapRectangle::SAMPLE_NEAREST);
    ASSERT_EQ(0, map.Apply(destination));
    // No transform is set, so the default has to act as the identity: the rectangle keeps its
    // place and is not moved to the destination's origin.
    EXPECT_EQ(0xFF000101u, Argb(destination, 1, 1));
    EXPECT_EQ(0xFF000202u, Argb(destination, 2, 2));
    EXPECT_EQ(0x12345678u, Argb(destination, 0, 0));  // the ring around stays
    EXPECT_EQ(0x12345678u, Argb(destination, 3, 3));
}

TEST_F(Transforms, TranslationAndModulation) {
    Image& source = MakeArgb(1, 1, {0xFF804020});
    Image& destination = MakeArgb(4, 4, {});
    MapRectangle map;
    map.SetSourceImage(source);
    map.SetTransform(Translation(2, 1));
    // The colour multiplies each channel as a fraction of 255. Source 0xFF804020 gives red 0x80 x
    // 0 = 0, green 0x40 x 1 = 0x40 and blue 32 x 128 / 255 = 16, or 0x10.
    map.SetColor(ARGB8(255, 0, 255, 128));
    ASSERT_EQ(0, map.Apply(destination));
    // Bilinear at a whole coordinate reads exactly one texel.
    EXPECT_EQ(0xFF004010u, Argb(destination, 2, 1));
    // Moved back by (2, 1), this pixel falls on source (-1, 0), outside the image, so it keeps its
    // starting 0.
    EXPECT_EQ(0u, Argb(destination, 1, 1));
}

TEST_F(Transforms, BilinearAtTheLastColumnUsesItAlone) {
    Image& source = MakeArgb(2, 1, {0xFF000000, 0xFF0000C8});
    Image& destination = MakeArgb(4, 1, {});
    MapRectangle map;
    map.SetSourceImage(source);
    map.SetSourceRectangle(0, 0, 1, 0);
    // Scale by 2: destination 3 maps to source 1.5, between the last column and beyond.
    map.SetTransform(Matrix33(Vector3(2, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)));
    ASSERT_EQ(0, map.Apply(destination));
    // Destination 1 maps back to source 0.5, so blue is the mean of 0 and 200, which is 0x64.
    // Destination 2 maps to exactly 1.0 and takes the second texel, 0xC8, unmixed.
    EXPECT_EQ(0xFF000064u, Argb(destination, 1, 0));  // half-way: 100
    EXPECT_EQ(0xFF0000C8u, Argb(destination, 2, 0));
}

TEST_F(Transforms, BlendOverArithmetic) {
    ARGB8 d(0, 10, 20, 30);
    // The first argument is both the backdrop and the result. With both alphas 0 the combined
    // alpha is 0 too, and a blend that divides by it would have no colour to give, so the
    // backdrop's colour has to survive.
    BlendPixelOver(d, ARGB8(0, 50, 60, 70));
    EXPECT_EQ(ARGB8(0, 10, 20, 30), d);  // both transparent: colour kept
    BlendPixelOver(d, ARGB8(255, 50, 60, 70));
    EXPECT_EQ(ARGB8(255, 50, 60, 70), d);
    ARGB8 half(255, 200, 100, 0);
    // Alpha 128 is a weight of about 0.502: red becomes 200 x 0.498 = 99.6 and blue 200 x 0.502 =
    // 100.4. The tolerance of 1 admits rounding either way.
    BlendPixelOver(half, ARGB8(128, 0, 0, 200));
    EXPECT_EQ(255, half.GetA());
    EXPECT_NEAR(99, half.GetR(), 1);
    EXPECT_NEAR(100, half.GetB(), 1);
    EXPECT_EQ(ARGB8(255, 10, 0, 128), ModulatePixel(ARGB8(255, 10, 77, 255), ARGB8(255, 255, 0, 128)));
}

TEST_F(Transforms, MapRectangleNoOverlapAndRefusals) {
    Image& source = Numbered(2, 2);
    Image& destination = MakeArgb(2, 2, {});
    MapRectangle map;
    map.SetSourceImage(source);
    // The 2 x 2 source ends at 1, so the rectangle takes in no pixel at all. Having nothing to
    // draw counts as success, not as a refusal.
    map.SetSourceRectangle(5, 5, 8, 8);
    EXPECT_EQ(0, map.Apply(destination));
    map.SetSourceRectangle(0, 0, 1, 1);
    map.SetTransform(Translation(100, 100));
    EXPECT_EQ(0, map.Apply(destination));
    // The first two vectors are zero, so the matrix has no inverse and no destination pixel can be
    // traced back to the source. The loop below checks all three draws at once, as they share one
    // destination.
    map.SetTransform(Matrix33(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 1)));  // singular
    EXPECT_EQ(0, map.Apply(destination));
    for (uint32_t v : AllArgb(destination)) EXPECT_EQ(0u, v);

    // The transform is still the singular one that just returned 0, so the modes have to be
    // checked before the early exit for nothing to draw. Each bad mode is put back to 0 before the
    // next check, leaving every code a single cause.
    map.SetBlendMode(2);
    EXPECT_EQ(-3040, map.Apply(destination));
    map.SetBlendMode(0);
    map.SetSampleMode(2);
    EXPECT_EQ(-3040, map.Apply(destination));
    map.SetSampleMode(0);
    EXPECT_EQ(-3000, map.Apply(Make(2, 2, Image::FORMAT_A8B8G8R8)));
    // A map without a source image gets the same code as an unknown mode.
    MapRectangle empty;
    EXPECT_EQ(-3040, empty.Apply(destination));
}

TEST_F(Transforms, MapRectangleConvertsOtherSourceFormats) {
    Image& source = Make(2, 1, Image::FORMAT_A32R32G32B32F);
    float* p = Row<float>(source, 0);
    p[4] = 1.0f;  // pixel 1: blue lane of A32R32G32B32F
    // A pixel is four floats, so pixel 1 runs from p[4] to p[7] and its alpha comes last. Full
    // blue and full alpha must turn into 0xFF0000FF.
    p[7] = 1.0f;
    Image& destination = MakeArgb(2, 1, {});
    MapRectangle map;
    map.SetSourceImage(source);
    map.SetSourceRectangle(0, 0, 1, 0);
    map.SetSampleMode(MapRectangle::SAMPLE_NEAREST);
    ASSERT_EQ(0, map.Apply(destination));
    EXPECT_EQ(0xFF0000FFu, Argb(destination, 1, 0));
}

TEST_F(Transforms, RotateByZeroCopies) {
    Image& input = Numbered(3, 2);
    Rotate rotate;
    rotate.SetSampleMode(Rotate::SAMPLE_NEAREST);
    Image::Descriptor d;
    // The output size is asked for first because Apply draws into an image the caller has already
    // made. No angle is set, so the default has to be 0.
    ASSERT_EQ(0, rotate.GetOutputDescriptor(&d, input));
    EXPECT_EQ(3u, d.GetWidth());
    EXPECT_EQ(2u, d.GetHeight());
    Image& out = MakeFrom(d);
    ASSERT_EQ(0, rotate.Apply(out, input));
    EXPECT_EQ(AllArgb(input), AllArgb(out));
}

TEST_F(Transforms, RotateQuarterTurn) {
    Image& input = Numbered(4, 2);
    Rotate rotate;
    rotate.SetAngle(static_cast<float>(M_PI / 2));
    rotate.SetSampleMode(Rotate::SAMPLE_NEAREST);
    Image::Descriptor d;
    ASSERT_EQ(0, rotate.GetOutputDescriptor(&d, input));
    EXPECT_EQ(2u, d.GetWidth());
    EXPECT_EQ(4u, d.GetHeight());
    Image& out = MakeFrom(d);
    ASSERT_EQ(0, rotate.Apply(out, input));
    // Sorting both lists drops the positions and compares only the values. As the Numbered values
    // are distinct, equal lists mean that each input pixel shows up exactly once; the direction of
    // the turn is not pinned down.
    std::vector<uint32_t> seen = AllArgb(out);
    std::sort(seen.begin(), seen.end());
    std::vector<uint32_t> all = AllArgb(input);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, seen);  // every output pixel maps inside the input
    EXPECT_NEAR(M_PI / 2, rotate.GetAngle(), 1e-5);
    // A negative angle is expected back as its positive value, 0.5, and not as a full turn less
    // 0.5, about 5.78.
    rotate.SetAngle(-0.5f);
    EXPECT_NEAR(0.5, rotate.GetAngle(), 1e-5);
}

TEST_F(Transforms, RotateDiagonalCornersTakeTheBackground) {
    Image& input = MakeArgb(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    Rotate rotate;
    rotate.SetAngle(static_cast<float>(M_PI / 4));
    rotate.SetBackgroundColor(ARGB8(0, 0, 0, 255));
    Image::Descriptor d;
    ASSERT_EQ(0, rotate.GetOutputDescriptor(&d, input));
    EXPECT_EQ(5u, d.GetWidth());  // 3 x sqrt(2) = 4.24 -> 4, plus 1
    Image& out = MakeFrom(d);
    ASSERT_EQ(0, rotate.Apply(out, input));
    // The corner lies about 2.83 from the output's centre, while the input reaches only 1.5 from
    // its own centre along the axis the corner turns onto. The exact value, alpha 0 included,
    // shows that the background is stored as given and not blended.
    EXPECT_EQ(0x000000FFu, Argb(out, 0, 0));
    EXPECT_EQ(0xFFFFFFFFu, Argb(out, 2, 2));

    // The 2.0 lane has to come through a zero turn unclamped, which a detour through 8-bit
    // channels would not allow.
    Image& floats = MakeFloat(1, 1, {0.5f, 0.25f, 2.0f, 1.0f});
    rotate.SetAngle(0);
    rotate.SetBackgroundColor(ARGB8(255, 255, 0, 0));
    Image::Descriptor fd;
    ASSERT_EQ(0, rotate.GetOutputDescriptor(&fd, floats));
    Image& fout = MakeFrom(fd);
    ASSERT_EQ(0, rotate.Apply(fout, floats));
    EXPECT_FLOAT_EQ(2.0f, Row<float>(fout, 0)[2]);
}

TEST_F(Transforms, RotateRefusalsAndUnknownModes) {
    // The assert count near the end holds only where assertions are compiled in.
    ZQ_NEEDS_ASSERTIONS();
    Rotate rotate;
    Image& input = Numbered(2, 2);
    Image none;
    // Each kind of refusal has its own code: -3000 for an input without an image, -3010 for such
    // an output, -3020 for an input format that cannot be turned, and -3030 for an output that
    // does not suit the input, be it by format or by cube faces.
    EXPECT_EQ(-3000, rotate.Apply(input, none));
    EXPECT_EQ(-3010, rotate.Apply(none, input));
    EXPECT_EQ(-3020, rotate.Apply(input, Make(2, 2, Image::FORMAT_L8)));
    EXPECT_EQ(-3030, rotate.Apply(Make(2, 2, Image::FORMAT_L8), input));
    EXPECT_EQ(-3030, rotate.Apply(MakeWith(2, 2, Image::FORMAT_A8R8G8B8,
                                           [](Image::Descriptor& d) { d.SetNumCubeFaces(6); }),
                                  input));
    EXPECT_EQ(-3030, rotate.Apply(Make(2, 2, Image::FORMAT_A32B32G32R32F), input));
    EXPECT_EQ(-1, rotate.GetOutputDescriptor(nullptr, input));
    Image& out = MakeArgb(2, 2, std::vector<uint32_t>(4, 7));
    rotate.SetSampleMode(7);
    // Clears what the refusals above may have captured, so that the count belongs to the next
    // Apply alone.
    capture.Clear();
    ASSERT_EQ(0, rotate.Apply(out, input));
    // An unknown sample mode does not fail the call. It asserts once for each of the 2 x 2 output
    // pixels and leaves them at their old value, 7.
    EXPECT_EQ(4u, capture.asserts.size());
    for (uint32_t v : AllArgb(out)) EXPECT_EQ(7u, v);
}

}  // namespace
