// The stored record, the header check, the sections block layout and the
// structural checks of whole images.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_image_check.h"
#include "engine/arena/format/arena_record.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/arena/format/le_field.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::core::arena;

// Each field gets a distinct value, so a value written to a neighbour's offset fails the
// comparison. The record is checked against literal offsets first and read back second, because a
// writer and reader sharing the same wrong offset would still round-trip.
TEST(ArenaRecord, RoundTripsEveryFieldAtItsStoredOffset) {
    ArenaRecordFields fields = MakeTemplateRecordFields();
    fields.arenaId = 0x11223344;
    fields.numEntries = 7;
    fields.numUsed = 6;
    fields.alignment = 16;
    fields.virt = 0;
    fields.dictStart = 0x1F0;
    fields.sections = 152;
    fields.base = 0x1000;
    fields.unfixContext = 0xA1;
    fields.reserved1 = 0xA2;
    for (uint32_t i = 0; i < 4; ++i) {
        fields.resourceDescriptor[i] = {0x100 * (i + 1), 1u << i};
        fields.resourcesUsed[i] = {0x10 * (i + 1), 4};
        fields.resource[i] = 0xB0 + i;
    }
    fields.arenaGroup = 0xC0;
    uint8_t bytes[kArenaRecordSize];
    // The filler is nonzero so that a field the writer skips cannot pass as a stored 0, as virt at
    // 0x2C otherwise could.
    std::memset(bytes, 0xEE, sizeof bytes);
    WriteArenaRecord(fields, bytes);

    // The leading identification bytes must come from the write itself, since the buffer held only
    // filler before it.
    EXPECT_EQ(std::memcmp(bytes, kArenaTemplate, kArenaTemplateSize), 0);
    struct Expect {
        uint32_t offset, value;
    };
    // Offsets follow from the array strides. Four 8-byte descriptors start at 0x44, so descriptor
    // 3 lies at 0x44 + 24 = 0x5C with size 0x400 and alignment 1 << 3 = 8 at 0x60. The used sizes
    // start at 0x64 and end with the alignment at 0x80, then four resource words run from 0x84 to
    // 0x90, and the group follows at 0x94.
    const Expect expected[] = {{0x1C, 0x11223344}, {0x20, 7},     {0x24, 6},     {0x28, 16},    {0x2C, 0},
                               {0x30, 0x1F0},      {0x34, 152},   {0x38, 0x1000}, {0x3C, 0xA1}, {0x40, 0xA2},
                               {0x44, 0x100},      {0x48, 1},     {0x5C, 0x400},  {0x60, 8},    {0x64, 0x10},
                               {0x80, 4},          {0x84, 0xB0},  {0x90, 0xB3},   {0x94, 0xC0}};
    for (const Expect& e : expected) EXPECT_EQ(LoadU32(bytes + e.offset), e.value) << std::hex << e.offset;
    // The size 0x100 is stored as the bytes 00 01 00 00, which pins the byte order independently
    // of LoadU32.
    EXPECT_EQ(bytes[0x44], 0x00) << "little-endian";
    EXPECT_EQ(bytes[0x45], 0x01);

    ArenaRecordFields back;
    ReadArenaRecord(bytes, back);
    EXPECT_EQ(back, fields);
}

