// Static atom tables: sizes, registration, probing and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/atom/process_atom_table.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/memory/fnv_hash.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::atom::qvINVALID_ATOM_ID;
using qv::core::atom::StaticAtomTable;

// The size MinTableSizeForAverageAtomLength gives, usable as a constant.
constexpr uint32_t MinSize(uint32_t numAtomIDs, uint32_t averageLength) {
    // For 8 ids at 8 bytes a string this gives 24 + 48 + 64 = 136. It has to be constexpr because
    // the tests pass it as the template argument of TableBlock.
    return StaticAtomTable::kHeaderSize + 6 * numAtomIDs + numAtomIDs * averageLength;
}

// A table object with its buffer right behind it, as tables sit in arenas.
template <uint32_t kBufferSize>
struct TableBlock {
    StaticAtomTable table;
    alignas(4) uint8_t buffer[kBufferSize];
    // Passes the true buffer size, so a block is refused when kBufferSize is below the minimum for
    // numAtomIDs.
    bool Init(uint16_t numAtomIDs) { return table.Initialize(buffer, kBufferSize, numAtomIDs); }
};

// Strings whose home slots in a table of `numAtomIDs` ids are equal.
std::vector<std::string> CollidingStrings(uint16_t numAtomIDs, uint32_t slot, size_t count) {
    std::vector<std::string> out;
    // Tries s0, s1, s2 and so on until enough of them land on the slot. The slot must be below
    // numAtomIDs, or no remainder can match and the loop does not end.
    for (int i = 0; out.size() < count; ++i) {
        std::string s = "s";
        s += std::to_string(i);
        // Has to repeat the hash and modulo of the table itself; the collision test confirms the
        // match through HashIDArrayIndex.
        if (qv::QvHash32String(s.c_str(), qv::kFnv32OffsetBasis) % numAtomIDs == slot) out.push_back(s);
    }
    return out;
}

TEST(StaticAtomTable, SizesOfTables) {
    // Header 24, plus 6 * 50 = 300 for the ids, plus 2000 string bytes.
    EXPECT_EQ(StaticAtomTable::MinTableSizeForTotalAtomLength(50, 2000), 2324u);
    // 24 + 6 * 500 + 500 * 32 = 19024.
    EXPECT_EQ(StaticAtomTable::MinTableSizeForAverageAtomLength(500, 32), 19024u);

    // The process-wide table: 500 ids, 19,040 bytes, 16,016 string bytes.
    ASSERT_TRUE(qv::core::atom::InitializeProcessAtomTable());
    StaticAtomTable* process = qv::core::atom::GetProcessAtomTable();
    EXPECT_EQ(process->NumAtomIDs(), 500);
    // 19040 - 24 - 3000 = 16016. The sum is checked rather than the free bytes alone, because the
    // table is shared by the whole process and may already hold strings.
    EXPECT_EQ(process->BytesAvailable() + process->BytesUsedByAtomStrings(), 16016u);
    // A second start keeps what the table holds.
    const uint16_t id = process->Register("process-wide");
    ASSERT_TRUE(qv::core::atom::InitializeProcessAtomTable());
    // A second start that cleared the table would lose the string, and the lookup would no longer
    // give this id.
    EXPECT_EQ(process->At("process-wide"), id);
}

TEST(StaticAtomTable, InitializeRefusesSmallBuffers) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // The smallest buffer for 10 ids: the header of 24 bytes, then per id 6 bytes of bookkeeping
    // and an average string length of 2, 104 bytes together.
    TableBlock<24 + 8 * 10> block;
    // One byte short of the minimum, 103 instead of 104, to pin the exact limit.
    EXPECT_FALSE(block.table.Initialize(block.buffer, 24 + 8 * 10 - 1, 10));
    EXPECT_TRUE(capture.Reported("bufferSizeInBytes >= MinTableSizeForAverageAtomLength(numAtomIDs, 2)"));
    EXPECT_FALSE(block.table.IsInitialized());
    // The same object can be initialized after a refusal, as the refused call left it
    // uninitialized.
    EXPECT_TRUE(block.Init(10));
    // 104 - 24 - 60 leaves 20 bytes for strings.
    EXPECT_EQ(block.table.BytesAvailable(), 20u);
}

