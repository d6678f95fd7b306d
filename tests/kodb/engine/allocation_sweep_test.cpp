// Allocation failures swept over the database's main paths: set-up, table
// creation and inserts, an index, a save to memory, a load into a second
// database and a sorted, filtered query; and updates and deletes of indexed
// rows. Each refused request must end in an error code (or a success), with
// every index holding exactly the rows it should and every block given back
// at tear-down.
#include <gtest/gtest.h>

#include <vector>

#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/query_helpers.h"
#include "tests/kodb/engine/engine_fixture.h"
#include "tests/support/allocation_sweep.h"

namespace kodbtest {
namespace {

constexpr uint32_t kPeople = KDbRef("PEOP");

// The engine fixture's table helpers, with set-up and tear-down left to
// each run of the sweep.
class KodbAllocationSweep : public EngineTest {
  protected:
    void SetUp() override {}
    void TearDown() override {}
    // Sweeps a scenario over an engine set up on a failing heap with two
    // databases.
    static void Sweep(const char* name, bool (*scenario)(Database* db, Database* copy));
    static bool SaveLoadAndQuery(Database* db, Database* copy);
    static bool UpdateAndDeleteIndexedRows(Database* db, Database*);
    static bool UpdateWideRowsUnderManyIndexes(Database* db, Database*);
};

void KodbAllocationSweep::Sweep(const char* name, bool (*scenario)(Database* db, Database* copy)) {
    zqtest::FailurePlan plan;
    const Vy::AssertFailureHandler previous = Vy::GetAssertFailureHandler();
    Vy::SetAssertFailureHandler(CaptureAssert);
    const auto counts = zqtest::SweepAllocationFailures(name, plan, [scenario](zqtest::FailurePlan& p) {
        zqtest::FailingCoreAllocator heap(&p);
        bool ok = false;
        {
            MemoryManager manager(8, 2, &heap);
            MemCallbacks callbacks{};
            callbacks.mPrint = CapturePrint;
            InitParms parms;
            parms.mMemCallbacks = &callbacks;
            parms.mMemoryManager = &manager;
            parms.mExprNodeInitCount = 4;
            parms.mTableIndexInitCount = 2;
            parms.mQueryInitCount = 1;
            if (DbManager::Setup(&parms) == KDB_ERROR_NONE) {
                KDbError error;
                Database* db = Database::Create(0x11, &error);
                Database* copy = db != nullptr ? Database::Create(0x22, &error) : nullptr;
                ok = db != nullptr && copy != nullptr && scenario(db, copy);
                DbManager::Teardown();
            }
            EXPECT_EQ(manager.GetPushCount(), 0);
        }
        EXPECT_EQ(heap.Live(), 0) << "engine memory left behind";
        Asserts().clear();
        Printed().clear();
        return ok;
    });
    Vy::SetAssertFailureHandler(previous);
    EXPECT_GT(counts.failed, 0);
}

// Eight rows; a plain index by score, then an index by id holding only the
// seven rows with a score: its first nodes are all taken, so that finding
// or adding a node there is where memory could run out.
bool KodbAllocationSweep::UpdateAndDeleteIndexedRows(Database* db, Database*) {
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32},
                           {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 64},
                           {0, -1, 0xFFFFFFFFu, 0}};
    Table* people = nullptr;
    if (db->CreateTable(int(kPeople), defs, 8, &people) != KDB_ERROR_NONE) return false;
    for (int i = 0; i < 8; ++i)
        if (AddPerson(people, i, i < 7 ? uint32_t(10 + i) : 0u, "p") != KDB_ERROR_NONE) return false;
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ExprNode scored;
    scored.FillTableColRefOpUint32(KDB_OP_GT, kPeople, kScore, KDB_COLTYPE_UINT, 0);
    KDbError error = KDB_ERROR_NONE;
    if (people->CreateIndex(1, byScore, nullptr, false, &error) == nullptr) return false;
    if (people->CreateIndex(2, byId, &scored, false, &error) == nullptr) return false;
    JoinExpr joins[2] = {{kPeople, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    auto where = [](int32_t id) {
        ExprNode node;
        node.FillTableColRefOpUint32(KDB_OP_EQ, kPeople, kId, KDB_COLTYPE_INT, uint32_t(id));
        return node;
    };
    bool ok = true;
    KDbReturn ret;
    // A row of the filtered index moves within it.
    ExprNode three = where(3);
    ColLiteral newId[2] = {{{.mIntData = 40}, 0, kId, 0}, {}};
    newId[1].mColRef = 0xFFFFFFFFu;
    ok &= KDbQrySetRow(db, joins, &three, newId, false, &ret) == KDB_ERROR_NONE;
    ExpectIndexesWhole(people);
    // The row without a score enters it.
    ExprNode seven = where(7);
    ColLiteral newScore[2] = {{{.mUintData = 5}, 0, kScore, 0}, {}};
    newScore[1].mColRef = 0xFFFFFFFFu;
    ok &= KDbQrySetRow(db, joins, &seven, newScore, false, &ret) == KDB_ERROR_NONE;
    ExpectIndexesWhole(people);
    // A row leaves both indexes.
    ExprNode one = where(1);
    ok &= KDbQryDeleteRows(db, joins, &one, false, &ret) == KDB_ERROR_NONE && ret.mRowsAffected == 1;
    ExpectIndexesWhole(people);
    return ok;
}

// Rows wider than an update copies on the stack, and more indexes than it
// tracks there: both come from the engine's memory, before anything is
// written. The last index holds only the rows with a score above 25, the one
// before it is unique by id.
bool KodbAllocationSweep::UpdateWideRowsUnderManyIndexes(Database* db, Database*) {
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32},
                           {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 8 * 300},
                           {0, -1, 0xFFFFFFFFu, 0}};
    Table* wide = nullptr;
    if (db->CreateTable(int(kPeople), defs, 4, &wide) != KDB_ERROR_NONE) return false;
    for (int i = 0; i < 4; ++i)
        if (AddPerson(wide, i, uint32_t(10 * i), "w") != KDB_ERROR_NONE) return false;
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byId[2] = {{0, kId, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ExprNode high;
    high.FillTableColRefOpUint32(KDB_OP_GT, kPeople, kScore, KDB_COLTYPE_UINT, 25);
    constexpr uint32_t kIndexes = 33;
    for (uint32_t ref = 1; ref <= kIndexes; ++ref) {
        KDbError error = KDB_ERROR_NONE;
        if (wide->CreateIndex(ref, ref % 2 ? byScore : byId, ref == kIndexes ? &high : nullptr, ref == kIndexes - 1,
                              &error) == nullptr)
            return false;
    }
    JoinExpr joins[2] = {{kPeople, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode one, two;
    one.FillTableColRefOpUint32(KDB_OP_EQ, kPeople, kId, KDB_COLTYPE_INT, 1);
    two.FillTableColRefOpUint32(KDB_OP_EQ, kPeople, kId, KDB_COLTYPE_INT, 2);
    KDbReturn ret;
    // Row 1 moves in every index and enters the filtered one.
    ColLiteral raise[2] = {{{.mUintData = 35}, 0, kScore, 0}, {}};
    raise[1].mColRef = 0xFFFFFFFFu;
    bool ok = KDbQrySetRow(db, joins, &one, raise, false, &ret) == KDB_ERROR_NONE;
    ExpectIndexesWhole(wide);
    // Row 2 would leave the filtered index, but its new id is taken.
    ColLiteral collide[3] = {{{.mUintData = 5}, 0, kScore, 0}, {{.mIntData = 3}, 0, kId, 0}, {}};
    collide[2].mColRef = 0xFFFFFFFFu;
    ok &= KDbQrySetRow(db, joins, &two, collide, false, &ret) == KDB_ERROR_UNIQUEVIOLATION;
    ExpectIndexesWhole(wide);
    return ok;
}

bool KodbAllocationSweep::SaveLoadAndQuery(Database* db, Database* copy) {
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32},
                           {KDB_COLTYPE_UINT, -1, kScore, 16},
                           {KDB_COLTYPE_STRING, -1, kName, 64},
                           {0, -1, 0xFFFFFFFFu, 0}};
    Table* people = nullptr;
    if (db->CreateTable(int(kPeople), defs, 12, &people) != KDB_ERROR_NONE) return false;
    const char* names[] = {"ann", "bob", "carl", "dan", "eve", "fay"};
    for (int i = 0; i < 6; ++i)
        if (AddPerson(people, i, uint32_t(37 * i % 11), names[i]) != KDB_ERROR_NONE) return false;
    ColSort byScore[2] = {{0, kScore, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error = KDB_ERROR_NONE;
    if (people->CreateIndex(3, byScore, nullptr, false, &error) == nullptr) return false;

    RtamIoCallback out(RtamIoCallback::OUTPUT);
    error = db->Save(&out);
    std::vector<uint8_t> bytes;
    if (out.GetBuffer() != nullptr) {
        bytes.assign(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
        RtamIoCallback::FreeBuffer(out.GetBuffer(), out.GetBufferSize());
    }
    if (error != KDB_ERROR_NONE) return false;
    RtamIoCallback in(RtamIoCallback::INPUT, bytes.data(), unsigned(bytes.size()));
    if (copy->Load(KDB_LOAD_NEWONLY, &in) != KDB_ERROR_NONE) return false;
    ExpectIndexesWhole(copy->FindTable(kPeople));

    ExprNode filter;
    filter.FillTableColRefOpUint32(KDB_OP_GT, kPeople, kScore, KDB_COLTYPE_UINT, 2);
    JoinExpr joins[2] = {{kPeople, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    Query* query = Query::Select(copy, joins, &filter, byScore, false, nullptr, __FILE__, __LINE__);
    if (query == nullptr) return false;
    std::vector<uint32_t> scores;
    ColLiteral lits[2] = {};
    lits[0].mColRef = kScore;
    lits[1].mColRef = 0xFFFFFFFFu;
    for (error = query->Retrieve(KDB_SEEK_FIRST, 0, lits); error == KDB_ERROR_NONE;
         error = query->Retrieve(KDB_SEEK_CURRENT, 1, lits))
        scores.push_back(lits[0].mData.mUintData);
    const bool walked = error == KDB_ERROR_SEEKEOF;
    query->Destroy();
    if (!walked) return false;
    // 37*i % 11 for i = 0..5 is 0, 4, 8, 1, 5, 9: above 2, by score downwards.
    EXPECT_EQ(scores, (std::vector<uint32_t>{9, 8, 5, 4}));
    return true;
}

TEST_F(KodbAllocationSweep, SetUpSaveLoadAndQueryEndInErrorsOrSuccess) {
    Sweep("table database", SaveLoadAndQuery);
}

TEST_F(KodbAllocationSweep, UpdatesAndDeletesKeepEveryIndexWhole) {
    Sweep("indexed updates and deletes", UpdateAndDeleteIndexedRows);
}

TEST_F(KodbAllocationSweep, UpdatesOfWideRowsUnderManyIndexesKeepEveryIndexWhole) {
    Sweep("wide rows under many indexes", UpdateWideRowsUnderManyIndexes);
}

}  // namespace
}  // namespace kodbtest
