// Index walks select exactly the rows that pass their condition: a seek is
// keyed only by a constant or by a column of an earlier table, a join links
// columns of two tables, constant bounds end a walk only past their value,
// and a filtered index serves only conditions that imply its filter. Every
// case is also run with the indexes hidden: both walks must agree.
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "kodb/engine/query_helpers.h"
#include "tests/kodb/engine/engine_fixture.h"

namespace kodbtest {
namespace {

constexpr uint32_t kA = KDbRef("TAAA");
constexpr uint32_t kB = KDbRef("TBBB");
constexpr uint32_t kIa = KDbRef("IA__");
constexpr uint32_t kSn = KDbRef("SN__");
constexpr uint32_t kUs = KDbRef("US__");
constexpr uint32_t kK = KDbRef("K___");

struct ARow {
    int32_t id;
    int32_t ia;
    int32_t sn;
    uint32_t us;
};

using Pairs = std::vector<std::pair<uint32_t, int32_t>>;

class IndexWalkTest : public EngineTest {
  protected:
    // A(ID__ INT, IA__ INT, SN__ INT, US__ UINT 16) and B(K___ UINT 16).
    void MakeTables(const std::vector<ARow>& rows, const std::vector<uint32_t>& keys) {
        const ColDef a[] = {{KDB_COLTYPE_INT, -1, kId, 32},
                            {KDB_COLTYPE_INT, -1, kIa, 32},
                            {KDB_COLTYPE_INT, -1, kSn, 32},
                            {KDB_COLTYPE_UINT, -1, kUs, 16},
                            {0, -1, 0xFFFFFFFFu, 0}};
        const ColDef b[] = {{KDB_COLTYPE_UINT, -1, kK, 16}, {0, -1, 0xFFFFFFFFu, 0}};
        ASSERT_EQ(mDb->CreateTable(int(kA), a, 16, &mA), KDB_ERROR_NONE);
        ASSERT_EQ(mDb->CreateTable(int(kB), b, 16, &mB), KDB_ERROR_NONE);
        for (const ARow& r : rows) {
            ColLiteral row[5] = {{{.mIntData = r.id}, 0, kId, 0},
                                 {{.mIntData = r.ia}, 0, kIa, 0},
                                 {{.mIntData = r.sn}, 0, kSn, 0},
                                 {{.mUintData = r.us}, 0, kUs, 0},
                                 {}};
            row[4].mColRef = 0xFFFFFFFFu;
            ASSERT_EQ(mA->InsertRow(row, nullptr), KDB_ERROR_NONE);
        }
        for (uint32_t k : keys) {
            ColLiteral row[2] = {{{.mUintData = k}, 0, kK, 0}, {}};
            row[1].mColRef = 0xFFFFFFFFu;
            ASSERT_EQ(mB->InsertRow(row, nullptr), KDB_ERROR_NONE);
        }
    }
    void Index(uint32_t column, bool ascending, ExprNode* filter = nullptr) {
        ColSort sort[2] = {{0, column, ascending ? uint32_t(KDB_SORT_ASCENDING) : uint32_t(KDB_SORT_DESCENDING), 0},
                           {0, 0xFFFFFFFFu, 0, 0}};
        KDbError error;
        ASSERT_NE(mA->CreateIndex(++mIndexRef, sort, filter, false, &error), nullptr);
    }

