// Allocation failures swept over the database's main paths: set-up, table
// creation and inserts, an index, a save to memory, a load into a second
// database and a sorted, filtered query. Each refused request must end in
// an error code (or a success), with every block given back at tear-down.
#include <gtest/gtest.h>

#include <vector>

#include "kodb/engine/io/rtam_io_callback.h"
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
    static bool SaveLoadAndQuery(Database* db, Database* copy);
};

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
    zqtest::FailurePlan plan;
    const Vy::AssertFailureHandler previous = Vy::GetAssertFailureHandler();
    Vy::SetAssertFailureHandler(CaptureAssert);
    const auto counts = zqtest::SweepAllocationFailures("table database", plan, [](zqtest::FailurePlan& p) {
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
                ok = db != nullptr && copy != nullptr && SaveLoadAndQuery(db, copy);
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

}  // namespace
}  // namespace kodbtest
