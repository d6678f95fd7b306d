// Arenas laid out in caller memory: the refusals of Initialize, adding and
// allocating objects, enumeration, release, and the null arena.
#include "engine/arena/core/arena.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/core/resource/resource_allocator.h"
#include "tests/engine/arena/core/arena_test_env.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;
using zqtest::kTypeLight;
using zqtest::kTypeMesh;

// The initializer exists for its effect: it registers the environment before main runs the tests.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new zqtest::ArenaModuleEnvironment);

// A live arena with its sections in front of it and its own memory.
struct LiveArena {
    // The sections are written first because both the size calculation and Initialize read them.
    // Those two calls must get the same arguments, or the memory would not match the layout. A
    // refused Initialize leaves arena null, which the tests check.
    LiveArena(uint32_t id, uint32_t dictSize, qv::ResourceDescriptor pool, ArenaGroup* group) {
        const uint32_t types[] = {kTypeMesh, kTypeLight};
        WriteArenaSectionsBlock(sections, id, types, 2, nullptr, 0);
        descriptor = Arena::GetResourceDescriptor(dictSize, false, id, sections, pool);
        resource = qv::GetDefaultAllocator()->Allocate(descriptor, "test arena");
        arena = Arena::Initialize(resource, dictSize, false, id, sections, pool, group);
    }
    ~LiveArena() {
        // GetNative is null once an arena has been released, so a test may release its arena
        // itself without a second release here. The memory is freed last, since the arena's record
        // lies in it.
        if (arena != nullptr && arena->GetNative() != nullptr) arena->Release();
        qv::GetDefaultAllocator()->Free(resource);
    }
    // Room to spare for the 144 bytes that a sections block with two own types takes.
    alignas(4) uint8_t sections[256];
    qv::ResourceDescriptor descriptor;
    qv::Resource resource;
    Arena* arena = nullptr;
};

// The main part is aligned to 16. A disposable part gets alignment 8 if it has any bytes, and
// otherwise 1, so an absent part asks for nothing.
qv::ResourceDescriptor Pool(uint32_t main, uint32_t disposable = 0) {
    qv::ResourceDescriptor pool(main, 16);
    pool.GetBaseResourceDescriptor(1) = {disposable, disposable ? 8u : 1u};
    return pool;
}

TEST(Arena, InitializeLaysTheArenaOutBehindItsRecord) {
    LiveArena live(0x100, 8, Pool(256), GetDefaultArenaGroup());
    Arena* arena = live.arena;
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(std::memcmp(arena, kArenaTemplate, kArenaTemplateSize), 0);
    EXPECT_EQ(arena->GetArenaId(), 0x100u);
    EXPECT_EQ(arena->GetNumEntries(), 0u);
    EXPECT_EQ(arena->GetDictCapacity(), 8u);
    // Record, sections (136 + 8 for two own types), pool, dictionary.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(arena->GetDict()) - reinterpret_cast<uint8_t*>(arena), 152 + 144 + 256);
    EXPECT_EQ(arena->GetResourceDescriptor(), live.descriptor);
    // Record and sections end at 296, which counts as 304 once rounded up to the pool's alignment
    // of 16. With 256 for the pool and 8 entries of 24 bytes that makes 752, while the dictionary,
    // placed at 552, ends at 744.
    EXPECT_EQ(arena->GetResourceDescriptor().GetSize(), 152u + 144 + 8 /*to 16*/ + 256 + 8 * 24);
    // A new arena counts only its record as used, so its first allocation starts from offset 152.
    EXPECT_EQ(arena->GetResourcesUsed().GetSize(), 152u);
    EXPECT_EQ(qv_FindArena(0x100), arena);
    EXPECT_EQ(arena->GetArenaGroup(), GetDefaultArenaGroup());

    const qv::Resource first = arena->Allocate(qv::ResourceDescriptor(40, 16));
    EXPECT_EQ(first.GetMainMemory(), reinterpret_cast<uint8_t*>(arena) + 160) << "152 rounded up to 16";
    EXPECT_EQ(first.GetBaseResource(1), nullptr);
}

