// Blur: convolution with edge repeat, clamping of bytes, raw float sums,
// the kernel makers and the refusals.
#include "engine/imageoperate/filters/blur/blur.h"

#include <gtest/gtest.h>

#include "tests/engine/imageoperate/filters/filter_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;

class BlurTest : public zqtest::FilterTest {
  protected:
    // Apply accepts only an output of matching size, so the tests take it from the blur's own
    // descriptor. EXPECT is used because the function returns a value.
    Image& Output(const Blur& blur, const Image& input) {
        Image::Descriptor d;
        EXPECT_EQ(0, blur.GetOutputDescriptor(&d, input));
        return MakeFrom(d);
    }
};

TEST_F(BlurTest, IdentityKernelCopies) {
    const float one = 1.0f;
    Blur blur;
    blur.SetKernel(&one, 1, 1);
    Image& input = MakeArgb(2, 2, {0x01020304, 0xFFFEFDFC, 0x80808080, 0});
    Image& output = Output(blur, input);
    ASSERT_EQ(0, blur.Apply(output, input));
    EXPECT_EQ(AllArgb(input), AllArgb(output));

    // Values outside 0..1 must survive bit for bit, hence memcmp over the four floats: float
    // output is not clamped.
    Image& floats = MakeFloat(1, 1, {-3.5f, 0.25f, 7.0f, 1.0f});
    Image& floatOut = Output(blur, floats);
    ASSERT_EQ(0, blur.Apply(floatOut, floats));
    EXPECT_EQ(0, std::memcmp(Row<float>(floats, 0), Row<float>(floatOut, 0), 16));
}

TEST_F(BlurTest, EdgesRepeatAndResultsClamp) {
    // On a 1 x 1 image all three taps read the same pixel, and the weights add up to 1, so the
    // pixel must come back unchanged. Treating taps outside the image as zero would halve it.
    const float tent[3] = {0.25f, 0.5f, 0.25f};
    Blur blur;
    blur.SetKernel(tent, 3, 1);
    Image& single = MakeArgb(1, 1, {0x7F3F1F0F});
    Image& out = Output(blur, single);
    ASSERT_EQ(0, blur.Apply(out, single));
    EXPECT_EQ(0x7F3F1F0Fu, Argb(out, 0, 0));

    float sharpen[9];
    Blur::MakeSharpenKernel3x3(sharpen);
    blur.SetKernel(sharpen, 3, 3);
    // The image has one row, so edge repeat feeds it to all three kernel rows and the columns act
    // as -1, 3, -1. With 0xC8 = 200, the middle gives 3 x 200 = 600 and the left pixel gives -200.
    // Alpha is 255 x (3 - 1 - 1) = 255.
    Image& edge = MakeArgb(3, 1, {0xFF000000, 0xFFC8C8C8, 0xFF000000});
    Image& sharp = Output(blur, edge);
    ASSERT_EQ(0, blur.Apply(sharp, edge));
    EXPECT_EQ(0xFF000000u, Argb(sharp, 0, 0));  // -200 clamps to 0; alpha 255 stays
    EXPECT_EQ(0xFFFFFFFFu, Argb(sharp, 1, 0));  // 600 clamps to 255

    // The same edge in float keeps the raw sums -1 and 3 that the byte path clamps. Index 4 is the
    // first lane of the middle pixel.
    Image& floats = MakeFloat(3, 1, {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1});
    Image& floatOut = Output(blur, floats);
    ASSERT_EQ(0, blur.Apply(floatOut, floats));
    EXPECT_FLOAT_EQ(-1.0f, Row<float>(floatOut, 0)[0]);
    EXPECT_FLOAT_EQ(3.0f, Row<float>(floatOut, 0)[4]);
}

