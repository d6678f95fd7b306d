// Images in arenas: the 48-byte record saved, loaded in another block and
// saved again gives the same bytes; the loaded record is a view of the
// loaded buffers; records whose buffers are missing or too small, or that
// are themselves too small, refuse the load and leave the image as it was.
#include "engine/imageoperate/image_arena_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/format/le_field.h"
#include "tests/engine/arena/passes/arena_pass_fixture.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::core::arena;
using qv::graphics::imageoperate::Image;
using qv::graphics::imageoperate::ImageArenaRecord;

// googletest runs SetUp once, before the first test, so the record type's callbacks are in place
// for each save and load below. ASSERT_TRUE leaves SetUp at the first failure, so the second
// registration is not tried if the first is refused.
class ImageTypesEnvironment : public zqtest::PassEnvironment {
  public:
    void SetUp() override {
        zqtest::PassEnvironment::SetUp();
        ASSERT_TRUE(ImageArenaRecord::RegisterFixupCallbacks());
        ASSERT_TRUE(ImageArenaRecord::RegisterUnfixCallbacks());
    }
};
// The initializer runs before main, which gets the environment in ahead of RUN_ALL_TESTS.
// googletest takes ownership and deletes it, so it must not be deleted here.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ImageTypesEnvironment);

struct PalettedImage {
    zqtest::LiveArena live{0x4101, 8, {QVOBJECTTYPE_RAW, ImageArenaRecord::kTypeId}, {}, 4096};
    Image image;
    uint32_t recordIndex = 0;

    PalettedImage() {
        Image::Descriptor descriptor(8, 4, Image::FORMAT_P8);
        descriptor.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        descriptor.SetNumPaletteEntries(16);
        image.SetImageDescriptor(descriptor);
        const uint32_t pixelSize = Image::GetPixelBufferSize(descriptor);
        const uint32_t paletteSize = Image::GetPaletteSize(descriptor);
        // Both buffers are objects of the arena itself; the image just points at them, and those
        // pointers end with the arena.
        auto* pixels = live.Add(QVOBJECTTYPE_RAW, qv::ResourceDescriptor(pixelSize, 128));
        auto* palette = live.Add(QVOBJECTTYPE_RAW, qv::ResourceDescriptor(paletteSize, 4));
        // The patterns give values that can be checked by hand after a load: pixel byte 5 is 5 * 7
        // = 35, and palette byte 3 is 0xF0 - 3 = 0xED.
        for (uint32_t i = 0; i < pixelSize; ++i) pixels[i] = uint8_t(i * 7);
        for (uint32_t i = 0; i < paletteSize; ++i) palette[i] = uint8_t(0xF0 - i);
        image.SetPixelBuffer(pixels);
        image.SetPalette(palette);
        image.SetCubeFace(0);
        // The record is built from the image, so the buffers are set first. The index is kept
        // because it finds the same record in a loaded arena, where its address differs.
        const qv::Resource memory = live.arena->Allocate(ImageArenaRecord::GetResourceDescriptor());
        ImageArenaRecord::Initialize(memory, image, live.arena);
        recordIndex = live.arena->AddObject(memory, ImageArenaRecord::kTypeId, ImageArenaRecord::GetResourceDescriptor());
    }
};

