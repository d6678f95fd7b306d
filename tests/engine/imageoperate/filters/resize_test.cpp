// Resize: kernels and supports, contribution tables, the three layouts in
// point, bilinear and kernel modes, averaging and palettised inputs.
#include "engine/imageoperate/filters/resize/resize.h"

#include <gtest/gtest.h>

#include "engine/imageoperate/filters/resize/resize_contributions.h"
#include "engine/imageoperate/filters/resize/resize_kernels.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;

// Tests the resampler from the inside out: first the kernel functions and their supports, then the
// mapping of source indices beyond the border, then the contribution tables, and finally whole
// resizes. Most resizes use a single row of bytes, so the expected output can be worked out from a
// few weights. The fixture asks the filter for the output descriptor before applying it, which is
// the order a caller follows. The box kernel is half open, taking 0.5 in and leaving -0.5 out, so
// a source pixel on the boundary between two outputs is counted once.
TEST(ResizeKernels, ValuesAtTheEdgesOfTheirSupport) {
    EXPECT_EQ(1.0f, BoxFilter(0.5f));
    EXPECT_EQ(0.0f, BoxFilter(-0.5f));
    // The sinc formula is 0 / 0 at the origin, so the exact 1 needs a case of its own.
    EXPECT_EQ(1.0f, Lanczos3Filter(0.0f));
    const ResizeKernel kernels[] = {TriangleFilter, CubicFilter, BellFilter, BSplineFilter, MitchellFilter,
                                    Lanczos3Filter};
    // Listed in the order of the kernels above. Each kernel must be exactly zero at its support
    // and beyond it, and symmetric inside.
    const float supports[] = {1.0f, 1.0f, 1.5f, 2.0f, 2.0f, 3.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(0.0f, kernels[i](supports[i])) << i;
        EXPECT_EQ(0.0f, kernels[i](-supports[i] - 0.25f)) << i;
        EXPECT_EQ(kernels[i](0.3f), kernels[i](-0.3f)) << i;
    }
    // The quadratic kernel is compared with a tolerance at its edge, so it stays out of the exact
    // loop above.
    EXPECT_NEAR(0.0f, QuadraticFilter(1.5f), 1e-6f);
    EXPECT_NEAR(0.9f, QuadraticFilter(0.0f), 1e-6f);
    EXPECT_NEAR(8.0f / 9.0f, MitchellFilter(0.0f), 1e-6f);
    EXPECT_NEAR(2.0f / 3.0f, BSplineFilter(0.0f), 1e-6f);
    EXPECT_EQ(0.5f, GetFilterSupport(2));
    EXPECT_EQ(3.0f, GetFilterSupport(9));
    zqtest::DispatchCapture capture;
    // Modes 1 and 10 have no kernel. Each returns a support of 0 and reports an assertion, which
    // the capture created just before counts.
    EXPECT_EQ(0.0f, GetFilterSupport(1));
    EXPECT_EQ(0.0f, GetFilterSupport(10));
    EXPECT_EQ(zqtest::WhereChecked(2u), capture.asserts.size());
}

// Mode 0 clamps to the first or last pixel. Mode 2 mirrors: with five pixels, -1 maps to 1, while
// on the far side 5 maps to 4 and 6 to 3, so the last pixel is repeated there and the first is
// not.
TEST(ResizeEdges, MapEdgeIndexModes) {
    struct Case {
        int32_t j, n, mode, expected;
    };
    const Case cases[] = {
        {-3, 5, 0, 0}, {5, 5, 0, 4},  {2, 5, 0, 2},  {-1, 5, 2, 1}, {5, 5, 2, 4},
        {6, 5, 2, 3},  {-1, 5, 1, 3}, {-7, 5, 1, 2}, {6, 5, 1, 3},  {-5, 5, 1, 0},  // outside: clamped
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, MapEdgeIndex(c.j, c.n, c.mode)) << c.j << " mode " << c.mode;
}

