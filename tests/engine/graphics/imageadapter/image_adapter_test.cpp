// Images copied into rasters and palettes and back out of them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/imageadapter/image_adapter.h"
#include "engine/graphics/imageadapter/raster_format_info.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster.h"
#include "engine/imageoperate/image_format_info.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::graphics;
using imageoperate::Image;
using d3d9::Call;

// An image over vector storage, its pixels a pattern that differs per level.
struct TestImage {
    // The buffer is sized from the descriptor first, and the image then points into the vector
    // without owning it. A TestImage therefore has to outlive every use of its image.
    explicit TestImage(const Image::Descriptor& descriptor, uint8_t seed = 1)
        : pixels(Image::GetPixelBufferSize(descriptor)) {
        image.SetImageDescriptor(descriptor);
        // The i / 251 term stops the pattern from repeating every 256 bytes. Byte 256 would
        // otherwise equal byte 0, since 256 * 7 wraps to 0, and the 256-byte cube faces used below
        // would all look alike.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(seed + i * 7 + i / 251);
        image.SetPixelBuffer(pixels.data());
    }
    const uint8_t* Level(uint32_t level) const { return pixels.data() + image.GetDescriptor().GetLevelOffset(level); }
    Image image;
    std::vector<uint8_t> pixels;
};

Image::Descriptor MakeDescriptor(uint32_t w, uint32_t h, uint32_t format, uint32_t levels = 1) {
    Image::Descriptor d(w, h, format);
    d.SetNumMipmapLevels(levels);
    return d;
}

class ImageAdapter : public zqtest::GraphicsDeviceTest {
  protected:
    // The rasters were constructed inside the fixture's own memory, so nothing deletes them. Their
    // destructors are called by hand, before the base fixture's TearDown runs.
    void TearDown() override {
        for (Raster* r : made) r->~Raster();
        zqtest::GraphicsDeviceTest::TearDown();
    }
    Raster* Make(uint32_t w, uint32_t h, uint32_t mips, uint32_t type, uint32_t format) {
        // Adding a block can make the vector reallocate and move rasters that are already in use.
        // A test that makes more than one raster must reserve the memory first.
        memory.emplace_back();
        Raster* r = Raster::Initialize(qv::Resource(memory.back().bytes), w, h, mips, type, format);
        // A refused raster is returned as null and not recorded, so TearDown destroys only objects
        // that were really constructed.
        if (r) made.push_back(r);
        return r;
    }
    // Reads one level through Extract. For a cube raster the bytes come from the active face, so
    // callers select the face first.
    std::vector<uint8_t> ReadBack(Raster* raster, uint32_t level) {
        std::vector<uint8_t> bytes(raster->GetLinearBufferSize(level));
        EXPECT_TRUE(raster->Extract(bytes.data(), uint32_t(bytes.size()), level));
        return bytes;
    }
    struct alignas(16) Block {
        uint8_t bytes[32];
    };
    std::vector<Block> memory = std::vector<Block>();
    std::vector<Raster*> made;
};

