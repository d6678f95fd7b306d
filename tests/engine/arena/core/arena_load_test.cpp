// Loading images in place: relocation into the reference table, the group,
// and the refusal of images whose header, sizes or tables are wrong, which
// must leave the image untouched and no arena behind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/format/le_field.h"
#include "tests/engine/arena/core/arena_test_env.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;
using zqtest::kTypeLight;
using zqtest::kTypeMesh;

// Baseline image for most load tests. The light becomes entry 0; the mesh has a 40-byte disposable
// part, so it takes two entries, the disposable part as entry 1 and the mesh itself as entry 2.
// The expected indexes and destruct order in the tests follow from this layout, so changing the
// objects here shifts them.
zqtest::ImageSpec Spec(uint32_t id) {
    zqtest::ImageSpec spec;
    spec.arenaId = id;
    spec.ownTypes = {kTypeMesh, kTypeLight};
    spec.objects = {{kTypeLight, 20, 4, 0xA1}, {kTypeMesh, 32, 16, 0xB2, 40, 8}};
    spec.subrefs = {{MakeObjectId(0, 0), 8}};
    return spec;
}

TEST(ArenaLoad, AnImageIsRelocatedInPlaceAndJoinsTheGroup) {
    // A group of its own keeps this arena out of the default group, so lookups here must go
    // through storage and not through qv_FindArena.
    ArenaGroupStorage storage(64);
    const zqtest::BuiltImage image = zqtest::BuildArenaImage(Spec(0x500));
    zqtest::AlignedImage block(image.bytes);
    Arena* arena = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, storage.GetGroup());
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(static_cast<void*>(arena), block.data);
    EXPECT_EQ(storage.GetGroup()->FindArena(0x500), arena);
    EXPECT_EQ(arena->GetArenaGroup(), storage.GetGroup());
    // Two objects give three entries, because the mesh's disposable part is counted as an entry of
    // its own.
    ASSERT_EQ(arena->GetNumEntries(), 3u);
    EXPECT_EQ(arena->GetDictCapacity(), 3u) << "a loaded arena has no free entries";
    EXPECT_EQ(arena->Field(kRecBase), 0u);

    // The disposable block starts right behind the main block in the same memory. Offsets of
    // disposable entries count from here, while those of entries 0 and 2 count from the start of
    // the image.
    uint8_t* disposable = block.data + image.mainSize;
    EXPECT_EQ(arena->GetEntryObject(0), block.data + image.entryOffsets[0]);
    EXPECT_EQ(arena->GetEntryObject(1), disposable + image.entryOffsets[1]);
    EXPECT_EQ(arena->GetEntryObject(2), block.data + image.entryOffsets[2]);
    // 0xB2 is the mesh's fill byte in Spec, so reading it shows that the relocated pointer reaches
    // the mesh's own bytes and not merely a plausible address.
    EXPECT_EQ(*static_cast<uint8_t*>(arena->GetEntryObject(2)), 0xB2);
    EXPECT_EQ(arena->GetDict()[2].GetReloc(), image.entryOffsets[2]) << "reloc keeps the stored position";
    EXPECT_EQ(arena->GetResource().GetBaseResource(1), disposable);

    // Exporting entry 2 must gather the mesh's disposable part from the entry just before it, so
    // the caller gets both base resources from one index.
    ExportedObject exported;
    ASSERT_TRUE(arena->GetExportedObjectByIndex(2, &exported));
    EXPECT_EQ(exported.typeId, kTypeMesh);
    EXPECT_EQ(exported.resource.GetBaseResource(1), disposable + image.entryOffsets[1]);

    // Ids resolve to Ref32 handles without a search; the subreference has a
    // handle of its own, whose address the subreferences fix-up sets.
    EXPECT_EQ(arena->IdToRef32<uint8_t>(MakeObjectId(0, 2)).Get(), block.data + image.entryOffsets[2]);
    // The first argument of MakeObjectId picks the table: 0 is the arena's own entries, 2 its
    // subreferences, and 3 the first external arena. This id is therefore the single subreference
    // that Spec asks for.
    const qv::core::ref::RefHandle subref = arena->IdToRef(MakeObjectId(2, 0));
    EXPECT_NE(subref, qv::core::ref::kNullRef);
    qv::core::ref::RefBlock subrefBlock;
    ASSERT_TRUE(qv::core::ref::RefTable::FindBlock(subref, &subrefBlock));
    EXPECT_EQ(subrefBlock.owner, arena);
    EXPECT_EQ(arena->IdToObject(kNullObjectId), nullptr);

    // The log is shared by the tests, so it is emptied just before the release to hold only what
    // this arena destructs.
    zqtest::DestructLog::Objects().clear();
    // Release destructs from the last entry to the first: entry 2, then entry 0. Entry 1 is only
    // the mesh's disposable part and gets no logged destruct. The block belongs to the
    // AlignedImage, so its addresses can still be compared afterwards.
    arena->Release();
    EXPECT_EQ(storage.GetGroup()->FindArena(0x500), nullptr);
    EXPECT_EQ(zqtest::DestructLog::Objects(),
              (std::vector<void*>{block.data + image.entryOffsets[2], block.data + image.entryOffsets[0]}));
}

