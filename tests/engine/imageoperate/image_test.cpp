// Images: buffer layout, owned and single-block buffers, locks, views and
// descriptor checks.
#include "engine/imageoperate/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/imageoperate/test_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::imageoperate::DescriptorDifference;
using qv::graphics::imageoperate::Image;

Image::Descriptor Desc(uint32_t w, uint32_t h, uint32_t format, uint32_t levels = 1) {
    Image::Descriptor d(w, h, format);
    d.SetNumMipmapLevels(levels);
    return d;
}

TEST(Image, DefaultIsInvalid) {
    Image::Descriptor d;
    EXPECT_FALSE(d.IsDescriptorValid());
    Image image;
    EXPECT_FALSE(image.IsValid());
}

TEST(Image, MipmapChainLayout) {
    const Image::Descriptor d = Desc(256, 256, Image::FORMAT_A8R8G8B8, 9);
    const uint32_t sizes[] = {262144, 65536, 16384, 4096, 1024, 256, 64, 16, 4};
    for (uint32_t l = 0; l < 9; ++l) EXPECT_EQ(Image::GetMipmapLevelSize(d, l), sizes[l]) << l;
    EXPECT_EQ(Image::GetPixelBufferSize(d), 349824u);
    EXPECT_EQ(d.GetLevelOffset(8), 349696u);

    Image::Descriptor dxt = Desc(12, 12, Image::FORMAT_DXT1, 3);
    dxt.SetAlignment(1);
    EXPECT_EQ(Image::GetMipmapLevelSize(dxt, 0), 72u);
    EXPECT_EQ(Image::GetMipmapLevelSize(dxt, 1), 32u);
    EXPECT_EQ(Image::GetMipmapLevelSize(dxt, 2), 8u);
    EXPECT_EQ(dxt.GetLevelOffset(2), 104u);

    Image::Descriptor volume = Desc(8, 8, Image::FORMAT_L8, 3);
    volume.SetNumVolumeSlices(4);
    EXPECT_EQ(volume.GetType(), Image::VOLUME);
    EXPECT_EQ(volume.GetLevelOffset(1), 256u);
    EXPECT_EQ(volume.GetLevelOffset(2), 384u);

    Image::Descriptor pitched = Desc(10, 1, Image::FORMAT_A8R8G8B8, 2);
    pitched.SetPitch(64);
    EXPECT_EQ(pitched.GetPitch(0), 64u);
    EXPECT_EQ(pitched.GetPitch(1), 20u);

    Image::Descriptor palette = Desc(4, 4, Image::FORMAT_P8);
    palette.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    palette.SetNumPaletteEntries(256);
    EXPECT_EQ(Image::GetPaletteSize(palette), 1024u);
    palette.SetNumPalettes(4);
    EXPECT_EQ(Image::GetPaletteSize(palette), 4096u);
}

TEST(Image, CubeMapLockAddressesTheFace) {
    std::vector<uint8_t> memory(384);
    Image image;
    Image::Descriptor d = Desc(4, 4, Image::FORMAT_A8R8G8B8);
    d.SetNumCubeFaces(6);
    image.SetImageDescriptor(d);
    image.SetPixelBuffer(memory.data());
    EXPECT_EQ(image.GetPixelBufferSize(), 384u);
    Image::LockInfo lock;
    ASSERT_EQ(image.Lock(Image::LOCK_READ, lock, 0, 2), 0);
    EXPECT_EQ(lock.pixelData, memory.data() + 128);
    EXPECT_EQ(lock.slicePitch, 64);
    EXPECT_EQ(lock.numSlices, 6u);
    EXPECT_EQ(lock.pitch, 16u);
}