TEST(ArenaRecord, HeaderCheckRefusesOtherTargetsAndNewerRevisions) {
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> change;
        ArenaHeaderCheck expected;
    };
    // Revision is judged together with version: "001" is refused under 454 but accepted under 453.
    // The copies take 4 bytes so that the string's terminator is stored too.
    const Case cases[] = {
        {"template", [](uint8_t*) {}, ArenaHeaderCheck::kSupported},
        {"version 453", [](uint8_t* r) { std::memcpy(r + kRecVersion, "453", 4); }, ArenaHeaderCheck::kSupported},
        {"454 revision 001", [](uint8_t* r) { std::memcpy(r + kRecRevision, "001", 4); },
         ArenaHeaderCheck::kVersionUnsupported},
        {"453 revision 001", [](uint8_t* r) { std::memcpy(r + kRecVersion, "453", 4), std::memcpy(r + kRecRevision, "001", 4); },
         ArenaHeaderCheck::kSupported},
        {"signature", [](uint8_t* r) { r[1] = 'q'; }, ArenaHeaderCheck::kTargetMismatch},
        {"target byte 2", [](uint8_t* r) { r[0x0E] = 0x08; }, ArenaHeaderCheck::kTargetMismatch},
        {"reserved target byte", [](uint8_t* r) { r[0x0F] = 0x55; }, ArenaHeaderCheck::kSupported},
    };
    for (const Case& c : cases) {
        // The record is rebuilt for each case so that no change carries over. Everything behind
        // the template stays zero, and the unchanged case still passes, so the header check does
        // not depend on the arena id or the sizes.
        uint8_t record[kArenaRecordSize] = {};
        std::memcpy(record, kArenaTemplate, kArenaTemplateSize);
        c.change(record);
        EXPECT_EQ(CheckArenaHeader(record), c.expected) << c.what;
    }

    // VerifyArenaHeader reports where CheckArenaHeader only classifies. A refusal gives two
    // messages in a fixed order, the specific reason and then the general one.
    zqtest::DispatchCapture capture;
    uint8_t record[kArenaRecordSize] = {};
    std::memcpy(record, kArenaTemplate, kArenaTemplateSize);
    std::memcpy(record + kRecRevision, "001", 4);
    EXPECT_FALSE(VerifyArenaHeader(record));
    EXPECT_EQ(capture.messages, (std::vector<std::string>{"Arena version is not supported by this build.",
                                                          "This Arena is not supported by this build."}));
    // The capture accumulates, so without this the second comparison would also see the first two
    // messages.
    capture.Clear();
    // The unsupported revision is still in the record here. Only the target message is expected,
    // so a target mismatch takes precedence over the version.
    record[0] = 0;
    EXPECT_FALSE(VerifyArenaHeader(record));
    EXPECT_EQ(capture.messages, (std::vector<std::string>{"Arena target information does not match target build.",
                                                          "This Arena is not supported by this build."}));
}

TEST(ArenaSectionsLayout, BlocksHaveTheStoredSizesAndOffsets) {
    struct Case {
        std::vector<uint32_t> types, externals;
        uint32_t size;
        uint32_t offsets[4];
    };
    // Sizes can be recomputed by hand. The types section starts at 28 and takes 12 + 4 bytes per
    // type, the external arenas take 12 + 8 per slot, and the last two sections take 28 and 12.
    // With 3 own types and 2 externals, that gives 28 + 12 + 4 * 8 = 72, then 72 + 12 + 8 * 5 =
    // 124, then 152, and a total of 164.
    const Case cases[] = {
        {{}, {}, 136, {28, 60, 96, 124}},
        {{0x20001, 0x20002, 0x20003}, {0x77, 0x78}, 164, {28, 72, 124, 152}},
        {{1, 2, 3, 4}, {}, 152, {28, 76, 112, 140}},
    };
    for (const Case& c : cases) {
        alignas(4) uint8_t block[256];
        const uint32_t size = WriteArenaSectionsBlock(block, 0x99, c.types.data(), uint32_t(c.types.size()),
                                                      c.externals.data(), uint32_t(c.externals.size()));
        EXPECT_EQ(size, c.size);
        // The size is obtained in three ways: returned by the writer, computed from the counts
        // alone, and read from the block. They have to agree, because callers may reserve space
        // before a block exists.
        EXPECT_EQ(ArenaSectionsBlockSize(uint32_t(c.types.size()), uint32_t(c.externals.size())), c.size);
        EXPECT_EQ(ArenaSectionsGetSize(block), c.size);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(LoadU32(block + 12 + 4 * i), c.offsets[i]);
        ArenaSectionsShape shape;
        ASSERT_TRUE(ReadArenaSectionsShape(block, size, shape));
        // Stored counts include the fixed leading entries, five types and three arena slots, so a
        // caller's first own type has index 5 and its first external arena has slot 3.
        EXPECT_EQ(shape.numTypes, 5 + c.types.size());
        EXPECT_EQ(shape.numExternalArenas, 3 + c.externals.size());
        EXPECT_EQ(shape.end, size);
        EXPECT_FALSE(ReadArenaSectionsShape(block, size - 4, shape)) << "a truncated block";
        // Fixed types and slots.
        const uint8_t* types = block + c.offsets[0];
        EXPECT_EQ(LoadU32(types + 12), 0u);
        EXPECT_EQ(LoadU32(types + 16), 0x10030u);
        EXPECT_EQ(LoadU32(types + 28), 0x10010u);
        const uint8_t* external = block + c.offsets[1];
        // Slots 0 and 2 hold the arena's own id and slot 1 the null arena's. Object ids rely on
        // this order: slot 0 in an id means the same arena.
        EXPECT_EQ(LoadU32(external + 12), 0x99u);
        EXPECT_EQ(LoadU32(external + 16), QVARENA_ARENA_ID_NULL);
        EXPECT_EQ(LoadU32(external + 20), 0x99u);
    }
}