    // The ids of A that a select over A returns, in walk order.
    std::vector<int32_t> Ids(ExprNode* filter) {
        JoinExpr joins[2] = {{kA, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        Query* q = Query::Select(mDb, joins, filter, nullptr, false, &ret, __FILE__, __LINE__);
        std::vector<int32_t> ids;
        if (q == nullptr) return ids;
        ColLiteral lits[2] = {{{}, 0, kId, 0}, {}};
        lits[1].mColRef = 0xFFFFFFFFu;
        for (KDbError e = q->Retrieve(KDB_SEEK_FIRST, 0, lits); e == KDB_ERROR_NONE; e = q->Retrieve(KDB_SEEK_CURRENT, 1, lits))
            ids.push_back(lits[0].mData.mIntData);
        q->Destroy();
        EXPECT_EQ(ret.mRowsAffected, ids.size());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // (B.K___, A.ID__) of B joined with A, sorted; a missing A reads 0.
    Pairs Join(ExprNode* on, uint32_t type) {
        JoinExpr joins[3] = {{kB, 0, nullptr}, {kA, type, on}, {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        Query* q = Query::Select(mDb, joins, nullptr, nullptr, false, &ret, __FILE__, __LINE__);
        Pairs pairs;
        if (q == nullptr) return pairs;
        ColLiteral lits[3] = {{{}, kB, kK, 0}, {{}, kA, kId, 0}, {}};
        lits[2].mColRef = 0xFFFFFFFFu;
        for (KDbError e = q->Retrieve(KDB_SEEK_FIRST, 0, lits); e == KDB_ERROR_NONE; e = q->Retrieve(KDB_SEEK_CURRENT, 1, lits))
            pairs.push_back({lits[0].mData.mUintData, lits[1].mData.mIntData});
        q->Destroy();
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
    // Runs `walk` with A's indexes, then with them hidden; the two must agree.
    template <typename Walk>
    auto WithAndWithoutIndexes(Walk walk) {
        const auto indexed = walk();
        TableIndex* indexes = mA->mIndexes;
        mA->mIndexes = nullptr;
        const auto plain = walk();
        mA->mIndexes = indexes;
        EXPECT_EQ(indexed, plain);
        return indexed;
    }

    Table* mA = nullptr;
    Table* mB = nullptr;
    uint32_t mIndexRef = 0;
};

// A comparison of two columns of the walked table is a filter: the seek of
// its index would take its key from a row other than the one it tests.
TEST_F(IndexWalkTest, ColumnsOfTheWalkedTableAreNeverSeekKeys) {
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        MakeTables({{1, -5, 0, 0}, {2, 0, 875, 0}, {3, 7, 7, 0}, {4, 9, 3, 0}}, {});
        Index(kIa, ascending);
        const struct {
            ExprOp op;
            std::vector<int32_t> ids;
        } cases[] = {{KDB_OP_LT, {1, 2}}, {KDB_OP_LE, {1, 2, 3}}, {KDB_OP_EQ, {3}},
                     {KDB_OP_GT, {4}},    {KDB_OP_GE, {3, 4}}};
        for (const auto& c : cases) {
            ExprNode filter;
            filter.FillTableColRefOpTableColRef(c.op, kA, kIa, kA, kSn);
            EXPECT_EQ(WithAndWithoutIndexes([&] { return Ids(&filter); }), c.ids) << std::hex << c.op;
        }
        // A delete with the same condition removes every row it selects.
        ExprNode below;
        below.FillTableColRefOpTableColRef(KDB_OP_LT, kA, kIa, kA, kSn);
        JoinExpr joins[2] = {{kA, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        EXPECT_EQ(KDbQryDeleteRows(mDb, joins, &below, false, &ret), KDB_ERROR_NONE);
        EXPECT_EQ(ret.mRowsAffected, 2);
        EXPECT_EQ(Ids(nullptr), (std::vector<int32_t>{3, 4}));
        ASSERT_EQ(mDb->DestroyTable(int(kA)), KDB_ERROR_NONE);
        ASSERT_EQ(mDb->DestroyTable(int(kB)), KDB_ERROR_NONE);
    }
}

// The join column is the one compared with a column of an earlier table; a
// comparison within the joined table, before or after it, only filters.
TEST_F(IndexWalkTest, JoinColumnLinksToAnEarlierTable) {
    MakeTables({{1, 20, 0, 0}, {10, 8, 0, 12}, {11, 30, 0, 12}, {7, 1, 0, 4}}, {12, 4});
    Index(kIa, true);
    ExprNode within, link;
    within.FillTableColRefOpTableColRef(KDB_OP_GT, kA, kId, kA, kIa);
    link.FillTableColRefOpTableColRef(KDB_OP_EQ, kA, kUs, kB, kK);
    for (const bool withinFirst : {true, false}) {
        ExprNode both;
        both.FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, withinFirst ? &within : &link, KDB_COLTYPE_UINTEXPR,
                             withinFirst ? &link : &within);
        EXPECT_EQ(WithAndWithoutIndexes([&] { return Join(&both, KDB_JOIN_INNER); }), (Pairs{{4, 7}, {12, 10}}))
            << withinFirst;
    }
}

// A constant equality ends a walk that a join seek began below its value
// only once the walk has passed that value, in either index direction.
TEST_F(IndexWalkTest, ConstantBoundsEndAJoinWalkOnlyPastTheirValue) {
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        MakeTables({{1, 0, 0, 5}, {2, 0, 0, 12}, {3, 0, 0, 20}}, {3, 15});
        Index(kUs, ascending);
        ExprNode equal, atLeast;
        equal.FillTableColRefOpUint32(KDB_OP_EQ, kA, kUs, KDB_COLTYPE_UINT, 12);
        atLeast.FillTableColRefOpTableColRef(KDB_OP_GE, kA, kUs, kB, kK);
        const struct {
            uint32_t type;
            Pairs pairs;
        } cases[] = {{KDB_JOIN_INNER, {{3, 2}}}, {KDB_JOIN_LEFTOUTER, {{3, 2}, {15, 0}}}};
        for (const auto& c : cases) {
            for (const bool equalFirst : {true, false}) {
                ExprNode both;
                both.FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, equalFirst ? &equal : &atLeast,
                                     KDB_COLTYPE_UINTEXPR, equalFirst ? &atLeast : &equal);
                EXPECT_EQ(WithAndWithoutIndexes([&] { return Join(&both, c.type); }), c.pairs)
                    << c.type << " " << equalFirst;
            }
        }
        ASSERT_EQ(mDb->DestroyTable(int(kA)), KDB_ERROR_NONE);
        ASSERT_EQ(mDb->DestroyTable(int(kB)), KDB_ERROR_NONE);
    }
}

// Only the terms of an AND chain key a join seek: under NOT, OR or XOR a
// comparison with the other table selects the rows it does not match too.
TEST_F(IndexWalkTest, JoinSeeksComeOnlyFromTheAndChain) {
    MakeTables({{1, 0, 0, 5}, {2, 0, 0, 12}, {3, 0, 0, 20}}, {12});
    Index(kUs, true);
    ExprNode link, other, combined;
    link.FillTableColRefOpTableColRef(KDB_OP_EQ, kA, kUs, kB, kK);
    other.FillTableColRefOpUint32(KDB_OP_EQ, kA, kId, KDB_COLTYPE_INT, 3);
    const struct {
        ExprOp op;
        Pairs pairs;
    } cases[] = {{KDB_OP_NOT, {{12, 1}, {12, 3}}}, {KDB_OP_OR, {{12, 2}, {12, 3}}}, {KDB_OP_XOR, {{12, 2}, {12, 3}}}};
    for (const auto& c : cases) {
        if (c.op == KDB_OP_NOT) {
            combined.FillExprOpUint32(KDB_OP_NOT, KDB_COLTYPE_UINTEXPR, &link, KDB_COLTYPE_UINT, 0);
        } else {
            combined.FillExpressions(c.op, KDB_COLTYPE_UINTEXPR, &link, KDB_COLTYPE_UINTEXPR, &other);
        }
        EXPECT_EQ(WithAndWithoutIndexes([&] { return Join(&combined, KDB_JOIN_INNER); }), c.pairs) << std::hex << c.op;
    }
}

// An index holding only the rows with IA__ > 0 serves a condition only when
// every row the condition selects passes that filter.
TEST_F(IndexWalkTest, FilteredIndexServesOnlyConditionsThatImplyItsFilter) {
    MakeTables({{1, 0, 0, 0}, {2, 5, 0, 0}, {3, -2, 0, 0}, {4, 9, 0, 0}}, {});
    ExprNode positive;
    positive.FillTableColRefOpUint32(KDB_OP_GT, kA, kIa, KDB_COLTYPE_INT, 0);
    Index(kId, true, &positive);
    ExprNode notPositive, positiveOrLow, positiveAndLow, low;
    low.FillTableColRefOpUint32(KDB_OP_LT, kA, kId, KDB_COLTYPE_INT, 3);
    notPositive.FillExprOpUint32(KDB_OP_NOT, KDB_COLTYPE_UINTEXPR, &positive, KDB_COLTYPE_UINT, 0);
    positiveOrLow.FillExpressions(KDB_OP_OR, KDB_COLTYPE_UINTEXPR, &positive, KDB_COLTYPE_UINTEXPR, &low);
    positiveAndLow.FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, &positive, KDB_COLTYPE_UINTEXPR, &low);
    const struct {
        ExprNode* filter;
        std::vector<int32_t> ids;
    } cases[] = {{&positive, {2, 4}}, {&notPositive, {1, 3}}, {&positiveOrLow, {1, 2, 4}}, {&positiveAndLow, {2}}};
    for (const auto& c : cases) EXPECT_EQ(WithAndWithoutIndexes([&] { return Ids(c.filter); }), c.ids);

    // Updates and deletes find the same rows.
    JoinExpr joins[2] = {{kA, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ColLiteral mark[2] = {{{.mUintData = 77}, 0, kUs, 0}, {}};
    mark[1].mColRef = 0xFFFFFFFFu;
    KDbReturn ret;
    EXPECT_EQ(KDbQrySetRow(mDb, joins, &notPositive, mark, false, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 2);
    ExprNode marked;
    marked.FillTableColRefOpUint32(KDB_OP_EQ, kA, kUs, KDB_COLTYPE_UINT, 77);
    EXPECT_EQ(Ids(&marked), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(KDbQryDeleteRows(mDb, joins, &notPositive, false, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 2);
    EXPECT_EQ(Ids(nullptr), (std::vector<int32_t>{2, 4}));
}

// A NaN sorts after every number of a float index (first in a descending
// one), so the index stays ordered and a seek through it selects what a
// scan selects: no order comparison holds for a NaN, and a NaN equals only
// its own bits.
TEST_F(IndexWalkTest, NaNKeysKeepAFloatIndexOrdered) {
    constexpr uint32_t kF = KDbRef("TFLT");
    constexpr uint32_t kValue = KDbRef("F___");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[15] = {3, nan, 0.5f, 9, nan, 1, 12, 4, nan, 2.5f, 7, 6, nan, 8, 5};
    const struct {
        ExprOp op;
        float constant;
        uint16_t rows;
    } cases[] = {{KDB_OP_GT, 0, 11},   {KDB_OP_GE, 5, 6},    {KDB_OP_LT, 5, 5},   {KDB_OP_LE, 2.5f, 3},
                 {KDB_OP_EQ, 7, 1},    {KDB_OP_NE, 7, 14},   {KDB_OP_GT, nan, 0}, {KDB_OP_LE, nan, 0},
                 {KDB_OP_EQ, nan, 4},  {KDB_OP_GE, 100, 0},  {KDB_OP_LT, -1, 0}};
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_FLOAT, -1, kValue, 32},
                               {0, -1, 0xFFFFFFFFu, 0}};
        Table* table = nullptr;
        ASSERT_EQ(mDb->CreateTable(int(kF), defs, 16, &table), KDB_ERROR_NONE);
        for (int32_t i = 0; i < 15; ++i) {
            ColLiteral row[3] = {{{.mIntData = i}, 0, kId, 0}, {{.mFloatData = values[i]}, 0, kValue, 0}, {}};
            row[2].mColRef = 0xFFFFFFFFu;
            ASSERT_EQ(table->InsertRow(row, nullptr), KDB_ERROR_NONE);
        }
        ColSort sort[2] = {{0, kValue, ascending ? uint32_t(KDB_SORT_ASCENDING) : uint32_t(KDB_SORT_DESCENDING), 0},
                           {0, 0xFFFFFFFFu, 0, 0}};
        KDbError error;
        ASSERT_NE(table->CreateIndex(1, sort, nullptr, false, &error), nullptr);
        ExpectIndexesWhole(table);
        auto selected = [&](ExprOp op, float constant) {
            ExprNode filter;
            filter.FillTableColRefOpData(op, kF, kValue, KDB_COLTYPE_FLOAT, ColData{.mFloatData = constant});
            JoinExpr joins[2] = {{kF, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
            KDbReturn ret;
            Query* q = Query::Select(mDb, joins, &filter, nullptr, false, &ret, __FILE__, __LINE__);
            if (q != nullptr) q->Destroy();
            return ret.mRowsAffected;
        };
        for (const auto& c : cases) {
            const uint16_t indexed = selected(c.op, c.constant);
            TableIndex* indexes = table->mIndexes;
            table->mIndexes = nullptr;
            const uint16_t scanned = selected(c.op, c.constant);
            table->mIndexes = indexes;
            EXPECT_EQ(scanned, c.rows) << std::hex << c.op << " " << c.constant;
            EXPECT_EQ(indexed, c.rows) << std::hex << c.op << " " << c.constant;
        }
        ASSERT_EQ(mDb->DestroyTable(int(kF)), KDB_ERROR_NONE);
    }
}

}  // namespace
}  // namespace kodbtest
