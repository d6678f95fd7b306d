// Dynamic atom tables: blocks of 50 ids, explicit ids, the 16-bit limit and
// releasing every block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/atom/dynamic_atom_table.h"
#include "engine/core/resource/resource_allocator.h"
#include "tests/support/counting_hooks.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::atom::DynamicAtomTable;
using qv::core::atom::qvINVALID_ATOM_ID;

std::string Name(int i) {
    std::string name = "atom";
    return name += std::to_string(i);
}

TEST(DynamicAtomTable, FiftyFirstAtomOpensTheSecondTable) {
    DynamicAtomTable table(qv::GetDefaultAllocator());
    EXPECT_TRUE(table.Empty());
    for (int i = 0; i < 50; ++i) ASSERT_EQ(table.Register(Name(i).c_str()), i);
    EXPECT_EQ(table.NumTables(), 1u);
    EXPECT_EQ(table.Register("fifty-first"), 50);
    EXPECT_EQ(table.NumTables(), 2u);
    EXPECT_STREQ(table.At(uint16_t{50}), "fifty-first");
    EXPECT_EQ(table.At("fifty-first"), 50);
    // Ids 0 to 99 belong to the two tables that exist, so 100 has no table at all, while 51 falls
    // in the second table but has not been given out.
    EXPECT_FALSE(table.Exists(uint16_t{100}));
    EXPECT_FALSE(table.Exists(uint16_t{51}));
    EXPECT_EQ(table.NumAtoms(), 51);
    // A known string gets its old id back, even though new atoms now go to the second table.
    EXPECT_EQ(table.Register(Name(7).c_str()), 7);
}

TEST(DynamicAtomTable, StringBytesRunningOutSkipsTheRestOfATable) {
    DynamicAtomTable table(qv::GetDefaultAllocator());
    const std::string big(700, 'x');
    EXPECT_EQ(table.Register((big + "1").c_str()), 0);
    EXPECT_EQ(table.Register((big + "2").c_str()), 1);
    // 2,000 - 2 * 702 = 596 bytes left: the third goes to the next table.
    EXPECT_EQ(table.Register((big + "3").c_str()), 50);
    // This string would fit in the 596 bytes left in the first table, but registration has moved
    // on to the last table and does not go back. Ids 2 to 49 stay unused.
    EXPECT_EQ(table.Register("small"), 51);
}

TEST(DynamicAtomTable, FreshTableHoldsAtMost1999Characters) {
    zqtest::DispatchCapture capture;
    DynamicAtomTable table(qv::GetDefaultAllocator());
    // With its terminator this string needs 2,001 bytes, one more than a table's 2,000. The 1,999
    // characters further down need exactly 2,000 and fit.
    EXPECT_EQ(table.Register(std::string(2000, 'y').c_str()), qvINVALID_ATOM_ID);
    EXPECT_EQ(capture.ReportedMessage("Atom '" + std::string(2000, 'y') + "' is to large to be allocated"), zqtest::kDebugChecksCompiled);
    EXPECT_TRUE(table.Empty());  // no empty table is left behind
    EXPECT_EQ(table.Register(std::string(1999, 'y').c_str()), 0);
}

TEST(DynamicAtomTable, ExplicitIdsAddTablesUpToTheirOwn) {
    zqtest::DispatchCapture capture;
    DynamicAtomTable table(qv::GetDefaultAllocator());
    // Each table covers 50 ids and 123 / 50 = 2, so the id belongs to the third table and the two
    // before it are added without atoms.
    EXPECT_TRUE(table.Register("late", uint16_t{123}));
    EXPECT_EQ(table.NumTables(), 3u);
    EXPECT_STREQ(table.At(uint16_t{123}), "late");
    EXPECT_TRUE(table.Register("late", uint16_t{123}));  // the same pair again is fine
    // The next two refusals cover both directions of a conflict: first a string that already has
    // another id, then an id that already has another string.
    EXPECT_FALSE(table.Register("late", uint16_t{5}));
    EXPECT_EQ(capture.ReportedMessage("Atom 'late' has already been registered with ID 123. Can't re-register it with ID 5."), zqtest::kDebugChecksCompiled);
    EXPECT_FALSE(table.Register("other", uint16_t{123}));
    EXPECT_EQ(capture.ReportedMessage("Atom ID 123 has already been assigned to 'late'. Can't re-assign it to 'other'."), zqtest::kDebugChecksCompiled);
    // Automatic registration goes to the last table only.
    EXPECT_EQ(table.Register("auto"), 100);
}

TEST(DynamicAtomTable, UnknownStringsAndIdsAreReportedNotGuessed) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    DynamicAtomTable table(qv::GetDefaultAllocator());
    for (int i = 0; i < 3; ++i) table.Register(Name(i).c_str());
    EXPECT_EQ(table.At("missing"), qvINVALID_ATOM_ID);
    EXPECT_TRUE(capture.ReportedMessage("AtomID 'missing' does not exist."));
    // Three atoms make one table, so 60 lies in a table that does not exist. Id 4, tried below,
    // lies inside the first table but is unassigned. Both must give null.
    EXPECT_EQ(table.At(uint16_t{60}), nullptr);
    EXPECT_TRUE(capture.ReportedMessage("AtomID '60' does not exist"));
    EXPECT_EQ(table.At(uint16_t{4}), nullptr);
}