// A valid image with own types, a disposable part, a subreference and an
// atom table, then the same image with one field corrupted.
zqtest::ImageSpec RichSpec() {
    zqtest::ImageSpec spec;
    spec.ownTypes = {0x20001, 0x20002};
    spec.externalIds = {0x5555};
    // The object with a disposable part takes two dictionary entries, the part at 1 and its main
    // block at 2. Three objects therefore fill four entries, and the atom table is entry 3, not 2.
    spec.objects = {{0x20001, 20, 4, 0xA1},
                    {0x20002, 32, 16, 0xB2, 40, 8},
                    {QVOBJECTTYPE_ARENALOCALATOMTABLE, 28, 4, 0xC3}};
    spec.subrefs = {{MakeObjectId(0, 0), 8}, {MakeObjectId(3, 2), 4}};
    spec.atomTableId = MakeObjectId(0, 3);
    return spec;
}

// Returns null for a valid image and a non-null text for a refusal. The available sizes are the
// image's real block sizes, with 0 for the two resource types it does not use.
const char* Validate(const zqtest::BuiltImage& image, std::vector<uint8_t>& bytes, ArenaImageLayout& layout) {
    const uint32_t available[4] = {image.mainSize, image.disposableSize, 0, 0};
    return ValidateArenaImage(bytes.data(), available, layout);
}

TEST(ArenaImageCheck, AcceptsAnImageAsTheSavePassLaysItOut) {
    const zqtest::BuiltImage image = zqtest::BuildArenaImage(RichSpec());
    std::vector<uint8_t> bytes = image.bytes;
    ArenaImageLayout layout;
    ASSERT_EQ(Validate(image, bytes, layout), nullptr);
    EXPECT_EQ(layout.numUsed, 4u);
    EXPECT_EQ(layout.dictOffset, image.dictOffset);
    // The record's last word is at 0x94, so it ends at 152 and the sections block follows
    // directly.
    EXPECT_EQ(layout.sectionsOffset, 152u);
    // Five fixed types plus two own ones make 7, and three fixed slots plus one external make 4.
    EXPECT_EQ(layout.sections.numTypes, 7u);
    EXPECT_EQ(layout.sections.numExternalArenas, 4u);
    EXPECT_EQ(layout.numSubreferences, 2u);
    EXPECT_EQ(layout.atomTableId, MakeObjectId(0, 3));
    EXPECT_EQ(bytes, image.bytes) << "checking writes nothing";
}