TEST(StaticAtomTable, AutomaticIdsAndRepeatedStrings) {
    TableBlock<MinSize(8, 8)> block;
    ASSERT_TRUE(block.Init(8));
    // Automatic ids start at 0 and take the lowest free one.
    EXPECT_EQ(block.table.Register("alpha"), 0);
    EXPECT_EQ(block.table.Register("beta"), 1);
    const uint32_t used = block.table.BytesUsedByAtomStrings();
    // Terminators count as string space: 5 + 1 for alpha and 4 + 1 for beta.
    EXPECT_EQ(used, 11u);
    // The same string again uses no id and no string space.
    EXPECT_EQ(block.table.Register("alpha"), 0);
    EXPECT_EQ(block.table.NumAtoms(), 2);
    EXPECT_EQ(block.table.BytesUsedByAtomStrings(), used);
    // The typed uint16_t selects the lookup by id. A bare 0 would convert equally well to a null
    // string pointer and make the call ambiguous.
    EXPECT_STREQ(block.table.At(uint16_t{1}), "beta");
    EXPECT_EQ(block.table.At("beta"), 1);
    // Comparison is exact: case matters.
    EXPECT_FALSE(block.table.Exists("Alpha"));
}

TEST(StaticAtomTable, ExplicitIdThenAutomaticIdsFillAroundIt) {
    TableBlock<MinSize(8, 8)> block;
    ASSERT_TRUE(block.Init(8));
    // With an id given, Register answers whether it succeeded; without one it returns the id it
    // chose.
    EXPECT_TRUE(block.table.Register("one", 1));
    EXPECT_EQ(block.table.Register("first"), 0);
    // Id 1 was taken explicitly, so the automatic choice goes from 0 straight to 2.
    EXPECT_EQ(block.table.Register("second"), 2);
    EXPECT_STREQ(block.table.At(uint16_t{1}), "one");
}

TEST(StaticAtomTable, CollisionsProbeOnAndWrapToSlotZero) {
    constexpr uint16_t kIds = 7;
    TableBlock<MinSize(kIds, 8)> block;
    ASSERT_TRUE(block.Init(kIds));
    // Three strings that all start at the last slot, 6 of 0 to 6, so the second one already has to
    // wrap around.
    const std::vector<std::string> strings = CollidingStrings(kIds, kIds - 1, 3);
    for (const std::string& s : strings) {
        // Guards the helper: if its hash differed from the table's, the strings would not collide
        // and the test would prove nothing.
        ASSERT_EQ(block.table.HashIDArrayIndex(s.c_str()), kIds - 1);
        ASSERT_NE(block.table.Register(s.c_str()), qvINVALID_ATOM_ID);
    }
    // Home slot 6, then slots 0 and 1: every one stays findable.
    for (size_t i = 0; i < strings.size(); ++i) {
        // Left unset on purpose of the lookup: FindID fills it when it finds the string, and the
        // next two checks cover both the result and the value.
        uint16_t id;
        EXPECT_TRUE(block.table.FindID(strings[i].c_str(), id));
        // Ids follow the order of registration, not the slot, so the string in slot 6 has id 0 and
        // the one in slot 0 has id 1.
        EXPECT_EQ(id, i);
    }
}

TEST(StaticAtomTable, ExistsIsFalseAtAndAboveCapacity) {
    TableBlock<MinSize(4, 4)> block;
    ASSERT_TRUE(block.Init(4));
    // Fills every id, so that 3 is the highest one in use and the ids tested below are refused for
    // their range alone.
    for (const char* s : {"a", "b", "c", "d"}) block.table.Register(s);
    EXPECT_TRUE(block.table.Exists(uint16_t{3}));
    // Covers the first ids past the capacity and the top end of the 16-bit range.
    for (uint16_t id : {4, 5, 0xFFFE, 0xFFFF}) EXPECT_FALSE(block.table.Exists(id)) << id;
}

TEST(StaticAtomTable, UnknownStringGivesTheInvalidId) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    constexpr uint16_t kIds = 5;
    TableBlock<MinSize(kIds, 8)> block;
    ASSERT_TRUE(block.Init(kIds));
    // A probe that walks over occupied slots must not hand back their id.
    const std::vector<std::string> strings = CollidingStrings(kIds, 2, 3);
    block.table.Register(strings[0].c_str());
    block.table.Register(strings[1].c_str());
    // The third string shares home slot 2 with the two registered ones, so the search passes slots
    // 2 and 3 and ends at the empty slot 4.
    EXPECT_EQ(block.table.At(strings[2].c_str()), qvINVALID_ATOM_ID);
    EXPECT_TRUE(capture.ReportedMessage("Atom '" + strings[2] + "' has not been registered."));
    // Id 4 is within the capacity of 5 but was never given out; only 0 and 1 are in use.
    EXPECT_EQ(block.table.At(uint16_t{4}), nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Atom id 4 does not exist."));
}