TEST(DynamicAtomTable, IdsStopBelowTheInvalidId) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    DynamicAtomTable table(qv::GetDefaultAllocator());
    // The invalid id is what a failed Register returns, so no atom may own it.
    EXPECT_FALSE(table.Register("x", qvINVALID_ATOM_ID));
    // Fill the last possible table's ids 65500..65534 ...
    for (int id = 65500; id <= 65534; ++id) ASSERT_TRUE(table.Register(Name(id).c_str(), static_cast<uint16_t>(id)));
    // As 65500 / 50 = 1310, the first explicit id alone brings the count to 1,311 tables. The last
    // table can use only 35 of its 50 ids, 65500 to 65534.
    EXPECT_EQ(table.NumTables(), DynamicAtomTable::kMaxTables);
    EXPECT_STREQ(table.At(uint16_t{65534}), Name(65534).c_str());
    // ... and the next automatic id would be 65535: refused, nothing added.
    capture.Clear();
    EXPECT_EQ(table.Register("one too many"), qvINVALID_ATOM_ID);
    // The capture was cleared just before the call, so an earlier report cannot satisfy this
    // check.
    EXPECT_FALSE(capture.asserts.empty());
    EXPECT_FALSE(table.Exists("one too many"));
    // The table limit holds for a direct call as well, not just for the one Register would make.
    EXPECT_FALSE(table.AddTable());
    EXPECT_EQ(table.NumTables(), DynamicAtomTable::kMaxTables);
}

// Many blocks: every atom is found through the index under its own id, and
// strings that share a prefix or differ only in length are told apart.
TEST(DynamicAtomTable, LookUpsAcrossManyBlocksFindTheRightId) {
    DynamicAtomTable table(qv::GetDefaultAllocator());
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(table.Register(Name(i).c_str()), i);
    // As 2345 / 50 = 46, this id opens the table for 2300 to 2349 and leaves ids 2000 to 2299
    // unused. Automatic ids therefore go on from 2300.
    ASSERT_TRUE(table.Register("explicit", 2345));
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(table.At(Name(i).c_str()), i);
    EXPECT_EQ(table.At("explicit"), 2345);
    // This is a prefix of each numbered name, and the next string is atom1999 with one more digit,
    // so a match on leading characters alone would wrongly find both.
    EXPECT_FALSE(table.Exists("atom"));
    EXPECT_FALSE(table.Exists("atom19999"));
    EXPECT_FALSE(table.Exists(""));
    // Automatic ids go on in the last table, the explicit id's.
    EXPECT_EQ(table.Register("atom12345678901234567"), 2300);
    // These 20 characters are the first 20 of the 21-character string registered just before, so
    // only the length tells the two apart.
    EXPECT_EQ(table.Register("atom1234567890123456"), 2301);
    EXPECT_EQ(table.At("atom12345678901234567"), 2300);
    EXPECT_EQ(table.At("atom1234567890123456"), 2301);
}

// Hands out everything but the index's slots.
class NoIndexAllocator final : public qv::IResourceAllocator {
  protected:
    // The index is recognised by the name passed with the request, so this text must stay equal to
    // the one the table uses. If they differed, the index would be granted and the search through
    // the blocks would go untested. The null check has to come before strcmp.
    qv::Resource DoAllocate(const qv::ResourceDescriptor& d, const char* name) override {
        if (name != nullptr && std::strcmp(name, "DynamicAtomTable index") == 0) return qv::Resource();
        return qv::GetDefaultAllocator()->Allocate(d, name);
    }
    // The blocks came from the default allocator, so they have to go back to it.
    void DoFree(const qv::Resource& resource) override { qv::GetDefaultAllocator()->Free(resource); }
};

TEST(DynamicAtomTable, WithoutMemoryForTheIndexTheBlocksAreSearched) {
    // The allocator is declared before the table and so destroyed after it, which keeps it usable
    // while the table frees its blocks.
    NoIndexAllocator allocator;
    DynamicAtomTable table(&allocator);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(table.Register(Name(i).c_str()), i);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(table.At(Name(i).c_str()), i);
    EXPECT_FALSE(table.Exists("missing"));
    // Without the index, Register must still notice a string it already holds, here one in the
    // first of three blocks.
    EXPECT_EQ(table.Register(Name(7).c_str()), 7);
}

TEST(DynamicAtomTable, ReleaseFreesEveryBlock) {
    zqtest::CountingHooks hooks;
    {
        DynamicAtomTable table(qv::GetDefaultAllocator());
        for (int i = 0; i < 120; ++i) table.Register(Name(i).c_str());
        EXPECT_EQ(table.NumTables(), 3u);
        EXPECT_GT(zqtest::CountingHooks::Live(), 0);
        table.Release();
        EXPECT_TRUE(table.Empty());
        // This is checked while the table still exists, so Release itself must have freed the
        // blocks, not the destructor.
        EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
        // A released table can be used again. The memory taken here is left to the destructor,
        // which the last check covers.
        table.Register("again");
    }
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

}  // namespace