TEST(Arena, InitializeRefusesBadIdsAndOversizedDictionaries) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // This arena holds the id 0x200 while the cases run, so that the second one meets a duplicate.
    LiveArena taken(0x200, 1, Pool(0), GetDefaultArenaGroup());
    ASSERT_NE(taken.arena, nullptr);
    struct Case {
        uint32_t id, dictSize;
        const char* message;
    };
    const Case cases[] = {
        {0, 4, "Arena ID must be non-zero"},
        {0x200, 4, "ArenaId 0x200 already in use."},
        {0x201, 0x400001, "Dictionary size too big."},
    };
    for (const Case& c : cases) {
        capture.Clear();
        // 1024 bytes are enough for a dictionary of 4 entries but far from enough for 0x400001
        // entries of 24 bytes, about 100 million. That case has to be refused before the
        // dictionary is written.
        alignas(16) uint8_t memory[1024] = {};
        alignas(4) uint8_t sections[136];
        WriteArenaSectionsBlock(sections, c.id, nullptr, 0, nullptr, 0);
        EXPECT_EQ(Arena::Initialize(qv::Resource(memory), c.dictSize, false, c.id, sections, Pool(0),
                                    GetDefaultArenaGroup()),
                  nullptr)
            << c.message;
        EXPECT_TRUE(capture.ReportedMessage(c.message)) << c.message;
    }
    EXPECT_EQ(qv_FindArena(0x200), taken.arena);

    // The largest dictionary an id can address is accepted (a virtual arena
    // keeps the memory to the record and the dictionary).
    const qv::ResourceDescriptor descriptor =
        Arena::GetResourceDescriptor(0x400000, true, 0x202, nullptr, qv::ResourceDescriptor());
    EXPECT_EQ(descriptor.GetSize(), 152u + 0x400000u * 24);
    // aligned_alloc wants a size that is a multiple of the alignment, so 100663448 bytes are
    // rounded up to 100663456.
    void* memory = std::aligned_alloc(16, (descriptor.GetSize() + 15) / 16 * 16);
    Arena* big = Arena::Initialize(qv::Resource(memory), 0x400000, true, 0x202, nullptr, qv::ResourceDescriptor(),
                                   GetDefaultArenaGroup());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetDictCapacity(), 0x400000u);
    EXPECT_TRUE(big->IsVirtual());
    big->Release();
    std::free(memory);
}