// Every image format with a device format goes into a raster of that format
// and comes back unchanged, level by level, with packed and with padded rows.
TEST_F(ImageAdapter, EveryTableFormatRoundTripsThroughARaster) {
    // A device that takes every table format as a texture but the two index
    // formats, which no device does, and the multi-element format, whose
    // layout the recording device does not know.
    d3d9::RecordingAdapter& adapter = backend->Config().adapters[0];
    adapter.textureFormats.clear();
    for (uint32_t i = 0; i < RasterFormatInfo::GetNumRows(); ++i) {
        const int32_t format = RasterFormatInfo::GetRow(i).rasterFormat;
        if (format != RasterFormatInfo::NO_TARGET && format != d3d9::D3DFMT_INDEX16 && format != d3d9::D3DFMT_INDEX32 &&
            format != d3d9::D3DFMT_MULTI2_ARGB8)
            adapter.textureFormats.push_back(d3d9::D3DFORMAT(uint32_t(format)));
    }
    // Two passes with at most one raster per row fit in this reserve, so no block moves while the
    // loops run.
    memory.reserve(2 * RasterFormatInfo::GetNumRows());
    int tested = 0;
    // An alignment of 1 gives packed rows and 64 gives padded ones. With 4-byte pixels, level 1
    // has rows of 8 * 4 = 32 bytes, which the second pass spreads to a pitch of 64.
    for (uint32_t alignment : {1u, 64u}) {
        backend->Config().rowPitchAlignment = alignment;
        for (uint32_t i = 0; i < RasterFormatInfo::GetNumRows(); ++i) {
            const RasterFormatInfo::Row& row = RasterFormatInfo::GetRow(i);
            if (!RasterFormatInfo::HasTargetRasterFormat(row.imageFormat)) continue;
            const char* name = imageoperate::ImageFormatInfo::GetFormatName(row.imageFormat);
            Raster* raster = Make(16, 8, 0, Raster::TYPE_TEXTURE, uint32_t(row.rasterFormat));
            ASSERT_NE(raster, nullptr) << name;
            // A mip count of 0 asks for the full chain: 16x8, 8x4, 4x2, 2x1 and 1x1.
            ASSERT_EQ(raster->GetNumMipLevels(), 5u);
            const Image::Descriptor descriptor = GetRasterImageDescriptor(*raster);
            ASSERT_EQ(descriptor.GetFormat(), row.imageFormat);
            // Seeding with the row number gives neighbouring formats different data, so stale
            // pixels from the previous raster would not pass as a match.
            TestImage source(descriptor, uint8_t(i));
            for (uint32_t level = 0; level < 5; ++level) ASSERT_EQ(CopyToRaster(raster, source.image, level), 0) << name;

            TestImage target(descriptor, 0);
            // Zeroing the target removes the constructor's pattern, so matching bytes can only
            // have come out of the raster.
            std::fill(target.pixels.begin(), target.pixels.end(), 0);
            ASSERT_EQ(CopyFromRaster(raster, &target.image), 0) << name;
            for (uint32_t level = 0; level < 5; ++level) {
                const uint32_t bytes = raster->GetLinearBufferSize(level);
                EXPECT_EQ(std::memcmp(source.Level(level), target.Level(level), bytes), 0)
                    << name << " level " << level << " alignment " << alignment;
            }
            ++tested;
        }
    }
    // The table maps 56 formats and three of them were left out above, so 53 are tested in each of
    // the two passes. The count catches rows that are skipped without notice.
    EXPECT_EQ(tested, 2 * 53);
}

