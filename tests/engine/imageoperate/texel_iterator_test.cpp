// Texel-block iterator walks and positioning.
#include "engine/imageoperate/texel_iterator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qv::graphics::imageoperate;
using namespace qv::graphics::imageoperate::TexelBlock;

// Compares the addresses that texel iterators visit with offsets computed by hand. Fixture ties an
// image to a buffer: the descriptor must be set before the size is asked for, and the buffer must
// have its final size before its address is given to the image. Walk collects byte offsets until
// the iterator equals a default-constructed one, which serves as the end, and stops at 100 entries
// so that a walk without an end still fails quickly. The later tests cover random access with its
// lock, quads of texels, and small helpers that need no image.
struct Fixture {
    Fixture(uint32_t w, uint32_t h, uint32_t format, uint32_t levels = 1) {
        Image::Descriptor d(w, h, format);
        d.SetNumMipmapLevels(levels);
        image.SetImageDescriptor(d);
        memory.resize(image.GetPixelBufferSize());
        image.SetPixelBuffer(memory.data());
    }
    std::vector<size_t> Walk(uint32_t flags, bool pairs = false) {
        std::vector<size_t> offsets;
        Iterator it(&image, Image::LOCK_READ, flags);
        const Iterator end;
        while (it != end && offsets.size() < 100) {
            offsets.push_back(static_cast<size_t>(it.GetPixelData() - memory.data()));
            pairs ? it.AdvancePair() : it.Advance();
        }
        return offsets;
    }
    std::vector<uint8_t> memory;
    Image image;
};

TEST(TexelIterator, WalksInRowOrder) {
    Fixture f(3, 2, Image::FORMAT_A8R8G8B8);
    EXPECT_EQ(f.Walk(WALK_COLUMNS | WALK_ROWS), (std::vector<size_t>{0, 4, 8, 12, 16, 20}));
    // Without WALK_COLUMNS the walk visits the start of each row, 3 * 4 = 12 bytes apart.
    EXPECT_EQ(f.Walk(WALK_ROWS), (std::vector<size_t>{0, 12}));

    // DXT1 stores 4x4 texels in 8 bytes, so an 8x8 image is a 2x2 grid of blocks.
    Fixture dxt(8, 8, Image::FORMAT_DXT1);
    EXPECT_EQ(dxt.Walk(WALK_COLUMNS | WALK_ROWS), (std::vector<size_t>{0, 8, 16, 24}));
    Fixture one(4, 4, Image::FORMAT_DXT1);
    EXPECT_EQ(one.Walk(WALK_COLUMNS | WALK_ROWS).size(), 1u);

    Fixture levels(8, 8, Image::FORMAT_L8, 4);
    // Level 0 needs 64 bytes, yet level 1 starts at 128: the start of each level here is a
    // multiple of 128.
    EXPECT_EQ(levels.Walk(WALK_LEVELS), (std::vector<size_t>{0, 128, 256, 384}));

    Fixture square(3, 3, Image::FORMAT_L8);
    // Pairs step two columns and two rows. With rows of 3 bytes, the visits are 0 and 2, then 6
    // and 8.
    EXPECT_EQ(square.Walk(WALK_COLUMNS | WALK_ROWS, true), (std::vector<size_t>{0, 2, 6, 8}));
}

TEST(TexelIterator, CubeFacesFollowEachOther) {
    std::vector<uint8_t> memory(6 * 16);
    Image image;
    Image::Descriptor d(2, 2, Image::FORMAT_A8R8G8B8);
    d.SetNumCubeFaces(6);
    image.SetImageDescriptor(d);
    // Resizing may move the storage, so it comes before the address is handed over.
    memory.resize(image.GetPixelBufferSize());
    image.SetPixelBuffer(memory.data());
    std::vector<size_t> offsets;
    for (Iterator it(&image, Image::LOCK_READ, WALK_FACES | WALK_ROWS); it != Iterator(); ++it)
        offsets.push_back(static_cast<size_t>(*it - memory.data()));
    // Two rows of 8 bytes make a face of 16, so the six faces join without gaps.
    EXPECT_EQ(offsets, (std::vector<size_t>{0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88}));
}