TEST_F(BlurTest, EvenKernelsReachFurtherRightAndDown) {
    // A kernel of width 2 is centred on index 0, so the weight at index 1 reads the right
    // neighbour. Input 1, 2, 3 gives 2, 3 and then 3 again from the repeated edge. Centring on
    // index 1 would return the input unchanged.
    const float right[2] = {0.0f, 1.0f};
    Blur blur;
    blur.SetKernel(right, 2, 1);
    Image& input = MakeArgb(3, 1, {1, 2, 3});
    Image& out = Output(blur, input);
    ASSERT_EQ(0, blur.Apply(out, input));
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 3}), AllArgb(out));
}

TEST_F(BlurTest, KernelMakers) {
    // The value 9 marks entries that a maker has not written. It is used again below to show that
    // size 0 writes nothing.
    float binomial[5] = {9, 9, 9, 9, 9};
    Blur::MakeSeparatedGaussianKernel1D(binomial, 5);
    // Exact comparison is possible because sixteenths have exact float representations.
    EXPECT_EQ((std::vector<float>{1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f}),
              std::vector<float>(binomial, binomial + 5));
    Blur::MakeSeparatedGaussianKernel1D(binomial, 1);
    EXPECT_EQ(1.0f, binomial[0]);
    binomial[0] = 9;
    Blur::MakeSeparatedGaussianKernel1D(binomial, 0);
    EXPECT_EQ(9.0f, binomial[0]);

    // Room for the larger kernel below, 8 x 8 entries. The maker gets no buffer size, so the
    // caller must provide enough.
    float g[64];
    Blur::MakeGaussianKernel2D(g, 1.0f);  // 5 x 5 around index 2
    float sum = 0;
    for (int i = 0; i < 25; ++i) sum += g[i];
    EXPECT_NEAR(1.0f, sum, 1e-5f);
    // Index 12 is the centre of the 5 x 5 kernel, 11 and 13 are its horizontal neighbours, and 0
    // and 24 are opposite corners.
    EXPECT_GT(g[12], g[11]);
    EXPECT_FLOAT_EQ(g[11], g[13]);
    EXPECT_FLOAT_EQ(g[0], g[24]);
    Blur::MakeGaussianKernel2D(g, 2.0f);  // 8 x 8 around index 3: one entry longer to the right
    // Row 3, column 3 is the peak. Three entries lie to its left and four to its right, and the
    // last of those must still be filled.
    EXPECT_GT(g[3 * 8 + 3], g[3 * 8 + 2]);
    EXPECT_FLOAT_EQ(g[3 * 8 + 2], g[3 * 8 + 4]);
    EXPECT_GT(g[3 * 8 + 7], 0.0f);

    float super[9];
    // The maker returns the buffer it was given, so a call can be passed on directly as an
    // argument.
    EXPECT_EQ(super, Blur::MakeSuperSharpenKernel3x3(super));
    EXPECT_EQ(13.0f, super[4]);
    EXPECT_EQ(-2.0f, super[1]);
}

TEST_F(BlurTest, Refusals) {
    Blur blur;
    Image& input = MakeArgb(2, 2, {});
    Image& wrongSize = Make(3, 2, Image::FORMAT_A8R8G8B8);
    Image& output = Make(2, 2, Image::FORMAT_A8R8G8B8);
    Image none;
    // No kernel is set during these first four calls, yet each returns its own image error, so the
    // images are checked before the kernel.
    EXPECT_EQ(-3000, blur.Apply(output, none));
    EXPECT_EQ(-3010, blur.Apply(none, input));
    EXPECT_EQ(-3020, blur.Apply(output, Make(2, 2, Image::FORMAT_L8)));
    EXPECT_EQ(-3030, blur.Apply(wrongSize, input));
    EXPECT_EQ(-3040, blur.Apply(output, input));  // no kernel, checked before its size
    const float one = 1;
    // A kernel pointer given without its dimensions is still refused.
    blur.SetKernel(&one);
    EXPECT_EQ(-3040, blur.Apply(output, input));
    EXPECT_EQ(-1, blur.GetOutputDescriptor(nullptr, input));
}

}  // namespace