TEST_F(ImageAdapter, RefusesMismatchedSizesAndKindsWithoutTouchingTheRaster) {
    Raster* raster = Make(64, 32, 1, Raster::TYPE_TEXTURE, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(raster, nullptr);
    // The same count at the end of the CopyToRaster cases shows that each refusal came before the
    // raster was locked.
    const uint64_t locksBefore = Count(Call::LockRect);

    // Twice the raster's height, so the size check refuses it.
    TestImage tooTall(MakeDescriptor(64, 64, Image::FORMAT_A8R8G8B8));
    EXPECT_EQ(CopyToRaster(raster, tooTall.image, 0), -1);
    EXPECT_EQ(CopyToRaster(nullptr, tooTall.image, 0), -1);

    // The capture starts after the size and null refusals, so the two messages counted below
    // belong to the cube and the volume image.
    zqtest::DispatchCapture capture;
    Image::Descriptor cube = MakeDescriptor(64, 32, Image::FORMAT_A8R8G8B8);
    cube.SetNumCubeFaces(6);
    TestImage cubeImage(cube);
    EXPECT_EQ(CopyToRaster(raster, cubeImage.image, 0), -1);
    Image::Descriptor volume = MakeDescriptor(64, 32, Image::FORMAT_A8R8G8B8);
    volume.SetNumVolumeSlices(4);
    TestImage volumeImage(volume);
    EXPECT_EQ(CopyToRaster(raster, volumeImage.image, 0), -1);
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_NE(capture.messages[0].find("Image is a cubemap, but target raster is not a cubemap"), std::string::npos);
    EXPECT_NE(capture.messages[1].find("Image is a volume texture, but target raster is not a volume texture"),
              std::string::npos);

    // An image of a smaller pixel format holds fewer bytes than the raster
    // reads: refused instead of read past its end.
    TestImage narrow(MakeDescriptor(64, 32, Image::FORMAT_L8));
    // The L8 image holds 64 * 32 = 2048 bytes, while the raster would take 64 * 32 * 4 = 8192.
    EXPECT_EQ(CopyToRaster(raster, narrow.image, 0), -1);
    EXPECT_EQ(Count(Call::LockRect), locksBefore);

    // Reading back needs the same size, levels and format.
    TestImage wrongFormat(MakeDescriptor(64, 32, Image::FORMAT_X8R8G8B8));
    // X8R8G8B8 has the same pixel size as the raster's format, so comparing byte counts would not
    // catch this one; the formats themselves must differ.
    EXPECT_EQ(CopyFromRaster(raster, &wrongFormat.image), -1);
    TestImage wrongLevels(MakeDescriptor(64, 32, Image::FORMAT_A8R8G8B8, 2));
    EXPECT_EQ(CopyFromRaster(raster, &wrongLevels.image), -1);
    Image empty;
    // The descriptor matches in full but no pixel buffer was set, so there is nowhere to write.
    empty.SetImageDescriptor(MakeDescriptor(64, 32, Image::FORMAT_A8R8G8B8));
    EXPECT_EQ(CopyFromRaster(raster, &empty), -1);
    EXPECT_EQ(CopyFromRaster(raster, nullptr), -1);

    // A level that cannot be read is a failure, and the image keeps its byte order mark.
    TestImage target(MakeDescriptor(64, 32, Image::FORMAT_A8R8G8B8));
    target.image.GetMutableDescriptor().SetEndianness(Image::ENDIAN_BIG);
    // The fault hits a single LockRect, so the first copy fails and the second succeeds. The
    // descriptor may be marked little-endian only after the pixels have arrived; marking it
    // earlier would leave a failed copy with a wrong byte order.
    backend->Faults().FailCall(Call::LockRect, d3d9::D3DERR_INVALIDCALL);
    EXPECT_EQ(CopyFromRaster(raster, &target.image), -1);
    EXPECT_TRUE(target.image.IsBigEndian());
    EXPECT_EQ(CopyFromRaster(raster, &target.image), 0);
    EXPECT_FALSE(target.image.IsBigEndian());
}

TEST_F(ImageAdapter, CubeImagesFillEveryFaceAndKeepTheActiveFace) {
    Raster* raster = Make(8, 8, 1, Raster::TYPE_TEXTURE | Raster::TYPE_CUBE, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(raster, nullptr);
    // Face 4 is neither the first nor the last face a copy visits, so finding it active afterwards
    // means it was put back on purpose.
    raster->SetActiveFace(4);
    Image::Descriptor cube = MakeDescriptor(8, 8, Image::FORMAT_A8R8G8B8);
    cube.SetNumCubeFaces(6);
    TestImage image(cube);
    const uint32_t faceBytes = 8 * 8 * 4;

    backend->Faults().FailCall(Call::LockRect, d3d9::D3DERR_INVALIDCALL, 1, 2);  // the third face
    EXPECT_EQ(CopyToRaster(raster, image.image, 0), -1);
    // The active face is restored on the failure path too.
    EXPECT_EQ(raster->GetActiveFace(), 4u);
    for (uint32_t face = 0; face < 3; ++face) {
        raster->SetActiveFace(face);
        const std::vector<uint8_t> bytes = ReadBack(raster, 0);
        const bool written = std::memcmp(bytes.data(), image.Level(0) + face * faceBytes, faceBytes) == 0;
        // Faces 0 and 1 were written before the fault and stay written. A failed cube copy is not
        // rolled back, so callers must treat the raster's content as partly replaced.
        EXPECT_EQ(written, face < 2) << "face " << face;
    }

    // The loop above moved the active face to read each one back, so a known face is chosen again
    // before the next copy.
    raster->SetActiveFace(1);
    EXPECT_EQ(CopyToRaster(raster, image.image, 0), 0);
    EXPECT_EQ(raster->GetActiveFace(), 1u);
    for (uint32_t face = 0; face < 6; ++face) {
        raster->SetActiveFace(face);
        // With a single level the faces lie one after another in the image, 256 bytes each, so
        // face 5 starts at byte 1280.
        EXPECT_EQ(std::memcmp(ReadBack(raster, 0).data(), image.Level(0) + face * faceBytes, faceBytes), 0);
    }
}

TEST_F(ImageAdapter, VolumeImagesFillEverySlice) {
    Image::Descriptor volume = MakeDescriptor(8, 4, Image::FORMAT_A8R8G8B8);
    volume.SetNumVolumeSlices(3);
    TestImage image(volume);
    const uint32_t type = GetRasterTypeFromImage(image.image);
    // The slice count travels in the upper 16 bits of the type, which is how Make can create a
    // raster three slices deep without a depth argument.
    EXPECT_EQ(type, Raster::TYPE_TEXTURE | Raster::TYPE_VOLUME | (3u << 16));
    Raster* raster = Make(8, 4, 1, type, d3d9::D3DFMT_A8R8G8B8);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(CopyToRaster(raster, image.image, 0), 0);

    LockedRaster locked;
    ASSERT_NE(raster->Lock(QVGRASTERLOCK_READ, 0, locked), nullptr);
    ASSERT_EQ(locked.numSlices, 3u);
    // The locked memory may have padding after rows and slices, so it is compared row by row using
    // its pitches. The image is packed at 8 * 4 = 32 bytes a row and 4 rows a slice, so slice 2,
    // row 1 is row 9, at byte 288.
    for (uint32_t slice = 0; slice < 3; ++slice)
        for (uint32_t row = 0; row < 4; ++row)
            EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked.pixels) + slice * locked.slicePitch + row * locked.rowPitch,
                                  image.Level(0) + (slice * 4 + row) * 32, 32),
                      0);
    raster->Unlock(locked);
}