TEST(Arena, AnObjectWithADisposablePartTakesTwoEntries) {
    LiveArena live(0x300, 8, Pool(512, 64), nullptr);
    Arena* arena = live.arena;
    ASSERT_NE(arena, nullptr);
    qv::ResourceDescriptor meshDescriptor(48, 16);
    meshDescriptor.GetBaseResourceDescriptor(1) = {24, 8};
    const qv::Resource mesh = arena->Allocate(meshDescriptor);
    ASSERT_NE(mesh.GetBaseResource(1), nullptr);
    const qv::Resource light = arena->Allocate(qv::ResourceDescriptor(16, 4));

    EXPECT_EQ(arena->AddObject(light, kTypeLight, qv::ResourceDescriptor(16, 4)), 0u);
    // The disposable part is entered first, as entry 1, and the mesh follows as entry 2. Callers
    // get the index of the latter, from which the former is found by stepping back.
    EXPECT_EQ(arena->AddObject(mesh, kTypeMesh, meshDescriptor), 2u) << "the index of the object's own entry";
    ASSERT_EQ(arena->GetNumEntries(), 3u);
    EXPECT_EQ(arena->GetDict()[1].GetTypeId(), 0x10030u);
    EXPECT_EQ(arena->GetDict()[1].GetSize(), 24u);
    EXPECT_EQ(arena->GetEntryObject(1), mesh.GetBaseResource(1));
    EXPECT_EQ(arena->GetEntryObject(2), mesh.GetMainMemory());
    // An entry made by AddObject carries no index into the own types, even though the mesh type is
    // listed there.
    EXPECT_EQ(arena->GetDict()[2].GetTypeIndex(), ArenaDictEntry::kNoTypeIndex);

    ExportedObject exported;
    ASSERT_TRUE(arena->GetExportedObjectByIndex(2, &exported));
    EXPECT_EQ(exported.typeId, kTypeMesh);
    EXPECT_EQ(exported.object, mesh.GetMainMemory());
    EXPECT_EQ(exported.resource.GetBaseResource(1), mesh.GetBaseResource(1));
    EXPECT_EQ(exported.resourceDescriptor.GetBaseResourceDescriptor(1), (qv::BaseResourceDescriptor{24, 8}));
    ASSERT_TRUE(arena->GetExportedObjectByIndex(0, &exported));
    EXPECT_EQ(exported.object, light.GetMainMemory());
    EXPECT_EQ(exported.resource.GetBaseResource(1), nullptr) << "the walk stops at the previous object";

    ExportedObject untouched;
    // 77 is a marker: index 3 is one past the last entry, and a failed export must leave the
    // caller's structure as it was.
    untouched.typeId = 77;
    EXPECT_FALSE(arena->GetExportedObjectByIndex(3, &untouched));
    EXPECT_EQ(untouched.typeId, 77u);

    // Entries hold reference handles that the object ids resolve through.
    EXPECT_EQ(arena->IdToObject(MakeObjectId(0, 2)), mesh.GetMainMemory());
    EXPECT_EQ(arena->IdToRef32<char>(MakeObjectId(0, 0)).Get(), light.GetMainMemory());
    qv::core::ref::RefBlock block;
    ASSERT_TRUE(qv::core::ref::RefTable::FindBlock(arena->GetEntryRef(2), &block));
    EXPECT_EQ(block.owner, arena);
    // The handles of the entries begin one past the first handle of the block, so entry 2 has the
    // handle first + 3.
    EXPECT_EQ(arena->GetEntryRef(2) - block.first - 1, 2u) << "a handle maps back to its entry";
}

TEST(Arena, SharedAddressesAreAllowedOnlyForRawObjects) {
    zqtest::DispatchCapture capture;
    LiveArena live(0x301, 8, Pool(64), nullptr);
    Arena* arena = live.arena;
    const qv::Resource blob = arena->Allocate(qv::ResourceDescriptor(16, 4));
    arena->AddObject(blob, QVOBJECTTYPE_RAW, qv::ResourceDescriptor(16, 4));
    arena->AddObject(blob, QVOBJECTTYPE_RAW, qv::ResourceDescriptor(16, 4));
    EXPECT_TRUE(capture.asserts.empty());
    // Neither mesh may share the address, so each of these two calls reports once. The second is
    // reported a single time although three entries already have its address.
    arena->AddObject(blob, kTypeMesh, qv::ResourceDescriptor(16, 4));
    arena->AddObject(blob, kTypeMesh, qv::ResourceDescriptor(16, 4));
    ASSERT_EQ(capture.asserts.size(), zqtest::WhereChecked(2u)) << "each later object meets the first with its address";
    if (zqtest::kDebugChecksCompiled) {
        const std::string& message = capture.asserts[0].message;
        // The address differs from run to run, so only the text around it is compared; rfind from
        // position 0 tests for a prefix.
        EXPECT_EQ(message.rfind("Object 0x", 0), 0u) << message;
        EXPECT_NE(message.find(" already is in the arena!"), std::string::npos) << message;
    }
}

TEST(Arena, AFullDictionaryAddsNothing) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    LiveArena live(0x302, 2, Pool(128, 64), nullptr);
    Arena* arena = live.arena;
    qv::ResourceDescriptor two(16, 4);
    two.GetBaseResourceDescriptor(1) = {8, 4};
    const qv::Resource a = arena->Allocate(qv::ResourceDescriptor(16, 4));
    const qv::Resource b = arena->Allocate(two);
    ASSERT_EQ(arena->AddObject(a, kTypeLight, qv::ResourceDescriptor(16, 4)), 0u);
    EXPECT_EQ(arena->AddObject(b, kTypeMesh, two), kInvalidEntryIndex) << "needs two entries, one is free";
    EXPECT_TRUE(capture.ReportedMessage("Dictionary full"));
    // The refusal comes before anything is entered: no disposable entry is left behind without its
    // object, and the last entry stays free.
    EXPECT_EQ(arena->GetNumEntries(), 1u);
    // The same main memory without its disposable part needs one entry only, so it fits in the
    // last one and fills the dictionary.
    EXPECT_EQ(arena->AddObject(qv::Resource(b.GetMainMemory()), kTypeLight, qv::ResourceDescriptor(16, 4)), 1u);
    EXPECT_EQ(arena->AddObject(a, QVOBJECTTYPE_RAW, qv::ResourceDescriptor(16, 4)), kInvalidEntryIndex);
}

TEST(Arena, AllocationsBeyondTheArenaAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    LiveArena live(0x303, 1, Pool(64), nullptr);
    Arena* arena = live.arena;
    ASSERT_NE(arena->Allocate(qv::ResourceDescriptor(60, 4)).GetMainMemory(), nullptr);
    const qv::ResourceDescriptor used = arena->GetResourcesUsed();
    // The first allocations follow the record, so the room is the whole
    // main block behind it.
    EXPECT_EQ(arena->Allocate(qv::ResourceDescriptor(arena->GetResourceDescriptor().GetSize() - 212 + 1, 4)).GetMainMemory(),
              nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Overflowed while allocating from arena"));
    EXPECT_EQ(arena->GetResourcesUsed(), used) << "a refused request uses nothing";
    // The main size is 0, so the request can fail only for want of disposable memory.
    qv::ResourceDescriptor disposable(0, 1);
    disposable.GetBaseResourceDescriptor(1) = {8, 4};
    EXPECT_EQ(arena->Allocate(disposable).GetBaseResource(1), nullptr) << "the arena has no disposable memory";
}

TEST(Arena, AVirtualArenaCannotAllocate) {
    zqtest::DispatchCapture capture;
    alignas(16) uint8_t memory[152 + 4 * 24];
    Arena* arena =
        Arena::Initialize(qv::Resource(memory), 4, true, 0x304, nullptr, qv::ResourceDescriptor(), nullptr);
    ASSERT_NE(arena, nullptr);
    // A virtual arena counts all its memory as used from the start, which leaves nothing to
    // allocate from.
    EXPECT_EQ(arena->GetResourcesUsed(), arena->GetResourceDescriptor());
    EXPECT_EQ(arena->Allocate(qv::ResourceDescriptor(4, 4)).GetMainMemory(), nullptr);
    EXPECT_EQ(capture.ReportedMessage("Cannot allocate space in a virtual arena"), zqtest::kDebugChecksCompiled);
    // The object lives on the stack, outside the arena's memory. A virtual arena can list it, but
    // its lifetime stays with its owner, so the release must not destruct it.
    int outside = 0;
    arena->AddObject(qv::Resource(&outside), kTypeLight, qv::ResourceDescriptor(4, 4));
    zqtest::DestructLog::Objects().clear();
    arena->Release();
    EXPECT_TRUE(zqtest::DestructLog::Objects().empty()) << "objects of a virtual arena are not destructed";
}

TEST(Arena, ReleaseDestructsLastToFirstAndLeavesTheGroup) {
    LiveArena live(0x305, 4, Pool(64), GetDefaultArenaGroup());
    Arena* arena = live.arena;
    const qv::Resource a = arena->Allocate(qv::ResourceDescriptor(8, 4));
    const qv::Resource b = arena->Allocate(qv::ResourceDescriptor(8, 4));
    arena->AddObject(a, kTypeLight, qv::ResourceDescriptor(8, 4));
    // The null object has no memory and sits between the two real ones; the release has to pass
    // over it without a logged destruct.
    arena->AddObject(qv::Resource(), QVOBJECTTYPE_NULL, qv::ResourceDescriptor());
    arena->AddObject(b, kTypeMesh, qv::ResourceDescriptor(8, 4));
    zqtest::DestructLog::Objects().clear();
    // The handle is fetched while the arena is still live, to be resolved again after the release.
    const qv::core::ref::RefHandle handle = arena->GetEntryRef(0);
    arena->Release();
    EXPECT_EQ(zqtest::DestructLog::Objects(), (std::vector<void*>{b.GetMainMemory(), a.GetMainMemory()}));
    EXPECT_EQ(qv_FindArena(0x305), nullptr);
    // The record can still be read because its memory belongs to live and not to the arena. The
    // destructor of LiveArena relies on this same null.
    EXPECT_EQ(arena->GetNative(), nullptr);
    EXPECT_EQ(qv::core::ref::RefTable::Resolve(handle), nullptr) << "its references are gone with it";
}

TEST(Arena, TheNullArenaResolvesTheNullId) {
    Arena* nullArena = ArenaManager().Data().GetNullArena();
    ASSERT_NE(nullArena, nullptr);
    EXPECT_EQ(nullArena->GetArenaId(), QVARENA_ARENA_ID_NULL);
    EXPECT_EQ(nullArena->GetNumEntries(), 1u);
    // 152 bytes of record and 136 of sections without own types; the dictionary follows directly.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(nullArena->GetDict()) - reinterpret_cast<uint8_t*>(nullArena), 288);
    EXPECT_EQ(qv_FindArena(QVARENA_ARENA_ID_NULL), nullArena);

    LiveArena live(0x306, 1, Pool(16), nullptr);
    // 0x400000 is also the largest dictionary size, so own entries end at index 0x3FFFFF and none
    // can have the null id. It resolves through the null arena even for an arena that is in no
    // group.
    EXPECT_EQ(kNullObjectId, 0x400000u);
    EXPECT_EQ(live.arena->IdToObject(kNullObjectId), nullptr);
    EXPECT_TRUE(live.arena->IdToRef32<int>(kNullObjectId).IsNull());
}

TEST(Arena, IdsOutsideTheArenaTablesAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    LiveArena live(0x307, 2, Pool(16), nullptr);
    const qv::Resource a = live.arena->Allocate(qv::ResourceDescriptor(8, 4));
    live.arena->AddObject(a, kTypeLight, qv::ResourceDescriptor(8, 4));
    EXPECT_EQ(live.arena->IdToObject(MakeObjectId(0, 0)), a.GetMainMemory());
    // In order: one past the only entry, though the dictionary has room for two; one past the null
    // arena's only entry; a subreference and an external arena where there are none; and the
    // highest table number.
    for (uint32_t id : {MakeObjectId(0, 1), MakeObjectId(1, 1), MakeObjectId(2, 0), MakeObjectId(3, 0),
                        MakeObjectId(1023, 0)}) {
        capture.Clear();
        EXPECT_EQ(live.arena->IdToObject(id), nullptr) << std::hex << id;
        EXPECT_EQ(capture.asserts.size(), 1u) << std::hex << id;
    }
}

}  // namespace