TEST(ArenaImageCheck, RefusesEveryOutOfRangePositionIndexAndId) {
    const zqtest::BuiltImage image = zqtest::BuildArenaImage(RichSpec());
    const uint32_t dict = image.dictOffset;
    // Section positions in the manifest are relative to the block at 152: word 12 locates the
    // types, 16 the external arenas, 20 the subreferences and 24 the atom table. The position of
    // the subreference records, in contrast, counts from the start of the image.
    const uint32_t subrefs = 152 + LoadU32(image.bytes.data() + 152 + 20);
    const uint32_t records = LoadU32(image.bytes.data() + subrefs + 20);
    struct Case {
        const char* what;
        uint32_t offset, value;
    };
    // A dictionary entry is 24 bytes, with the position at 0, alignment at 12, type index at 16
    // and type id at 20. Many values sit just past a limit: the image has 7 types, so index 7 is
    // the first bad one, and offset 20 is the first one outside the 20-byte object 0.
    const Case cases[] = {
        {"dictionary start past the main block", kRecDictStart, image.mainSize},
        {"dictionary start inside the record", kRecDictStart, 100},
        {"more used entries than entries", kRecNumUsed, 5},
        {"more entries than an id can address", kRecNumEntries, 0x400001},
        {"a virtual image", kRecVirt, 1},
        {"arena id 0", kRecArenaId, 0},
        {"the null arena's id", kRecArenaId, QVARENA_ARENA_ID_NULL},
        {"main size below the record", kRecResourceDescriptor, 100},
        {"main size beyond the memory", kRecResourceDescriptor, image.mainSize + 4},
        {"an alignment of 3", kRecResourceDescriptor + 4, 3},
        {"sections past the main block", kRecSections, image.mainSize},
        {"misaligned sections", kRecSections, 154},
        {"manifest type", 152, 0x10005},
        {"manifest offset out of range", 152 + 12, 0xFFFFFFF0},
        {"types count beyond the block", 152 + 28 + 4, 0x40000000},
        {"external arenas beyond 1024 slots", 152 + LoadU32(image.bytes.data() + 152 + 16) + 4, 1025},
        {"type index beyond the types section", dict + 24 * 0 + 16, 7},
        {"type id that disagrees with its index", dict + 16 + 4, 0x20002},
        {"object past the main block", dict + 0, image.mainSize - 8},
        {"object inside the record", dict + 0, 16},
        {"misaligned object", dict + 24 * 2 + 0, image.entryOffsets[2] + 4},
        {"alignment that is no power of two", dict + 24 * 2 + 12, 12},
        {"disposable part past its block", dict + 24 * 1 + 0, image.disposableSize - 8},
        {"unknown base resource type", dict + 24 * 1 + 20, 0x10034},
        {"subreference count mismatch", subrefs + 4, 3},
        {"subreference records past the block", subrefs + 20, image.mainSize - 4},
        {"subreference into a missing entry", records, MakeObjectId(0, 9)},
        {"subreference past its object", records + 4, 20},
        {"subreference through the null arena", records + 8, MakeObjectId(1, 0)},
        {"subreference through a missing slot", records + 8, MakeObjectId(4, 0)},
        {"atom table id of another arena", 152 + LoadU32(image.bytes.data() + 152 + 24) + 8, MakeObjectId(3, 3)},
        {"atom table id of a non-table", 152 + LoadU32(image.bytes.data() + 152 + 24) + 8, MakeObjectId(0, 2)},
        // Objects' fix-ups write into them: none may lie over a table the
        // load reads after checking it, the atom table among them.
        {"an object over the dictionary", dict + 0, dict},
        {"an object over the sections", dict + 0, 152 + 8},
        {"an object over the atom table", dict + 0, image.entryOffsets[3]},
        {"the atom table over the dictionary", dict + 24 * 3 + 0, dict},
    };
    for (const Case& c : cases) {
        // Every case starts from the valid image and changes one word, so a refusal can only come
        // from that word.
        std::vector<uint8_t> bytes = image.bytes;
        StoreU32(bytes.data() + c.offset, c.value);
        ArenaImageLayout layout;
        EXPECT_NE(Validate(image, bytes, layout), nullptr) << c.what;
    }
}

TEST(ArenaImageCheck, AnImageWithoutDisposablePartsIsExactlyItsMainBlock) {
    zqtest::ImageSpec spec;
    spec.ownTypes = {1, 2, 3, 4};
    // Four own types make the sections 136 + 4 * 4 = 152 bytes, so they end at 152 + 152 = 304.
    // That is a multiple of 8, and the object needs no padding before it.
    spec.objects = {{1, 12, 8, 0x11}};
    const zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
    EXPECT_EQ(image.bytes.size(), image.mainSize);
    EXPECT_EQ(image.sectionsSize, 152u);
    EXPECT_EQ(image.entryOffsets[0], 304u);
    EXPECT_EQ(image.mainSize, image.dictOffset + 24) << "no subreferences: both positions are the end";
    std::vector<uint8_t> bytes = image.bytes;
    ArenaImageLayout layout;
    EXPECT_EQ(Validate(image, bytes, layout), nullptr);
    EXPECT_EQ(layout.subrefDictOffset, image.mainSize);
    EXPECT_EQ(layout.subrefRecordsOffset, image.mainSize);
}

}  // namespace
