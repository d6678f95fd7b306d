// Section records built one by one, the deprecated and default forms of the
// block functions. The test environment of this suite (save/load file) has
// opened the arena module and registered the test types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_section_records.h"
#include "engine/arena/core/arena_sections.h"
#include "engine/arena/format/arena_format.h"
#include "tests/engine/arena/passes/arena_pass_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;
using zqtest::kTypeBlob;
using zqtest::kTypeNode;
using zqtest::LiveArena;

// Compares the end of each message, so a prefix before the notice does not matter. The size test
// comes first because the subtraction would wrap for a message shorter than the text. An empty
// advice still leaves the space after the full stop: "Deprecated function
// ArenaSectionsDefaultGetSize. " and a newline.
bool Noticed(const zqtest::DispatchCapture& capture, const std::string& function, const std::string& advice) {
    const std::string text = "Deprecated function " + function + ". " + advice + "\n";
    return std::any_of(capture.messages.begin(), capture.messages.end(), [&](const std::string& m) {
        return m.size() >= text.size() && m.compare(m.size() - text.size(), text.size(), text) == 0;
    });
}

// Copies the four bytes out, so the offset needs no alignment and no pointer of another type is
// read through.
uint32_t WordAt(const uint8_t* bytes, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

// Records built one by one, placed as the block builder places them, give
// the builder's bytes.
TEST(ArenaSectionRecords, RecordsBuiltOneByOneMatchTheBlockBuilder) {
    const uint32_t ownTypes[] = {kTypeNode};
    const uint32_t externals[] = {0x3701};
    alignas(4) uint8_t expected[256];
    // 136 bytes is the block with no own types and no externals: 28 for the manifest, 12 + 4 * 5
    // for types, 12 + 8 * 3 for arenas, 28 for subreferences and 12 for atoms. Each type adds 4
    // bytes and each external arena 8, which gives 148 here.
    const uint32_t size = WriteArenaSectionsBlock(expected, 0, ownTypes, 1, externals, 1);
    ASSERT_EQ(size, 136u + 4 + 8);

    alignas(4) uint8_t built[256];
    // The filler makes a byte that no Initialize writes differ from the builder's output.
    std::memset(built, 0xCD, sizeof built);
    // The records lie back to back: types at 28, externals at 28 + 36 = 64, subreferences at 64 +
    // 44 = 108, atoms at 136, and the end at 148, which is the builder's size.
    const uint32_t types = 28, external = types + 12 + 4 * 6, subrefs = external + 12 + 8 * 4, atoms = subrefs + 28;
    ArenaSectionManifest* manifest = ArenaSectionManifest::Initialize(qv::Resource(built), 4);
    // The counts include the fixed places: 6 is five fixed types and one own type, and the 4 below
    // is three fixed arena slots and one external.
    ArenaSectionTypes* typesRecord = ArenaSectionTypes::Initialize(qv::Resource(built + types), 6);
    ArenaSectionExternalArenas* externalRecord = ArenaSectionExternalArenas::Initialize(qv::Resource(built + external), 4);
    ASSERT_TRUE(manifest && typesRecord && externalRecord);
    ASSERT_NE(ArenaSectionSubreferences::Initialize(qv::Resource(built + subrefs)), nullptr);
    ASSERT_NE(ArenaSectionAtoms::Initialize(qv::Resource(built + atoms)), nullptr);
    const uint32_t listed[] = {types, external, subrefs, atoms};
    // Each record is initialized without knowing where the others lie, so the caller fills in the
    // manifest's offsets. ArenaSectionsGetSize below is checked only after this step.
    std::memcpy(manifest->Entries(), listed, sizeof listed);
    // Own types start at entry 5 and external arenas at slot 3. The places before them are filled
    // by Initialize, as the null arena id in slot 1 shows.
    typesRecord->Entries()[5] = kTypeNode;
    externalRecord->ArenaIds()[3] = 0x3701;

    EXPECT_EQ(std::vector<uint8_t>(built, built + size), std::vector<uint8_t>(expected, expected + size));
    EXPECT_EQ(ArenaSectionsGetSize(built), size);
    EXPECT_EQ(WordAt(built, external + 12 + 4), QVARENA_ARENA_ID_NULL);
}

TEST(ArenaSectionRecords, MissingMemoryAndAnEmptyTypesRecordAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    EXPECT_EQ(ArenaSectionManifest::Initialize(qv::Resource(), 4), nullptr);
    EXPECT_EQ(ArenaSectionTypes::Initialize(qv::Resource(), 5), nullptr);
    EXPECT_EQ(ArenaSectionExternalArenas::Initialize(qv::Resource(), 3), nullptr);
    EXPECT_EQ(ArenaSectionSubreferences::Initialize(qv::Resource()), nullptr);
    EXPECT_TRUE(capture.Reported("section"));
    EXPECT_EQ(ArenaSectionAtoms::Initialize(qv::Resource()), nullptr);
    EXPECT_TRUE(capture.Reported("atomsSection"));

    alignas(4) uint8_t memory[64];
    // Starts a fresh capture, so the next report must come from the types record with a count of
    // 0. Memory is given this time, which leaves the missing place for the null type as the reason
    // to refuse.
    capture.Clear();
    EXPECT_EQ(ArenaSectionTypes::Initialize(qv::Resource(memory), 0), nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Must be space for the null type"));
}

TEST(ArenaSectionRecords, SubreferencesRecordItsFormsAndItsRecordIndex) {
    zqtest::DispatchCapture capture;
    alignas(4) uint8_t memory[kSubreferencesRecordSize];
    // Non-zero filler, so the zeros counted below must have been written by Initialize: 4 bytes of
    // type, then 24 zero bytes.
    std::memset(memory, 0xAB, sizeof memory);
    auto* record = reinterpret_cast<ArenaSectionSubreferences*>(memory);
    record->Initialize();
    EXPECT_TRUE(Noticed(capture, "Initialize", "Use ArenaSectionSubreferences::Initialize()"));
    EXPECT_EQ(record->typeReg, QVOBJECTTYPE_SECTIONSUBREFERENCES);
    EXPECT_EQ(std::count(memory + 4, memory + sizeof memory, 0), int(sizeof memory - 4));

    // The form that takes a number returns the same 28 bytes for 9 as the form without one: the
    // record has a fixed size, and the subreferences themselves are kept elsewhere.
    for (const qv::ResourceDescriptor& d :
         {ArenaSectionSubreferences::GetResourceDescriptor(), ArenaSectionSubreferences::GetResourceDescriptor(9)}) {
        EXPECT_EQ(d.GetSize(), 28u);
        EXPECT_EQ(d.GetAlignment(), 4u);
    }
    EXPECT_TRUE(Noticed(capture, "GetResourceDescriptor", "Use ArenaSectionSubreferences::GetResourceDescriptor()"));

    ArenaSectionSubreferencesRecord records[2] = {};
    // The bound is numUsed and not the length of the caller's array. Index 1 is below 2 and gives
    // its record; index 3 gives null.
    record->numUsed = 2;
    capture.Clear();
    EXPECT_EQ(record->Record(records, 1), &records[1]);
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_EQ(record->Record(records, 3), nullptr);
    // The report exists only in builds with debug checks, while the null result is expected in
    // every build. Comparing with the constant lets the test run in both.
    EXPECT_EQ(capture.ReportedMessage("Subreference record 3 does not exist (only 2 used)."), zqtest::kDebugChecksCompiled);
}

TEST(ArenaSectionRecords, DeprecatedBlockFormsReportAndBuildTheSameBlock) {
    LiveArena other(0x3702, 2, {kTypeBlob}, {}, 64);
    ASSERT_NE(other.arena, nullptr);
    zqtest::DispatchCapture capture;
    // The missing const chooses the overload: these non-const arrays pick the deprecated forms,
    // and the const pointers further down pick the current ones.
    uint32_t typeIds[] = {kTypeBlob, kTypeNode};
    Arena* externals[] = {other.arena};
    // Two types add 8 bytes and one external arena adds 8 to the fixed 136, giving the 152 bytes
    // compared at the end.
    EXPECT_EQ(ArenaSectionsGetResourceDescriptor(2, typeIds, 1, externals).GetSize(), 136u + 8 + 8);
    EXPECT_TRUE(Noticed(capture, "ArenaSectionsGetResourceDescriptor",
                        "Use ArenaSectionsGetResourceDescriptor(uint32_t numTypes, const uint32_t* typeIds, uint32_t "
                        "numExternalArenas, Arena* const * externalArenas)"));

    alignas(4) uint8_t oldForm[256];
    alignas(4) uint8_t newForm[256];
    ASSERT_EQ(ArenaSectionsInitialize(qv::Resource(oldForm), 2, typeIds, 1, externals), oldForm);
    EXPECT_TRUE(Noticed(capture, "ArenaSectionsInitialize",
                        "Use ArenaSectionsInitialize(uint32_t numTypes, const uint32_t* typeIds, uint32_t "
                        "numExternalArenas, Arena* const * externalArenas)"));
    const uint32_t* constIds = typeIds;
    Arena* const* constExternals = externals;
    ASSERT_EQ(ArenaSectionsInitialize(qv::Resource(newForm), 2, constIds, 1, constExternals), newForm);
    EXPECT_EQ(std::vector<uint8_t>(oldForm, oldForm + 152), std::vector<uint8_t>(newForm, newForm + 152));

    // The check below compares the whole message list, so the earlier deprecation notices have to
    // be gone.
    capture.Clear();
    ArenaSectionsRelease();
    EXPECT_EQ(capture.messages, std::vector<std::string>{"Temporary function ArenaSectionsRelease called"});
}

// The default block lists every registered type from entry 5 and every arena
// of the module's id map from slot 3.
TEST(ArenaSectionRecords, DefaultBlockListsEveryRegisteredTypeAndArena) {
    LiveArena first(0x3703, 2, {kTypeBlob}, {}, 64);
    LiveArena second(0x3704, 2, {kTypeBlob}, {}, 64);
    ASSERT_TRUE(first.arena && second.arena);
    // The counts are read and not written as numbers, because the registry and the id map are
    // shared with other tests, which may have added types or arenas.
    const uint32_t numTypes = GetNumRegisteredTypes();
    const uint32_t numArenas = qv_GetNumArenas();
    ASSERT_GE(numArenas, 2u);

    zqtest::DispatchCapture capture;
    const uint32_t size = ArenaSectionsDefaultGetSize();
    EXPECT_EQ(size, 136 + 4 * numTypes + 8 * numArenas);
    EXPECT_EQ(ArenaSectionsDefaultGetAlign(), 4u);
    // Words and not bytes, so the storage has the 4-byte alignment the block asks for. The extra
    // word covers a size that is not a multiple of 4.
    std::vector<uint32_t> storage(size / 4 + 1);
    auto* block = reinterpret_cast<uint8_t*>(storage.data());
    ASSERT_EQ(ArenaSectionsDefaultInitialize(qv::Resource(block)), block);
    ArenaSectionsDefaultRelease();
    for (const char* function : {"ArenaSectionsDefaultGetSize", "ArenaSectionsDefaultGetAlign",
                                 "ArenaSectionsDefaultInitialize", "ArenaSectionsDefaultRelease"})
        EXPECT_TRUE(Noticed(capture, function, "")) << function;
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_EQ(ArenaSectionsGetSize(block), size);

    std::vector<uint32_t> registered(numTypes);
    CopyRegisteredTypeIds(registered.data(), numTypes);
    // Bytes 12 and 16 of the manifest hold the offsets of the types record and the externals
    // record, counted from the start of the block.
    const uint32_t types = WordAt(block, 12);
    ASSERT_EQ(WordAt(block, types + 4), kNumFixedTypes + numTypes);
    for (uint32_t i = 0; i < numTypes; ++i) EXPECT_EQ(WordAt(block, types + 12 + 4 * (5 + i)), registered[i]) << i;

    const uint32_t external = WordAt(block, 16);
    ASSERT_EQ(WordAt(block, external + 4), kArenaSlotFirstExternal + numArenas);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < numArenas; ++i) ids.push_back(WordAt(block, external + 12 + 4 * (3 + i)));
    // Looks for the two ids anywhere in the list: other arenas may be in the map too, and no order
    // is assumed.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x3703u), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x3704u), ids.end());
}

}  // namespace