namespace {

TEST(Arena, PoolSizeFormsAreDeprecatedAndUseAlignment4) {
    zqtest::DispatchCapture capture;
    alignas(4) uint8_t sections[136];
    WriteArenaSectionsBlock(sections, 0x308, nullptr, 0, nullptr, 0);
    const qv::ResourceDescriptor viaSize = Arena::GetResourceDescriptor(2, false, 0x308, sections, 30u);
    EXPECT_EQ(viaSize, Arena::GetResourceDescriptor(2, false, 0x308, sections, qv::ResourceDescriptor(30, 4)));
    // The arena lies in this local buffer, so it is released by hand before the test returns.
    alignas(16) uint8_t memory[512];
    Arena* arena = Arena::Initialize(qv::Resource(memory), 2, false, 0x308, sections, 30u, nullptr);
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->GetResourceDescriptor(), viaSize);
    // One message comes from each of the two calls that pass 30u. The call with a
    // ResourceDescriptor adds none.
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_NE(capture.messages[0].find("Use Arena::GetResourceDescriptor which accepts a ResourceDescriptor instead "
                                       "of poolSize."),
              std::string::npos);
    EXPECT_NE(capture.messages[1].find("Use Arena::Initialize which accepts a ResourceDescriptor instead of poolSize."),
              std::string::npos);
    arena->Release();
}

}  // namespace