TEST(Image, WriteLocksExcludeEachOther) {
    std::vector<uint8_t> memory(64);
    Image image;
    image.SetImageDescriptor(Desc(4, 4, Image::FORMAT_A8R8G8B8));
    Image::LockInfo first, second, read;
    EXPECT_EQ(image.Lock(Image::LOCK_READ, read, 0), -1);  // no pixel buffer
    image.SetPixelBuffer(memory.data());
    ASSERT_EQ(image.Lock(Image::LOCK_WRITE, first, 0), 0);
    EXPECT_EQ(image.Lock(Image::LOCK_WRITE, second, 0), -1);
    EXPECT_TRUE(image.IsLockedForWrite());
    EXPECT_EQ(image.Lock(Image::LOCK_READ, read, 0), 0);
    EXPECT_EQ(image.Lock(Image::LOCK_READ, read, 0), 0);
    image.Unlock(first);
    EXPECT_EQ(image.Lock(Image::LOCK_WRITE | Image::LOCK_READ, second, 0), 0);

    zqtest::DispatchCapture capture;
    const Image& constant = image;
    image.Unlock(second);
    EXPECT_EQ(constant.Lock(Image::LOCK_WRITE, second, 0), -1);
    EXPECT_EQ(capture.ReportedMessage("Cannot lock a constant image for write"), zqtest::kDebugChecksCompiled);
    // An out-of-range level is reported and refused rather than read past the buffer.
    EXPECT_EQ(image.Lock(Image::LOCK_READ, read, 3), -1);
    EXPECT_EQ(capture.ReportedMessage("Image::Lock mipmap level out of range"), zqtest::kDebugChecksCompiled);
}

TEST(Image, OwnedBuffersAndSingleBlocks) {
    zqtest::ManagerScope scope;
    zqtest::DispatchCapture capture;
    const int base = scope.allocator.live;  // the manager instance
    Image image;
    Image::Descriptor d = Desc(4, 2, Image::FORMAT_P8);
    d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    d.SetNumPaletteEntries(16);
    image.SetImageDescriptor(d);
    ASSERT_EQ(image.CreateBuffers(), 0);
    EXPECT_EQ(scope.allocator.live, base + 2);
    EXPECT_TRUE(image.IsPixelBufferOwned());
    EXPECT_TRUE(image.IsPaletteOwned());
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.CreateBuffers(), -1);
    EXPECT_EQ(capture.ReportedMessage("Cannot create buffers when pixel buffer or palette is non-NULL."), zqtest::kDebugChecksCompiled);
    Image copy = image;  // copies own nothing
    EXPECT_FALSE(copy.IsPixelBufferOwned());
    EXPECT_TRUE(copy == image);
    copy.DestroyBuffers();
    EXPECT_EQ(scope.allocator.live, base + 2);
    image.DestroyBuffers();
    EXPECT_EQ(scope.allocator.live, base + 0);
    EXPECT_EQ(image.GetPixelBuffer(), nullptr);

    Image* block = Image::CreateImage(d);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(scope.allocator.live, base + 1);
    // Pixels at the block's start, the palette at the next aligned address.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(block), block->GetPixelBuffer() + 128 + 64);
    EXPECT_EQ(block->GetPalette(), block->GetPixelBuffer() + 128);
    block->GetPixelBuffer()[3] = 42;
    block->GetPalette()[5] = 7;
    Image* clone = block->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetPixelBuffer()[3], 42);
    EXPECT_EQ(clone->GetPalette()[5], 7);
    Image::DestroyImage(clone);
    Image::DestroyImage(block);
    EXPECT_EQ(scope.allocator.live, base + 0);
}

TEST(Image, BuffersWhoseSizeOverflowsAreRefused) {
    zqtest::ManagerScope scope;
    const int base = scope.allocator.live;
    struct Case {
        uint32_t w, h, format, levels;
    };
    // Each would wrap past 32 bits: 65535 x 65535 x 16 bytes, and a volume.
    const Case cases[] = {{65535, 65535, Image::FORMAT_A32B32G32R32F, 1}, {65535, 65535, Image::FORMAT_A8R8G8B8, 2}};
    for (const Case& c : cases) {
        Image image;
        image.SetImageDescriptor(Desc(c.w, c.h, c.format, c.levels));
        EXPECT_EQ(image.CreateBuffers(), -1);
        EXPECT_EQ(image.GetPixelBuffer(), nullptr);
        EXPECT_EQ(Image::CreateImage(image.GetDescriptor()), nullptr);
        EXPECT_EQ(Image::GetResourceDescriptor(image.GetDescriptor()).GetSize(), 0u);
    }
    Image::Descriptor volume = Desc(4096, 4096, Image::FORMAT_A8R8G8B8);
    volume.SetNumVolumeSlices(1024);
    Image image;
    image.SetImageDescriptor(volume);
    EXPECT_EQ(image.CreateBuffers(), -1);
    EXPECT_EQ(scope.allocator.live, base);
}