TEST(TexelIterator, RandomAccessClampsAndLocksForItsLife) {
    Fixture f(16, 4, Image::FORMAT_A8R8G8B8, 2);
    {
        RandomIterator it(&f.image, Image::LOCK_WRITE);
        EXPECT_TRUE(f.image.IsLockedForWrite());
        // Column 100 clamps to 15, the last one, and 15 * 4 = 60.
        EXPECT_EQ(it.GetTexelAddress(100, 0, 0, 0), f.memory.data() + 60);
        it.SetMipmapLevel(1);
        EXPECT_EQ(it.GetMipmapLevel(), 1u);
        EXPECT_EQ(it.GetTexelAddress(0, 0, 0, 0), f.memory.data() + 256);
        // Level 1 is 8x2 and starts at 16 * 4 * 4 = 256. Row 9 clamps to 1, adding 32 bytes, and
        // column 1 adds 4.
        it.SetPosition(1, 9, 0, 0);
        EXPECT_EQ(it.GetPixelData(), f.memory.data() + 256 + 32 + 4);
        RandomIterator second(&f.image, Image::LOCK_WRITE);  // the write lock is taken
        EXPECT_EQ(second.GetPixelData(), nullptr);
    }
    EXPECT_FALSE(f.image.IsLockedForWrite());
}

TEST(TexelIterator, QuadCopiesOnlyExistingBlocks) {
    Fixture f(3, 3, Image::FORMAT_L8);
    // Each byte holds its offset plus one, so a copied value tells where it came from: texel (1,
    // 1) is at offset 4 and reads 5.
    for (size_t i = 0; i < f.memory.size(); ++i) f.memory[i] = static_cast<uint8_t>(i + 1);
    QuadIterator<uint8_t> it(&f.image, Image::LOCK_READ, WALK_COLUMNS | WALK_ROWS);
    uint8_t quad[4] = {0, 0, 0, 0};
    it.CopyQuad(quad);
    EXPECT_EQ(quad[0], 1);
    EXPECT_EQ(quad[3], 5);
    ++it;
    ++it;
    ++it;  // (2, 2): the bottom-right corner
    // The corner has no neighbour to the right or below, so those slots keep their 0xEE and
    // callers must fill them beforehand.
    uint8_t corner[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    it.CopyQuad(corner);
    EXPECT_EQ(corner[0], 9);
    EXPECT_EQ(corner[1], 0xEE);
    EXPECT_EQ(corner[2], 0xEE);
}

TEST(TexelHelpers, QuantizersAndPixelFloats) {
    EXPECT_EQ(QuantizeTo7(0.5f), 4);  // round(3.5)
    EXPECT_EQ(QuantizeTo7(2.0f), 7);
    EXPECT_EQ(QuantizeTo5(-1.0f), 0);
    EXPECT_EQ(ClampDouble(3.0, 0.0, 1.0), 1.0);
    EXPECT_EQ(AbsInt(-5), 5);
    // Bytes are stored blue first, while x takes red: x = 255 / 255 and y = 51 / 255 = 0.2.
    const uint8_t bgr[3] = {0, 51, 255};
    const Float3 f = B8G8R8ToFloat3(bgr);
    EXPECT_FLOAT_EQ(f.x, 1.0f);
    EXPECT_FLOAT_EQ(f.y, 0.2f);
    uint8_t out[3];
    Float3ToB8G8R8(out, f.x, f.y, f.z);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 51);
    EXPECT_EQ(out[2], 255);
}

struct RowSpan {
    int32_t top, bottom, width;
    int32_t Top() const { return top; }
    int32_t Bottom() const { return bottom; }
    int32_t Width() const { return width; }
};

TEST(TexelHelpers, RectangleRowsAdvanceEachPointerByItsOwnStride) {
    uint8_t destination[64] = {};
    const uint8_t source[64] = {};
    struct Call {
        uint8_t* to;
        const uint8_t* from;
        uint32_t width;
        int user;
    };
    std::vector<Call> calls;
    auto record = [&calls](uint8_t* to, const uint8_t* from, uint32_t width, int user) {
        calls.push_back({to, from, width, user});
    };
    // Bottom is exclusive and is also the return value. The pointers are used from the first row
    // on without adding top, so the call for row 2 gets the bare base addresses.
    EXPECT_EQ(ForEachRectangleRow(RowSpan{2, 5, 4}, destination, 16, source, 8, record, 7), 5);
    ASSERT_EQ(calls.size(), 3u) << "rows 2, 3 and 4";
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].to, destination + 16 * i);
        EXPECT_EQ(calls[i].from, source + 8 * i);
        EXPECT_EQ(calls[i].width, 4u);
        EXPECT_EQ(calls[i].user, 7);
    }
    calls.clear();
    EXPECT_EQ(ForEachRectangleRow(RowSpan{3, 3, 4}, destination, 16, source, 8, record, 0), 3);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