// The external arena has to be loaded first and into the same group, because the second image
// names it only by its id, 0x600.
TEST(ArenaLoad, ExternalArenasAreFoundInTheGroup) {
    ArenaGroupStorage storage(64);
    const zqtest::BuiltImage first = zqtest::BuildArenaImage(Spec(0x600));
    zqtest::AlignedImage firstBlock(first.bytes);
    Arena* shared = Arena::InitializeFromMemoryDump(firstBlock.data, firstBlock.size, nullptr, storage.GetGroup());
    ASSERT_NE(shared, nullptr);

    zqtest::ImageSpec spec = Spec(0x601);
    spec.externalIds = {0x600};
    // Table 3 is the first external arena, so this subreference points at entry 2 of the arena
    // 0x600, its mesh, and not at anything in the image that holds it.
    spec.subrefs = {{MakeObjectId(3, 2), 4}};
    const zqtest::BuiltImage second = zqtest::BuildArenaImage(spec);
    zqtest::AlignedImage secondBlock(second.bytes);
    Arena* user = Arena::InitializeFromMemoryDump(secondBlock.data, secondBlock.size, nullptr, storage.GetGroup());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->IdToObject(MakeObjectId(3, 2)), shared->GetEntryObject(2));
    // The user is released before the shared arena, so what its ids resolve to still stands while
    // it is taken down.
    user->Release();
    shared->Release();
}

TEST(ArenaLoad, AVersion453ImageLoads) {
    zqtest::BuiltImage image = zqtest::BuildArenaImage(Spec(0x700));
    // Four bytes are copied, the three digits and the terminating zero, so nothing of the version
    // stored by the builder remains.
    std::memcpy(image.bytes.data() + kRecVersion, "453", 4);
    zqtest::AlignedImage block(image.bytes);
    // This form gets no block size and no group, unlike the other loads here. The image still
    // carries a disposable part, which must be found without either.
    Arena* arena = Arena::InitializeFromMemoryDump(block.data, nullptr, nullptr);
    ASSERT_NE(arena, nullptr);
    arena->Release();
}

