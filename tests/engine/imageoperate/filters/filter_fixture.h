// Test helper for the filters: the image library initialised with its own
// factories, and small images built from pixel values in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/imageoperate/image.h"
#include "engine/imageoperate/manager.h"
#include "tests/support/dispatch_capture.h"

namespace zqtest {

// Gives the filter tests an initialised image library and a store of images that lasts for one
// test. The makers go through `MakeWith`, which builds the descriptor, creates zeroed buffers and
// returns a reference into `images`; teardown destroys those buffers. Pixel access goes through
// `Row`, which finds a row from the level offset and the pitch, so tests needn't know about
// padding.
class FilterTest : public ::testing::Test {
  protected:
    using Image = qv::graphics::imageoperate::Image;

    void SetUp() override { qv::graphics::imageoperate::Manager::Initialize(); }
    void TearDown() override {
        // Buffers are destroyed before `Release`, while the library they were created under is
        // still initialised.
        for (Image& image : images) image.DestroyBuffers();
        images.clear();
        qv::graphics::imageoperate::Manager::Release();
    }

    // An image of zeroed pixels; `configure` may change the descriptor first.
    template <class Configure>
    Image& MakeWith(uint32_t w, uint32_t h, uint32_t format, Configure configure) {
        images.emplace_back();
        Image& image = images.back();
        Image::Descriptor d(w, h, format);
        // Has to run before the descriptor is set and the buffers are created, as their sizes
        // follow from it.
        configure(d);
        image.SetImageDescriptor(d);
        EXPECT_EQ(0, image.CreateBuffers());
        std::memset(image.GetPixelBuffer(), 0, image.GetPixelBufferSize());
        if (image.GetPalette() != nullptr) std::memset(image.GetPalette(), 0, image.GetPaletteSize());
        return image;
    }
    Image& Make(uint32_t w, uint32_t h, uint32_t format) {
        return MakeWith(w, h, format, [](Image::Descriptor&) {});
    }
    // An A8R8G8B8 image from packed 0xAARRGGBB values, row by row.
    Image& MakeArgb(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
        Image& image = Make(w, h, Image::FORMAT_A8R8G8B8);
        // A list shorter than the image is allowed; the remaining pixels keep their zeros, so {}
        // gives a blank image.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w && y * w + x < pixels.size(); ++x) SetArgb(image, x, y, pixels[y * w + x]);
        return image;
    }
    Image& MakeFloat(uint32_t w, uint32_t h, const std::vector<float>& lanes) {
        Image& image = Make(w, h, Image::FORMAT_A32B32G32R32F);
        // Four floats make a pixel. Rows are addressed singly because the pitch may exceed the
        // packed row size.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t i = 0; i < 4 * w && 4 * (y * w) + i < lanes.size(); ++i)
                Row<float>(image, y)[i] = lanes[4 * (y * w) + i];
        return image;
    }

    template <class T>
    static T* Row(const Image& image, uint32_t y, uint32_t level = 0) {
        // The pointer is writable even for a const image, which lets `Argb` and `SetArgb` share
        // this code.
        uint8_t* base = image.GetPixelBuffer() + image.GetDescriptor().GetLevelOffset(level);
        return reinterpret_cast<T*>(base + static_cast<size_t>(y) * image.GetPitch(level));
    }
    // Reads a raw 32-bit word whatever the format, so it also serves for 32-bit palette indices.
    static uint32_t Argb(const Image& image, uint32_t x, uint32_t y, uint32_t level = 0) {
        return Row<uint32_t>(image, y, level)[x];
    }
    static void SetArgb(Image& image, uint32_t x, uint32_t y, uint32_t v, uint32_t level = 0) {
        Row<uint32_t>(image, y, level)[x] = v;
    }
    static std::vector<uint32_t> AllArgb(const Image& image, uint32_t level = 0) {
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < image.GetHeight(level); ++y)
            for (uint32_t x = 0; x < image.GetWidth(level); ++x) out.push_back(Argb(image, x, y, level));
        return out;
    }
    // An output image of the descriptor a filter computes.
    Image& MakeFrom(const Image::Descriptor& d) {
        // Replaces the whole descriptor, so settings beyond size and format, such as the level
        // count, are kept.
        return MakeWith(d.GetWidth(), d.GetHeight(), d.GetFormat(), [&d](Image::Descriptor& out) { out = d; });
    }

    // A deque, because adding at its end leaves references to earlier elements valid; a vector
    // could move the images that a test still refers to.
    std::deque<Image> images;
    DispatchCapture capture;
};

}  // namespace zqtest