class ResizeTest : public zqtest::FilterTest {
  protected:
    // The filter derives the output format and size from its settings and the input, so the output
    // is allocated from that descriptor and always fits.
    Image& Resized(const Image& input, int32_t w, int32_t h, int32_t mode, int32_t edge = 0) {
        Resize resize;
        resize.SetWidth(w).SetHeight(h).SetSampleMode(mode).SetEdgeMode(edge);
        Image::Descriptor d;
        EXPECT_EQ(0, resize.GetOutputDescriptor(&d, input));
        Image& out = MakeFrom(d);
        EXPECT_EQ(0, resize.Apply(out, input));
        return out;
    }
    Image& L8Row(const std::vector<uint8_t>& values) {
        Image& image = Make(static_cast<uint32_t>(values.size()), 1, Image::FORMAT_L8);
        std::memcpy(Row<uint8_t>(image, 0), values.data(), values.size());
        return image;
    }
    // Reads only the first row and only the visible width, so any row padding stays out of the
    // comparison.
    static std::vector<uint8_t> Bytes(const Image& image) {
        return std::vector<uint8_t>(Row<uint8_t>(image, 0), Row<uint8_t>(image, 0) + image.GetWidth());
    }
};

// At equal size each output pixel has one source with weight 1. Halving doubles the reach in
// source pixels, and the raw weights 1, 1 and 0 are divided by their sum of 2. Entries of weight 0
// stay in the list, hence the count of 3.
TEST_F(ResizeTest, ContributionTables) {
    ContributionList* same = PreComputeContribX(4, 4, 2, 0, BoxFilter);
    ASSERT_NE(nullptr, same);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(1, same[i].count);
        EXPECT_EQ(i, same[i].entries[0].sourceIndex);
        EXPECT_EQ(1.0f, same[i].entries[0].weight);
    }
    // The second argument is the number of output pixels, which is the length of the list.
    FreeContributions(same, 4);
    ContributionList* half = PreComputeContribX(8, 4, 2, 0, BoxFilter);
    ASSERT_EQ(3, half[1].count);  // centre 3: j = 2, 3, 4 with K(0.5), K(0), K(-0.5)
    EXPECT_EQ(2, half[1].entries[0].sourceIndex);
    EXPECT_EQ(0.5f, half[1].entries[0].weight);
    EXPECT_EQ(0.5f, half[1].entries[1].weight);
    EXPECT_EQ(0.0f, half[1].entries[2].weight);
    FreeContributions(half, 4);
}

TEST_F(ResizeTest, KernelModesOnOneByte) {
    EXPECT_EQ((std::vector<uint8_t>{10, 200, 30, 40}), Bytes(Resized(L8Row({10, 200, 30, 40}), 4, 1, 2)));
    // The box averages neighbouring pairs: (10 + 200) / 2 = 105 and (30 + 40) / 2 = 35.
    EXPECT_EQ((std::vector<uint8_t>{105, 35}), Bytes(Resized(L8Row({10, 200, 30, 40}), 2, 1, 2)));
    // Triangle upscale: centres -0.5, 0, 0.5, 1.
    EXPECT_EQ((std::vector<uint8_t>{100, 100, 150, 200}), Bytes(Resized(L8Row({100, 200}), 4, 1, 3)));
    // A single source pixel minified stays itself.
    EXPECT_EQ((std::vector<uint8_t>{77}), Bytes(Resized(L8Row({77}), 1, 1, 8)));
    // A constant row has to survive every kernel, including those with negative lobes or a peak
    // below 1. This holds only if the weights are normalised and pixels beyond the border repeat
    // the edge.
    for (int32_t mode = 2; mode <= 9; ++mode)
        EXPECT_EQ((std::vector<uint8_t>{90, 90, 90}), Bytes(Resized(L8Row({90, 90, 90, 90, 90, 90}), 3, 1, mode)))
            << mode;
}

TEST_F(ResizeTest, PointAndBilinear) {
    // Point sampling repeats each source pixel when doubling, and when halving takes sources 0 and
    // 2 without any averaging.
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 2, 2}), Bytes(Resized(L8Row({1, 2}), 4, 1, 0)));
    EXPECT_EQ((std::vector<uint8_t>{1, 3}), Bytes(Resized(L8Row({1, 2, 3, 4}), 2, 1, 0)));
    // Bilinear 2 -> 4: u = -0.5, 0, 0.5, 1; truncates.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 50, 100}), Bytes(Resized(L8Row({0, 100}), 4, 1, 1)));
}

