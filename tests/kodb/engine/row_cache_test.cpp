// The row cache of the single-row helpers: what a hit may stand for, and
// which writes keep or drop it.
#include "tests/kodb/engine/engine_fixture.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/row_cache.h"
#include "tests/support/needs_assertions.h"

namespace kodbtest {
namespace {

class RowCacheTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        mPeople = MakePeople(kPeople, 16);
        // Rows 1 and 3 share id 3.
        const struct {
            int32_t id;
            uint32_t score;
        } rows[] = {{5, 50}, {3, 30}, {9, 90}, {3, 70}};
        for (const auto& r : rows) ASSERT_EQ(AddPerson(mPeople, r.id, r.score, "p"), KDB_ERROR_NONE);
    }
    ExprNode IdIs(int32_t id) {
        ExprNode node;
        node.FillTableColRefOpUint32(KDB_OP_EQ, kPeople, kId, KDB_COLTYPE_INT, uint32_t(id));
        return node;
    }
    uint32_t ScoreOf(uint16_t row) {
        int32_t id;
        uint32_t score;
        std::string name;
        ReadPerson(mPeople, row, &id, &score, &name);
        return score;
    }
    // Reads the score of the first row the filter selects, with the cache.
    KDbError ReadScore(ExprNode* filter, uint32_t* score) {
        ColLiteral lits[2] = {{{}, 0, kScore, 0}, {}};
        lits[1].mColRef = 0xFFFFFFFFu;
        const KDbError error = KDbQryGetSingleRow(mDb, mJoins, filter, true, lits);
        *score = lits[0].mData.mUintData;
        return error;
    }
    static ColLiteral* One(ColLiteral* lits, uint32_t colRef, uint32_t value) {
        lits[0] = {{.mUintData = value}, 0, colRef, 0};
        lits[1] = {};
        lits[1].mColRef = 0xFFFFFFFFu;
        return lits;
    }

    static constexpr uint32_t kPeople = KDbRef("PEOP");
    Table* mPeople = nullptr;
    JoinExpr mJoins[2] = {{kPeople, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
};

// A cached write that leaves the condition's columns alone keeps the entry;
// the next read and write of the same condition start at the cached row.
TEST_F(RowCacheTest, CachedWritesOfOtherColumnsKeepTheEntry) {
    ExprNode nine = IdIs(9);
    ColLiteral lits[2];
    KDbReturn ret;
    ASSERT_EQ(KDbQrySetSingleRow(mDb, mJoins, &nine, One(lits, kScore, 91), true, &ret), KDB_ERROR_NONE);
    ASSERT_NE(mPeople->mCache, nullptr);  // the walk set it
    EXPECT_EQ(mPeople->mCache->mRow, 2);
    ASSERT_EQ(KDbQrySetSingleRow(mDb, mJoins, &nine, One(lits, kScore, 92), true, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 1);
    ASSERT_NE(mPeople->mCache, nullptr);  // written through the cache, kept
    EXPECT_EQ(mPeople->mCache->mRow, 2);
    EXPECT_EQ(ScoreOf(2), 92u);
    uint32_t score = 0;
    ASSERT_EQ(ReadScore(&nine, &score), KDB_ERROR_NONE);
    EXPECT_EQ(score, 92u);
    // Writing the tested column drops it; the next read walks again.
    ASSERT_EQ(KDbQrySetSingleRow(mDb, mJoins, &nine, One(lits, kId, 4), true, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(mPeople->mCache, nullptr);
    EXPECT_EQ(ReadScore(&nine, &score), KDB_ERROR_NOROWRESOLVE);
}

// A single-row read remembers the first of several matches: a write or
// delete of every matching row must not take that entry for all of them.
TEST_F(RowCacheTest, FirstMatchEntryDoesNotStandForEveryMatch) {
    ExprNode three = IdIs(3);
    uint32_t score = 0;
    ASSERT_EQ(ReadScore(&three, &score), KDB_ERROR_NONE);
    EXPECT_EQ(score, 30u);
    ASSERT_NE(mPeople->mCache, nullptr);
    ColLiteral lits[2];
    KDbReturn ret;
    ASSERT_EQ(KDbQrySetRow(mDb, mJoins, &three, One(lits, kScore, 1), true, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 2);
    EXPECT_EQ(ScoreOf(1), 1u);
    EXPECT_EQ(ScoreOf(3), 1u);
    EXPECT_EQ(mPeople->mCache, nullptr);  // two rows matched: nothing to remember

    ASSERT_EQ(ReadScore(&three, &score), KDB_ERROR_NONE);
    ASSERT_EQ(KDbQryDeleteRows(mDb, mJoins, &three, true, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 2);
    EXPECT_EQ(mPeople->mDeletedCount, 2);
    EXPECT_EQ(ReadScore(&three, &score), KDB_ERROR_NOROWRESOLVE);
}

// A write of every matching row that met exactly one remembers it as the
// whole selection, so that a delete of the same condition needs no walk.
TEST_F(RowCacheTest, SoleMatchEntryServesADelete) {
    ExprNode five = IdIs(5);
    ColLiteral lits[2];
    KDbReturn ret;
    ASSERT_EQ(KDbQrySetRow(mDb, mJoins, &five, One(lits, kScore, 55), true, &ret), KDB_ERROR_NONE);
    ASSERT_NE(mPeople->mCache, nullptr);
    EXPECT_TRUE(mPeople->mCache->mOnlyRow);
    ASSERT_EQ(KDbQryDeleteRows(mDb, mJoins, &five, true, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 1);
    EXPECT_TRUE(mPeople->GetRowDeleted(0));
    EXPECT_EQ(mPeople->mCache, nullptr);
    uint32_t score = 0;
    EXPECT_EQ(ReadScore(&five, &score), KDB_ERROR_NOROWRESOLVE);
}

// The cache is dropped whenever the condition reads a written column, also
// when the condition is not a plain comparison of it.
TEST_F(RowCacheTest, WritesOfAColumnTheConditionReadsDropTheEntry) {
    ExprNode five = IdIs(5);
    ExprNode nine = IdIs(9);
    ExprNode either;
    either.FillExpressions(KDB_OP_OR, KDB_COLTYPE_UINTEXPR, &five, KDB_COLTYPE_UINTEXPR, &nine);
    uint32_t score = 0;
    ASSERT_EQ(ReadScore(&either, &score), KDB_ERROR_NONE);
    EXPECT_EQ(score, 50u);  // row 0, id 5
    ColLiteral lits[2];
    KDbReturn ret;
    ASSERT_EQ(KDbQrySetSingleRow(mDb, mJoins, &either, One(lits, kId, 7), true, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ScoreOf(0), 50u);
    EXPECT_EQ(mPeople->mCache, nullptr);
    ASSERT_EQ(ReadScore(&either, &score), KDB_ERROR_NONE);
    EXPECT_EQ(score, 90u);  // row 0 no longer matches
}

// Literals are resolved before anything is written.
TEST_F(RowCacheTest, UnresolvableLiteralsWriteNothing) {
    ExprNode nine = IdIs(9);
    ColLiteral lits[2];
    KDbReturn ret;
    EXPECT_EQ(KDbQrySetRow(mDb, mJoins, &nine, One(lits, KDbRef("NONE"), 1), true, &ret), KDB_ERROR_COLNOTFOUND);
    EXPECT_EQ(ret.mRowsAffected, 0);
    EXPECT_EQ(Asserted("PrepColLits: Column reference not found"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(ScoreOf(2), 90u);
}

}  // namespace
}  // namespace kodbtest