TEST(ImageArenaRecord, SavedLoadedAndSavedAgainGivesTheSameBytes) {
    PalettedImage source;
    ASSERT_NE(source.live.arena, nullptr);
    const auto* record = static_cast<const ImageArenaRecord*>(source.live.arena->GetEntryObject(source.recordIndex));
    ASSERT_NE(record, nullptr);
    // A copy, because saving works on the live record: its pointers become ids for the file and
    // must be pointers again afterwards.
    const std::vector<uint8_t> liveBytes(reinterpret_cast<const uint8_t*>(record),
                                         reinterpret_cast<const uint8_t*>(record) + sizeof *record);

    std::vector<uint8_t> saved;
    ASSERT_TRUE(zqtest::SaveArena(source.live.arena, saved));
    EXPECT_EQ(std::memcmp(record, liveBytes.data(), liveBytes.size()), 0) << "refix restores the live record";
    // From here on `record` dangles; what is still used of the source is its index.
    source.live.Release();

    // The arena is loaded in place, so the block must outlive it. Its alignment of 128 is the one
    // the pixel buffer asked for.
    zqtest::AlignedImage block(saved, 128);
    ArenaGroupStorage group(8);
    Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup());
    ASSERT_NE(loaded, nullptr);
    const auto* loadedRecord = static_cast<const ImageArenaRecord*>(loaded->GetEntryObject(source.recordIndex));
    Image view;
    loadedRecord->GetImage(&view);
    EXPECT_EQ(view.GetWidth(), 8u);
    EXPECT_EQ(view.GetFormat(), uint32_t(Image::FORMAT_P8));
    ASSERT_NE(view.GetPixelBuffer(), nullptr);
    ASSERT_NE(view.GetPalette(), nullptr);
    EXPECT_EQ(view.GetPixelBuffer()[5], uint8_t(35));
    EXPECT_EQ(view.GetPalette()[3], uint8_t(0xED));
    // Together the two bounds tell a pointer into the new block from one left over from the
    // released arena.
    EXPECT_GE(view.GetPixelBuffer(), block.data);
    EXPECT_LT(view.GetPixelBuffer(), block.data + block.size) << "a view of the loaded buffers";

    std::vector<uint8_t> again;
    ASSERT_TRUE(zqtest::SaveArena(loaded, again));
    // The two arenas lay at different addresses, so an address left in the file instead of an id
    // would show up here.
    EXPECT_EQ(again, saved);
    loaded->Release();
}

// The stored pixel buffer id is at 32 in the record, the palette id at 36.
TEST(ImageArenaRecord, ARecordWhoseBuffersDoNotFitRefusesTheLoadUntouched) {
    PalettedImage source;
    std::vector<uint8_t> saved;
    ASSERT_TRUE(zqtest::SaveArena(source.live.arena, saved));
    const uint32_t dict = zqtest::Word(saved, kRecDictStart);
    // Dictionary entries are 24 bytes and begin with the object's offset in the file; the size
    // sits 8 bytes in. Entry 2, for instance, starts 48 bytes after the first.
    const uint32_t recordAt = zqtest::Word(saved, dict + 24 * source.recordIndex);
    const uint32_t paletteId = zqtest::Word(saved, recordAt + 36);
    struct Case {
        const char* what;
        uint32_t offset, value;
    };
    // Each case spoils one field of a good file. The first part of an object id picks the arena, 0
    // being this one, and the second the entry. Sixteen four-byte palette entries need 64 bytes,
    // more than the 48 of a record.
    const Case cases[] = {
        {"pixel buffer names the palette (too small)", recordAt + 32, paletteId},
        {"palette names the record itself (too small)", recordAt + 36, MakeObjectId(0, source.recordIndex)},
        {"pixel buffer in an external arena slot", recordAt + 32, MakeObjectId(3, 0)},
        {"pixel buffer entry out of range", recordAt + 32, MakeObjectId(0, 99)},
        {"wider than the buffer", recordAt + 16, 0x0400},
        {"no mipmap level", recordAt + 29, 0},
        {"the record's entry smaller than a record", dict + 24 * source.recordIndex + 8, 24},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = saved;
        // The fields differ in width: one byte at 29, two at 16, four elsewhere. A wider store
        // would also change the neighbouring fields, and the load might then be refused for
        // another reason.
        if (c.offset == recordAt + 29)
            bytes[c.offset] = 0;
        else if (c.offset == recordAt + 16)
            std::memcpy(bytes.data() + c.offset, &c.value, 2);
        else
            StoreU32(bytes.data() + c.offset, c.value);
        zqtest::AlignedImage block(bytes, 128);
        zqtest::DispatchCapture capture;
        ArenaGroupStorage group(8);
        EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, group.GetGroup()), nullptr) << c.what;
        // Loading writes into the block, so a refusal that came after some ids had already become
        // pointers would be seen here.
        EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << c.what << ": the image is untouched";
    }
}

}  // namespace