// Each case damages one 32-bit field of an otherwise good image. The load must then return null,
// leave every byte as it was, report exactly the listed messages in order, and register no arena.
// The first message gives the reason, the second is the general refusal.
TEST(ArenaLoad, RefusedImagesAreLeftUntouched) {
    const zqtest::BuiltImage image = zqtest::BuildArenaImage(Spec(0x800));
    struct Case {
        const char* what;
        uint32_t offset;
        uint32_t value;  // stored at offset; for the version, four text bytes
        std::vector<std::string> messages;
    };
    const std::string unsupported = "This Arena is not supported by this build.";
    // Tables the load rewrites must not lie over the sections or each other:
    // filling the subreference dictionary over the manifest once sent the
    // fix-up through a rewritten section offset.
    const uint32_t sections = 152;
    // The sections begin behind the 152-byte record. The word at sections + 20 is an offset
    // counted from there, so adding sections turns it into a position in the image, as the patch
    // offsets below need.
    const uint32_t subrefs = sections + qv::core::arena::LoadU32(image.bytes.data() + sections + 20);
    const std::string overlap =
        "Arena image rejected: a table the load rewrites overlaps the sections or another table.";
    // The resource descriptor holds size and alignment pairs of four bytes each: offset 0 is the
    // size of the main block and offset 12 the alignment of the disposable one. A dictionary entry
    // takes 24 bytes with its type index at offset 16, so dictOffset + 24 is the second entry and
    // lies inside the dictionary.
    const Case cases[] = {
        {"subreference dictionary over the manifest", subrefs + 16, sections + 12, {overlap, unsupported}},
        {"dictionary over the sections", kRecDictStart, sections + 8, {overlap, unsupported}},
        {"subreference dictionary over the dictionary", subrefs + 16, image.dictOffset + 24, {overlap, unsupported}},
        {"target", 0x0D, 0x00000000, {"Arena target information does not match target build.", unsupported}},
        {"revision 001", kRecRevision, 0x00313030, {"Arena version is not supported by this build.", unsupported}},
        {"dictionary out of range", kRecDictStart, 0x7FFFFFF0,
         {"Arena image rejected: the dictionary lies outside the main block.", unsupported}},
        {"type index out of range", image.dictOffset + 16, 99,
         {"Arena image rejected: a type index is beyond the types section.", unsupported}},
        {"image larger than its block", kRecResourceDescriptor, image.mainSize + 4096,
         {"Arena image rejected: the image is larger than its memory block.", unsupported}},
        {"main block of 0 bytes", kRecResourceDescriptor, 0,
         {"Arena image rejected: the main block is smaller than the record.", unsupported}},
        {"misaligned disposable part", kRecResourceDescriptor + 12, 4096,
         {"Arena image rejected: a base resource is not aligned as the image requires.", unsupported}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage to one field. It also stays as the reference
        // for the comparison below, since the load works on the separate copy in block.
        std::vector<uint8_t> bytes = image.bytes;
        // The store is little-endian, so 0x00313030 becomes the bytes 30 30 31 00, the text 001
        // with its terminator. The target case writes at 0x0D, which is not a multiple of four, so
        // the store must not need alignment.
        qv::core::arena::StoreU32(bytes.data() + c.offset, c.value);
        zqtest::AlignedImage block(bytes);
        zqtest::DispatchCapture capture;
        // The default group is used because qv_FindArena, which checks below that nothing was
        // registered, looks there.
        EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup()), nullptr)
            << c.what;
        EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << c.what << ": nothing was applied";
        EXPECT_EQ(capture.messages, c.messages) << c.what;
        EXPECT_EQ(qv_FindArena(0x800), nullptr) << c.what;
    }
}

// Sections are not dictionary objects: an entry that claims a section's type
// would have its bytes read as a section record by that section's fix-up.
TEST(ArenaLoad, AnEntryWithASectionTypeIsRefusedUntouched) {
    for (uint32_t sectionType : {QVOBJECTTYPE_SECTIONMANIFEST, QVOBJECTTYPE_SECTIONATOMS}) {
        // The section type replaces the light's type both in the type table and in the object. The
        // entry's type index therefore stays valid, and the load has to refuse the type itself and
        // not an index out of range.
        zqtest::ImageSpec spec = Spec(0x880);
        spec.ownTypes = {kTypeMesh, sectionType};
        spec.objects[0].typeId = sectionType;
        const zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
        zqtest::AlignedImage block(image.bytes);
        zqtest::DispatchCapture capture;
        EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup()), nullptr);
        EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0);
        // Only the first message is compared, as it names the reason for the refusal.
        EXPECT_EQ(capture.messages.front(), "Arena image rejected: an entry has the type of an arena section.");
        EXPECT_EQ(qv_FindArena(0x880), nullptr);
    }
}