TEST_F(ImageAdapter, TypesAndDescriptorsFromImagesAndRasters) {
    Image::Descriptor cube = MakeDescriptor(8, 8, Image::FORMAT_DXT1);
    cube.SetNumCubeFaces(6);
    TestImage cubeImage(cube);
    TestImage flat(MakeDescriptor(8, 8, Image::FORMAT_DXT1));
    EXPECT_EQ(GetRasterTypeFromImage(cubeImage.image), 0x1008u);
    EXPECT_EQ(GetRasterTypeFromImage(flat.image), uint32_t(Raster::TYPE_TEXTURE));

    Raster* raster = Make(32, 16, 0, Raster::TYPE_TEXTURE, d3d9::D3DFMT_DXT5);
    ASSERT_NE(raster, nullptr);
    const Image::Descriptor d = GetRasterImageDescriptor(*raster);
    EXPECT_EQ(d.GetWidth(), 32u);
    EXPECT_EQ(d.GetHeight(), 16u);
    EXPECT_EQ(d.GetFormat(), uint32_t(Image::FORMAT_DXT5));
    // The full chain of a 32x16 raster runs 32x16, 16x8, 8x4, 4x2, 2x1, 1x1.
    EXPECT_EQ(d.GetNumMipmapLevels(), 6u);
    EXPECT_EQ(d.GetEndianness(), uint32_t(Image::ENDIAN_LITTLE));
    // A format passed in replaces the one derived from the raster.
    EXPECT_EQ(GetRasterImageDescriptor(*raster, Image::FORMAT_A8).GetFormat(), uint32_t(Image::FORMAT_A8));
}

TEST(ImagePalettes, CopiedIntoAndOutOfPaletteObjects) {
    alignas(16) uint32_t memory[256];
    Palette* palette = Palette::Initialize(qv::Resource(memory), 256, 21);

    Image::Descriptor d = MakeDescriptor(4, 4, Image::FORMAT_P8);
    d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    d.SetNumPaletteEntries(256);
    TestImage image(d);
    std::vector<uint32_t> entries(256);
    // The low byte is 3 * i modulo 256, and as 3 is odd no two entries are equal, so a shifted or
    // swapped entry shows up.
    for (uint32_t i = 0; i < 256; ++i) entries[i] = 0xFF000000u | i * 0x010203u;
    image.image.SetPalette(entries.data());
    ASSERT_EQ(CopyToPalette(palette, image.image), 0);
    EXPECT_EQ(std::memcmp(palette->GetEntries(), entries.data(), 1024), 0);

    std::vector<uint32_t> back(256, 0);
    // The image keeps only a pointer to its palette. Pointing it at the zeroed vector makes
    // CopyFromPalette write there and leaves the source entries intact for the comparison.
    image.image.SetPalette(back.data());
    ASSERT_EQ(CopyFromPalette(palette, &image.image), 0);
    EXPECT_EQ(back, entries);

    // A 16-entry palette fills the first 16 entries and clears the rest; it
    // is never read past its end.
    Image::Descriptor small = MakeDescriptor(4, 4, Image::FORMAT_P4);
    small.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    small.SetNumPaletteEntries(16);
    TestImage smallImage(small);
    std::vector<uint32_t> sixteen(16, 0xAABBCCDDu);
    smallImage.image.SetPalette(sixteen.data());
    ASSERT_EQ(CopyToPalette(palette, smallImage.image), 0);
    EXPECT_EQ(palette->GetEntries()[15], 0xAABBCCDDu);
    // Entry 16 held a value from the 256-entry copy, so a 0 here proves that the rest was cleared
    // and not merely left alone.
    EXPECT_EQ(palette->GetEntries()[16], 0u);
    // The small image still points at this vector, so zeroing it also empties the image's palette.
    // The copy back must then write 16 entries, the image's count, and not the 256 the palette
    // object has.
    std::fill(sixteen.begin(), sixteen.end(), 0u);
    ASSERT_EQ(CopyFromPalette(palette, &smallImage.image), 0);
    EXPECT_EQ(sixteen, std::vector<uint32_t>(16, 0xAABBCCDDu));

    // An image without a palette is refused in both directions, and so is a null palette object.
    TestImage noPalette(MakeDescriptor(4, 4, Image::FORMAT_A8R8G8B8));
    EXPECT_EQ(CopyToPalette(palette, noPalette.image), -1);
    EXPECT_EQ(CopyFromPalette(palette, &noPalette.image), -1);
    EXPECT_EQ(CopyToPalette(nullptr, image.image), -1);
    EXPECT_EQ(CopyFromPalette(nullptr, &image.image), -1);
}

}  // namespace