TEST(StaticAtomTable, RefusalsLeaveTheTableUnchanged) {
    ZQ_NEEDS_ASSERTIONS();
    // One refusal: the call to make and the assertion text it must report. The lambdas capture
    // nothing, which lets them convert to the plain function pointer.
    struct Case {
        const char* name;
        const char* expression;
        bool (*act)(StaticAtomTable&);
    };
    // The cases count on a table of 4 ids in which "zero" already holds id 0. String space is 4 *
    // 8 = 32 bytes, of which "zero" uses 5, so the string of 40 characters cannot fit in the
    // remaining 27.
    const Case cases[] = {
        {"id out of range", "atomID < numAtomIDs",
         [](StaticAtomTable& t) { return t.Register("new", uint16_t{4}); }},
        {"id taken", "!Exists(atomID)", [](StaticAtomTable& t) { return t.Register("new", uint16_t{0}); }},
        {"string under another id", "atomID == foundAtomID",
         [](StaticAtomTable& t) { return t.Register("zero", uint16_t{2}); }},
        {"string too long", "strLen < BytesAvailable()",
         [](StaticAtomTable& t) { return t.Register(std::string(40, 'x').c_str(), uint16_t{2}); }},
    };
    for (const Case& c : cases) {
        // Capture and table are made anew for every case, so a report or an atom from an earlier
        // case cannot satisfy a later one.
        zqtest::DispatchCapture capture;
        TableBlock<MinSize(4, 8)> block;
        ASSERT_TRUE(block.Init(4));
        block.table.Register("zero");
        const uint32_t used = block.table.BytesUsedByAtomStrings();
        EXPECT_FALSE(c.act(block.table)) << c.name;
        EXPECT_TRUE(capture.Reported(c.expression)) << c.name;
        EXPECT_EQ(block.table.NumAtoms(), 1) << c.name;
        // Together with the atom count this shows that a refusal comes before anything is written:
        // neither an id nor string space is consumed.
        EXPECT_EQ(block.table.BytesUsedByAtomStrings(), used) << c.name;
    }
}

TEST(StaticAtomTable, FullTableRefusesNewAtoms) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    TableBlock<MinSize(3, 8)> block;
    ASSERT_TRUE(block.Init(3));
    // These use 6 of the 24 string bytes, so the refusal that follows comes from the lack of ids
    // and not of space.
    for (const char* s : {"a", "b", "c"}) block.table.Register(s);
    EXPECT_FALSE(block.table.CanRegisterNewAtom("d"));
    EXPECT_EQ(block.table.Register("d"), qvINVALID_ATOM_ID);
    EXPECT_TRUE(capture.ReportedMessage("No free atom id's, so can't register the new atom 'd'."));
    // A known string is looked up before a free id is needed, so a full table still answers for
    // it.
    EXPECT_EQ(block.table.Register("b"), 1);
}

TEST(StaticAtomTable, UninitialisedTableReportsEveryUse) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // Initialize is deliberately not called, so every call below meets a table without a buffer.
    StaticAtomTable table;
    EXPECT_EQ(table.Register("a"), qvINVALID_ATOM_ID);
    EXPECT_TRUE(capture.ReportedMessage("NULL table pointer. Initialize may not have been called."));
    // The failed expression is reported alongside the message, and both can be matched in the same
    // capture.
    EXPECT_TRUE(capture.Reported("(Members*)0 != table"));
    EXPECT_FALSE(table.Exists(uint16_t{0}));
    EXPECT_EQ(table.At(uint16_t{0}), nullptr);
}

TEST(StaticAtomTable, RegisterAtomsWithCopiesInIdOrder) {
    TableBlock<MinSize(8, 8)> from;
    TableBlock<MinSize(8, 8)> to;
    ASSERT_TRUE(from.Init(8));
    ASSERT_TRUE(to.Init(8));
    // Registered with the higher id first, so id order and registration order differ in the
    // source.
    from.table.Register("three", 3);
    from.table.Register("one", 1);
    to.table.Register("one");  // already there: keeps its id
    // Ids do not carry over: strings are registered by text, so "one" goes from 1 to its existing
    // 0 and "three" from 3 to the next free id, 1.
    from.table.RegisterAtomsWith(to.table);
    EXPECT_EQ(to.table.At("one"), 0);
    EXPECT_EQ(to.table.At("three"), 1);
    EXPECT_EQ(to.table.NumAtoms(), 2);
}

}  // namespace