// A refusal that comes after relocation (here a type's fix-up fails, then a
// full group) gives back every byte the load wrote: record, dictionary,
// subreference tables, and the objects fixed up (and destructed) before.
TEST(ArenaLoad, AnImageRefusedAfterRelocationIsGivenBackUntouched) {
    // Types registered by a test stay in the shared registry after it ends, so each test that
    // registers some uses ids of its own.
    constexpr uint32_t kTypeFailing = 0x2010A, kTypeWriting = 0x2010B;
    ASSERT_TRUE(RegisterArenaType(GetArenaTypeRegistry(), kTypeFailing, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                                  [](void*, ArenaIterator*) { return false; }, nullptr));
    // A fix-up that changes its object, as every type with references does.
    ASSERT_TRUE(RegisterArenaType(
        GetArenaTypeRegistry(), kTypeWriting, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
        [](void* object, ArenaIterator*) {
            // The fix-up overwrites all 8 bytes of the object and the destruct the first 4 again.
            // Without a restore the entry would end as four bytes 0x6B and four bytes 0x5A in
            // place of its 0xD4 fill, which the comparison would show.
            std::memset(object, 0x5A, 8);
            return true;
        },
        [](void* object) { std::memset(object, 0x6B, 4); }));
    zqtest::ImageSpec spec = Spec(0x890);
    spec.ownTypes = {kTypeMesh, kTypeLight, kTypeFailing, kTypeWriting};
    // The writing object goes in ahead of the failing one, so it has already been fixed up when
    // the load is refused and there is something to undo.
    spec.objects.push_back({kTypeWriting, 8, 4, 0xD4});
    spec.objects.push_back({kTypeFailing, 8, 4, 0xC3});
    const zqtest::BuiltImage failing = zqtest::BuildArenaImage(spec);
    {
        zqtest::AlignedImage block(failing.bytes);
        // The reference table is shared with whatever else is loaded, so the count is compared
        // with its value before the load and not with zero.
        const size_t blocksBefore = qv::core::ref::RefTable::GetNumBlocks();
        zqtest::DispatchCapture capture;
        EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup()), nullptr);
        EXPECT_EQ(std::memcmp(block.data, failing.bytes.data(), failing.bytes.size()), 0);
        EXPECT_EQ(qv::core::ref::RefTable::GetNumBlocks(), blocksBefore) << "the references are given back";
        EXPECT_EQ(qv_FindArena(0x890), nullptr);
    }

    // A small group takes images until its map is full.
    ArenaGroupStorage small(2);
    // The arenas live inside these blocks, so the blocks must outlast them. Holding each block
    // through a pointer keeps it in place when the vector grows.
    std::vector<std::unique_ptr<zqtest::AlignedImage>> blocks;
    std::vector<Arena*> loaded;
    // Each id is new to the group, so the first refusal comes from the full group and not from an
    // id already in use. Sixteen tries bound the loop.
    for (uint32_t id = 0x8A0; id < 0x8B0; ++id) {
        const zqtest::BuiltImage image = zqtest::BuildArenaImage(Spec(id));
        blocks.push_back(std::make_unique<zqtest::AlignedImage>(image.bytes));
        zqtest::DispatchCapture capture;
        Arena* arena = Arena::InitializeFromMemoryDump(blocks.back()->data, blocks.back()->size, nullptr, small.GetGroup());
        if (arena != nullptr) {
            loaded.push_back(arena);
            continue;
        }
        // The refused image is compared with the built bytes even though its failure came from the
        // group and not from its contents.
        EXPECT_EQ(std::memcmp(blocks.back()->data, image.bytes.data(), image.bytes.size()), 0);
        break;
    }
    // Had no load been refused, all 16 arenas would be in the list and this check would fail, so
    // the comparison in the loop cannot be skipped unnoticed.
    EXPECT_LT(loaded.size(), 16u) << "the group never became full";
    // The loaded arenas are released while their blocks and the group still exist; both go away at
    // the end of the test.
    for (Arena* arena : loaded) arena->Release();
}