TEST_F(ResizeTest, FourByteAndFloatLayouts) {
    Image& argb = MakeArgb(2, 2, {0xFF0000FF, 0x00FF0000, 0xFF0000FF, 0x00FF0000});
    // The bytes are averaged independently. Alpha does not weight the colours, so the transparent
    // red counts as much as the opaque blue.
    Image& small = Resized(argb, 1, 1, 2);
    EXPECT_EQ(0x80800080u, Argb(small, 0, 0));  // (255 + 0) / 2 rounds up to 128 per byte

    Image& floats = MakeFloat(2, 1, {-2.0f, 0.5f, 300.0f, 1.0f, 2.0f, 0.25f, 100.0f, 0.0f});
    Image& out = Resized(floats, 1, 1, 2);
    const float* p = Row<float>(out, 0);
    // The means are -2 and 2, 0.5 and 0.25, then 300 and 100. Neither the inputs nor the results
    // are limited to 0 to 1.
    EXPECT_FLOAT_EQ(0.0f, p[0]);
    EXPECT_FLOAT_EQ(0.375f, p[1]);
    EXPECT_FLOAT_EQ(200.0f, p[2]);
    Image& point = Resized(floats, 4, 1, 0);
    EXPECT_FLOAT_EQ(300.0f, Row<float>(point, 0)[2]);
}

// With averaging on, the output image is also an input, so its old content matters: (200 + 100) /
// 2 = 150.
TEST_F(ResizeTest, AverageFoldsIntoTheOldValue) {
    Image& input = L8Row({100});
    Image& out = L8Row({200});
    Resize resize;
    resize.SetWidth(1).SetHeight(1).SetSampleMode(2).SetAverage(1);
    ASSERT_EQ(0, resize.Apply(out, input));
    EXPECT_EQ(150, Row<uint8_t>(out, 0)[0]);
    // The output now holds 150. Folding again would give 125, so 100 shows a plain overwrite.
    resize.SetAverage(2);  // only 1 averages
    ASSERT_EQ(0, resize.Apply(out, input));
    EXPECT_EQ(100, Row<uint8_t>(out, 0)[0]);
}

// A kernel mode is requested, yet the indices are repeated as in point mode. Blending 1 and 3
// would produce index 2, an unrelated colour.
TEST_F(ResizeTest, PalettisedInputsArePointSampledWithTheirPalette) {
    auto palettised = [](Image::Descriptor& d) {
        d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        d.SetNumPaletteEntries(4);
    };
    Image& input = MakeWith(2, 1, Image::FORMAT_P8, palettised);
    Row<uint8_t>(input, 0)[0] = 1;
    Row<uint8_t>(input, 0)[1] = 3;
    // Gives one palette entry a recognisable value, to check that the palette is carried over to
    // the output along with the indices.
    reinterpret_cast<uint32_t*>(input.GetPalette())[3] = 0xFFABCDEF;
    Image& out = MakeWith(4, 1, Image::FORMAT_P8, palettised);
    Resize resize;
    resize.SetWidth(4).SetHeight(1).SetSampleMode(5);
    ASSERT_EQ(0, resize.Apply(out, input));
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 3, 3}), Bytes(out));
    EXPECT_EQ(0xFFABCDEFu, reinterpret_cast<uint32_t*>(out.GetPalette())[3]);
}

TEST_F(ResizeTest, Refusals) {
    Resize resize;
    Image& input = L8Row({1, 2});
    Image::Descriptor d;
    EXPECT_EQ(-1, resize.GetOutputDescriptor(nullptr, input));
    // Width and height have not been set yet, and the filter does not fall back to the input size.
    EXPECT_EQ(-3040, resize.GetOutputDescriptor(&d, input));
    resize.SetWidth(1).SetHeight(1);
    EXPECT_EQ(-3020, resize.GetOutputDescriptor(&d, Make(1, 1, Image::FORMAT_R5G6B5)));
    // The setter takes the unknown mode without complaint. It is Apply that refuses it.
    resize.SetSampleMode(11);
    Image& out = L8Row({0});
    EXPECT_EQ(-3040, resize.Apply(out, input));
    EXPECT_EQ(input.GetWidth(), 2u);
    Image& wide = MakeArgb(1, 1, {});
    // Back to a valid mode, so that the mismatch of pixel sizes is the only reason left to refuse.
    resize.SetSampleMode(0);
    EXPECT_EQ(-3030, resize.Apply(wide, input));  // 32-bit output for an 8-bit input
}

}  // namespace