TEST(Image, DescriptorSetterChecks) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Image::Descriptor volume(4, 4, Image::FORMAT_L8);
    volume.SetNumVolumeSlices(2);
    volume.SetNumCubeFaces(6);  // reported, and still a cube map
    EXPECT_TRUE(capture.ReportedMessage("Image::Descriptor::SetNumCubeFaces: image must be of type Image::CUBEMAP"));
    EXPECT_EQ(volume.GetType(), Image::CUBEMAP);
    capture.Clear();
    volume.SetNumCubeFaces(3);
    EXPECT_TRUE(capture.ReportedMessage("Image::Descriptor::SetNumCubeFaces: num faces must be 1 or 6"));
    EXPECT_EQ(volume.GetType(), Image::CUBEMAP);

    capture.Clear();
    Image::Descriptor array(4, 4, Image::FORMAT_L8);
    array.SetNumVolumeSlices(4);
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_EQ(array.GetType(), Image::VOLUME);
    array.SetType(Image::ARRAY);
    array.SetNumVolumeSlices(4);
    EXPECT_TRUE(capture.ReportedMessage("Image::Descriptor::SetNumVolumeSlices: image must be of type Image::VOLUME"));
    EXPECT_EQ(array.GetType(), Image::VOLUME);

    capture.Clear();
    Image::Descriptor d(4, 4, Image::FORMAT_L8);
    d.SetWidth(0x10000);
    EXPECT_TRUE(capture.ReportedMessage("Image::Descriptor::SetWidth: Width must be greater than 0"));
    EXPECT_TRUE(capture.ReportedMessage("Image::Descriptor::SetWidth: Width overflow"));
    d.SetNumMipmapLevels(16);
    EXPECT_TRUE(capture.ReportedMessage(
        "Image::Descriptor::SetNumMipmapLevels: invalid number of mipmaps, min = 1, max = 15"));

    Image::Descriptor e(4, 4, Image::FORMAT_L8);
    e.SetEndianness(Image::ENDIAN_SWAP);
    EXPECT_TRUE(e.IsBigEndian());
    EXPECT_FALSE(e.QueryEndiannessIs(2));
    e.SetEndianness(Image::ENDIAN_SWAP);
    EXPECT_TRUE(e.QueryEndiannessIs(2));
    EXPECT_FALSE(e.QueryEndiannessIs(Image::ENDIAN_SWAP));
}

TEST(Image, SubrectangleViewsBlocksInPlace) {
    std::vector<uint8_t> memory(16 * 16);
    Image image;
    image.SetImageDescriptor(Desc(16, 16, Image::FORMAT_DXT5));
    image.SetPixelBuffer(memory.data());
    Image view;
    image.GetSubrectangle(&view, 4, 8, 8, 4, 0, 0, 0);
    EXPECT_EQ(view.GetWidth(), 8u);
    EXPECT_EQ(view.GetHeight(), 4u);
    EXPECT_EQ(view.GetPitch(0), 64u);
    EXPECT_EQ(view.GetPixelBuffer(), memory.data() + 144);
    EXPECT_FALSE(image.IsLockedForWrite());  // the iterator's lock is gone

    zqtest::DispatchCapture capture;
    image.GetSubrectangle(&view, 2, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(capture.ReportedMessage("Left x coordinate 2 is not a multiple of the block width"), zqtest::kDebugChecksCompiled);
}

TEST(Image, DescriptorDifferenceMarksChangedProperties) {
    DescriptorDifference diff;
    diff.SetFirst(Image::Descriptor(64, 32, Image::FORMAT_A8R8G8B8));
    diff.SetSecond(Image::Descriptor(32, 32, Image::FORMAT_A8R8G8B8));
    diff.Compute();
    for (uint32_t bit = 0; bit < 12; ++bit)
        EXPECT_EQ(diff.IsDifferent(bit), bit == DescriptorDifference::PITCH || bit == DescriptorDifference::WIDTH)
            << bit;
}

}  // namespace