// A type's fix-up reads its object through 32-bit fields: an entry that
// states a smaller alignment than the type was registered with must not bring
// the object to the fix-up misaligned. Placement counts, not the stated number.
TEST(ArenaLoad, AnObjectPlacedBelowItsTypesAlignmentIsRefusedUntouched) {
    constexpr uint32_t kTypeWords = 0x2010C;
    // The callback captures nothing, so it can count only through a static. That value outlasts a
    // case, which is why the loop sets it back to zero.
    static int fixups = 0;
    ASSERT_TRUE(RegisterArenaType(
        GetArenaTypeRegistry(), kTypeWords, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
        [](void* object, ArenaIterator*) {
            ++fixups;
            // The fix-up also refuses a misaligned object, so a null result alone would not show
            // who refused. The count and the messages checked below tell the two apart.
            return reinterpret_cast<uintptr_t>(object) % alignof(uint32_t) == 0;
        },
        nullptr, alignof(uint32_t)));
    struct Case {
        const char* what;
        uint32_t fillerSize;       // a byte-aligned object before it
        uint32_t storedAlignment;  // of the object of kTypeWords
        bool loads;
    };
    // The filler follows a 20-byte light that is aligned to 4. A 1-byte filler ends at 21, which
    // is odd; a 2-byte one at 22, which is 2 mod 4; a 4-byte one at 24. In the last case the
    // stated alignment of 4 moves the object from 21 up to 24.
    const Case cases[] = {
        {"stated alignment 1 at an odd offset", 1, 1, false},
        {"stated alignment 2 at an offset of 2 mod 4", 2, 2, false},
        {"stated alignment 1 at a 4-aligned offset", 4, 1, true},
        {"stated alignment 4", 1, 4, true},
    };
    const std::string refused = "Arena image rejected: an object is placed below the alignment its type needs.";
    for (const Case& c : cases) {
        zqtest::ImageSpec spec;
        spec.arenaId = 0x8C0;
        spec.ownTypes = {kTypeLight, kTypeWords};
        spec.objects = {{kTypeLight, 20, 4, 0xA1}, {kTypeLight, c.fillerSize, 1, 0xA2}, {kTypeWords, 8, c.storedAlignment, 0xC5}};
        const zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
        // This checks the table against the builder: the object under test is the last entry, and
        // it must really be misaligned in just the cases meant to be refused. If the builder
        // packed objects otherwise, the test would stop here.
        ASSERT_EQ(image.entryOffsets.back() % 4 != 0, !c.loads) << c.what;
        zqtest::AlignedImage block(image.bytes);
        fixups = 0;
        zqtest::DispatchCapture capture;
        Arena* arena = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup());
        if (c.loads) {
            ASSERT_NE(arena, nullptr) << c.what;
            EXPECT_EQ(fixups, 1) << c.what;
            arena->Release();
            continue;
        }
        EXPECT_EQ(arena, nullptr) << c.what;
        EXPECT_EQ(fixups, 0) << c.what << ": the object never reaches its fix-up";
        EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0) << c.what;
        EXPECT_EQ(capture.messages, (std::vector<std::string>{refused, "This Arena is not supported by this build."}))
            << c.what;
        EXPECT_EQ(qv_FindArena(0x8C0), nullptr) << c.what;
    }
}

// A type's fix-up and its destruct (which follows a refused fix-up) write
// the type's record: an entry smaller than the record the type was
// registered with is refused before either runs.
TEST(ArenaLoad, AnObjectSmallerThanItsTypesRecordIsRefusedUntouched) {
    constexpr uint32_t kTypeRecord = 0x2010D;
    constexpr uint32_t kRecordSize = 12;
    static int calls = 0;
    ASSERT_TRUE(RegisterArenaType(
        GetArenaTypeRegistry(), kTypeRecord, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
        [](void* object, ArenaIterator*) {
            ++calls;
            // The callback writes 12 bytes whatever the size of the entry. For a 4-byte entry that
            // would run on past its end towards the light placed behind it.
            std::memset(object, 0x5A, kRecordSize);
            return false;
        },
        [](void* object) {
            ++calls;
            std::memset(object, 0x6B, kRecordSize);
        },
        alignof(uint32_t)));
    // The minimum size is set apart from the registration and must be in place before the first
    // load, as the loads are what check it.
    SetArenaTypeMinimumSize(GetArenaTypeRegistry()->Find(kTypeRecord), kRecordSize);
    struct Case {
        const char* what;
        uint32_t size;
        bool reachesFixup;
    };
    // The limit itself is accepted: with a record of 12 bytes, an entry of 11 is refused and one
    // of 12 goes on to its fix-up.
    const Case cases[] = {
        {"an entry of 4 bytes", 4, false},
        {"an entry one byte short", kRecordSize - 1, false},
        {"an entry of the record's size", kRecordSize, true},
        {"a larger entry", 20, true},
    };
    for (const Case& c : cases) {
        zqtest::ImageSpec spec;
        spec.arenaId = 0x8D0;
        spec.ownTypes = {kTypeLight, kTypeRecord};
        spec.objects = {{kTypeLight, 20, 4, 0xA1}, {kTypeRecord, c.size, 4, 0xC5}, {kTypeLight, 16, 4, 0xA2}};
        const zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
        zqtest::AlignedImage block(image.bytes);
        calls = 0;
        zqtest::DispatchCapture capture;
        EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup()), nullptr)
            << c.what;
        EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0) << c.what;
        // One call is the failed fix-up, the other the destruct that follows it. Both wrote over
        // the object, so the byte comparison above also covers the restore.
        EXPECT_EQ(calls, c.reachesFixup ? 2 : 0) << c.what << ": a fix-up and its destruct, or neither";
        if (!c.reachesFixup) {
            EXPECT_EQ(capture.messages, (std::vector<std::string>{"Arena image rejected: an object is smaller than its "
                                                                  "type's record.",
                                                                  "This Arena is not supported by this build."}))
                << c.what;
        }
        EXPECT_EQ(qv_FindArena(0x8D0), nullptr) << c.what;
    }
}

// Each object's fix-up writes into it, and a refused load's destructs read
// it again: two entries sharing bytes would see each other's writes (a
// device object made for one lost to the other's clean-up). Entries out of
// position order but apart still load.
TEST(ArenaLoad, ObjectsSharingBytesAreRefusedUntouched) {
    struct Case {
        const char* what;
        int moved;           // entry of the three lights given another position
        int onto;            // the light whose position it takes
        uint32_t shift;      // bytes past that position
        bool loads;
    };
    // In the last row, -1 marks the swap and no single light is moved; onto and shift are not used
    // there.
    const Case cases[] = {
        {"the last light onto the first", 2, 0, 0, false},
        {"the last light half over the middle one", 2, 1, 8, false},
        {"the first light onto the last", 0, 2, 0, false},
        {"the first and last lights swapped", -1, -1, 0, true},
    };
    for (const Case& c : cases) {
        zqtest::ImageSpec spec;
        spec.arenaId = 0x8E0;
        spec.ownTypes = {kTypeLight};
        spec.objects = {{kTypeLight, 16, 4, 0xA1}, {kTypeLight, 16, 4, 0xA2}, {kTypeLight, 16, 4, 0xA3}};
        zqtest::BuiltImage image = zqtest::BuildArenaImage(spec);
        // The lights' dictionary indexes are looked up by type, so the test does not rely on the
        // lights being the first entries of the image.
        std::vector<uint32_t> lights;
        for (uint32_t i = 0; i < image.entryTypes.size(); ++i)
            if (image.entryTypes[i] == kTypeLight) lights.push_back(i);
        ASSERT_EQ(lights.size(), 3u);
        // A dictionary entry is 24 bytes and begins with its stored position, so a store through
        // this pointer moves the object and changes nothing else in the entry.
        const auto entry = [&](int light) { return image.bytes.data() + image.dictOffset + 24 * lights[light]; };
        if (c.moved >= 0) {
            // With a shift of 8, the 16-byte light starts in the middle of the other one, so the
            // two share that light's last 8 bytes.
            StoreU32(entry(c.moved), image.entryOffsets[lights[c.onto]] + c.shift);
        } else {
            // entryOffsets keeps the positions as built and does not follow the stores, so the
            // swap needs no temporary. The positions then fall where they used to rise, yet no two
            // ranges touch.
            StoreU32(entry(0), image.entryOffsets[lights[2]]);
            StoreU32(entry(2), image.entryOffsets[lights[0]]);
        }
        zqtest::AlignedImage block(image.bytes);
        zqtest::DispatchCapture capture;
        Arena* arena = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup());
        EXPECT_EQ(arena != nullptr, c.loads) << c.what;
        if (arena != nullptr) {
            arena->Release();
            continue;
        }
        EXPECT_EQ(std::memcmp(block.data, image.bytes.data(), image.bytes.size()), 0) << c.what;
        EXPECT_EQ(capture.messages, (std::vector<std::string>{"Arena image rejected: two objects share bytes.",
                                                              "This Arena is not supported by this build."}))
            << c.what;
    }
}

TEST(ArenaLoad, AnIdAlreadyInTheGroupRefusesTheLoad) {
    const zqtest::BuiltImage image = zqtest::BuildArenaImage(Spec(0x900));
    // A load relocates the image in place, so the second attempt needs its own copy of the built
    // bytes.
    zqtest::AlignedImage first(image.bytes), second(image.bytes);
    Arena* arena = Arena::InitializeFromMemoryDump(first.data, first.size, nullptr, GetDefaultArenaGroup());
    ASSERT_NE(arena, nullptr);
    zqtest::DispatchCapture capture;
    EXPECT_EQ(Arena::InitializeFromMemoryDump(second.data, second.size, nullptr, GetDefaultArenaGroup()), nullptr);
    EXPECT_EQ(capture.messages.front(), "ArenaId 0x900 already in use.");
    // The refused load must not displace the arena that already holds the id, so the lookup still
    // gives the first one.
    EXPECT_EQ(qv_FindArena(0x900), arena);
    arena->Release();
}

TEST(ArenaLoad, SeparatedResourcesMustIncludeTheDisposableBlock) {
    const zqtest::BuiltImage image = zqtest::BuildArenaImage(Spec(0xA00));
    zqtest::AlignedImage block(image.bytes);
    zqtest::DispatchCapture capture;
    // This resource carries only the main block and leaves base resource 1 null, although the
    // image describes a disposable part. The load is refused in every build; the two messages are
    // expected only where debug checks are compiled in.
    EXPECT_EQ(Arena::InitializeFromMemoryDump(qv::Resource(block.data), nullptr, nullptr), nullptr);
    EXPECT_EQ(capture.ReportedMessage("Arena ResourceDescriptor specifies disposable memory but none has been provided"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(capture.ReportedMessage("Require base resource 1 for arena"), zqtest::kDebugChecksCompiled);

    // The same block now loads once the disposable pointer is filled in, which also shows that the
    // refused attempt left the image usable.
    qv::Resource resource(block.data);
    resource.GetBaseResource(1) = block.data + image.mainSize;
    Arena* arena = Arena::InitializeFromMemoryDump(resource, nullptr, nullptr);
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->GetEntryObject(1), block.data + image.mainSize + image.entryOffsets[1]);
    arena->Release();
}

}  // namespace
