// Indexes, filters and queries: index order and uniqueness, filter
// preparation and evaluation, seeks, joins and the row-moving triggers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "tests/kodb/engine/engine_fixture.h"
#include "tests/support/needs_assertions.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/row_cache.h"

namespace kodbtest {
namespace {

// Runs tables, indexes, filters and joins against small sets of known rows and compares what a
// query walks with results worked out by hand. QueryTest supplies the PEOP table, Select to open a
// query and Walk to step it to its end, and JoinTest adds a table of teams and one of players.
// Many tests write while a query is open or an index exists and then walk again, which shows
// whether nodes and cursors followed the write. Literal and sort lists end with the column
// reference 0xFFFFFFFF and join lists with INVALIDTABLEREF, and a query has to be destroyed before
// its table can be dropped.
class QueryTest : public EngineTest {
  protected:
    // Rows land in slots 0 to 5 in the order listed, and later tests address them by slot: slot 0
    // is id 5 and slot 3 is id 9. Id 3 occurs twice so that unique indexes and single-row writes
    // have a duplicate to meet, and "Bob" is the one capitalised name, for the comparisons that
    // ignore case.
    Table* Filled() {
        Table* people = MakePeople(KDbRef("PEOP"), 32);
        const struct {
            int32_t id;
            uint32_t score;
            const char* name;
        } rows[] = {{5, 50, "eve"}, {-1, 10, "Bob"}, {3, 30, "carl"}, {9, 90, "dan"}, {0, 0, "ann"}, {3, 70, "abe"}};
        for (const auto& r : rows) EXPECT_EQ(AddPerson(people, r.id, r.score, r.name), KDB_ERROR_NONE);
        return people;
    }
    // Ids in the order a query walks them.
    std::vector<int32_t> Walk(Query* query) {
        std::vector<int32_t> ids;
        ColLiteral lits[2] = {};
        lits[0].mColRef = kId;
        lits[1].mColRef = 0xFFFFFFFFu;
        // Seeks to the first row and then steps by one from the current one. Any error ends the
        // loop, so a failure in mid-walk shows up as a list that is too short.
        KDbError error = query->Retrieve(KDB_SEEK_FIRST, 0, lits);
        while (error == KDB_ERROR_NONE) {
            ids.push_back(lits[0].mData.mIntData);
            error = query->Retrieve(KDB_SEEK_CURRENT, 1, lits);
        }
        return ids;
    }
    // With neither filter nor sort the query walks the table itself. Otherwise it uses a fitting
    // index of the table or builds a temporary one, which tests tell apart by mQueryType. The
    // caller owns the result and must call Destroy.
    Query* Select(ExprNode* filter, ColSort* sort, KDbReturn* ret = nullptr, uint32_t table = KDbRef("PEOP")) {
        JoinExpr joins[2] = {{table, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        return Query::Select(mDb, joins, filter, sort, false, ret, __FILE__, __LINE__);
    }
    // PEOP with ids 1, 2 and 3, scored 10 times their id.
    Table* IdsOneToThree() {
        Table* people = MakePeople(KDbRef("PEOP"), 8);
        // Slot n holds id n + 1 and score 10 * (n + 1), so tests can derive the expected values
        // from the slot number.
        for (int32_t id : {1, 2, 3}) EXPECT_EQ(AddPerson(people, id, uint32_t(10 * id), "p"), KDB_ERROR_NONE);
        return people;
    }
    // (id, score) of a row.
    static std::pair<int32_t, uint32_t> IdAndScore(Table* table, uint16_t row) {
        int32_t id;
        uint32_t score;
        std::string name;
        ReadPerson(table, row, &id, &score, &name);
        return {id, score};
    }
    // Writes the literals into the row of PEOP whose id is `id`.
    KDbError SetRowWithId(int32_t id, ColLiteral* literals, KDbReturn* ret) {
        JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        ExprNode where;
        where.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, uint32_t(id));
        return KDbQrySetRow(mDb, joins, &where, literals, false, ret);
    }
};

TEST_F(QueryTest, UniqueIndexRefusesEqualKeys) {
    Table* people = Filled();
    ColSort sort[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    TableIndex* index = people->CreateIndex(1, sort, nullptr, true, &error);
    ASSERT_NE(index, nullptr);
    // Emptied so that the count below covers the three refused inserts alone, one assertion apiece
    // where checks are compiled in.
    Asserts().clear();
    // The three scores are a middle key, the smallest and the largest, so the duplicate is found
    // in different parts of the tree.
    for (uint32_t score : {50u, 0u, 90u}) EXPECT_EQ(AddPerson(people, 100, score, "dup"), KDB_ERROR_UNIQUEVIOLATION);
    EXPECT_EQ(Asserts().size(), zqtest::WhereChecked(3u));
    EXPECT_EQ(Asserted("Can't insert node!"), zqtest::kDebugChecksCompiled);
    // Still 6, the number of rows from Filled: a refused insert takes up no row slot.
    EXPECT_EQ(people->mNextRow, 6);
    ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    // Two rows share id 3, so a unique index over the ids cannot be built. The failed build must
    // leave nothing behind, which FindIndex confirms.
    EXPECT_EQ(people->CreateIndex(2, byId, nullptr, true, &error), nullptr);
    EXPECT_EQ(error, KDB_ERROR_UNIQUEVIOLATION);
    EXPECT_EQ(people->FindIndex(2), nullptr);
    ColSort missing[2] = {{0, KDbRef("NOPE"), KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    EXPECT_EQ(people->CreateIndex(3, missing, nullptr, false, &error), nullptr);
    EXPECT_EQ(error, KDB_ERROR_COLNOTFOUND);
}

// Counts the nodes on the longest path down, with an empty subtree counting 0. It recurses once
// per level, so a badly unbalanced tree would also make the recursion deep.
int Depth(const RbNode* node) {
    if (node == nullptr) return 0;
    const int left = Depth(node->mLink[0]);
    const int right = Depth(node->mLink[1]);
    return 1 + (left > right ? left : right);
}

TEST_F(QueryTest, IndexTreesStayBalanced) {
    Table* people = MakePeople(KDbRef("MANY"), 4096);
    // In slot order the ids rise from 0 to 4094 while the scores fall from 4095 to 1. Keys
    // arriving already sorted, in either direction, are what would turn an unbalanced tree into a
    // list.
    for (int i = 0; i < 4095; ++i) ASSERT_EQ(AddPerson(people, i, uint32_t(4095 - i), "n"), KDB_ERROR_NONE);
    ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    for (ColSort* sort : {byId, byScore}) {
        TableIndex* index = people->CreateIndex(sort == byId ? 1 : 2, sort, nullptr, true, &error);
        ASSERT_NE(index, nullptr);
        // The tree is entered at its smallest node, and the root is found by following mParent
        // until it is null.
        const RbNode* root = index->mTree.GetFirst();
        while (root->mParent != nullptr) root = root->mParent;
        EXPECT_LE(Depth(root), 24);  // a red-black tree of 4095 nodes is at most 2 log2(4096) deep
        int count = 0;
        // Starts below the smallest possible key, id 0. The comparison is strict because both
        // indexes are unique, so two equal neighbours would be an error too.
        int32_t previous = -1;
        for (RbNode* node = index->mTree.GetFirst(); node != nullptr; node = RBTree::Next(node), ++count) {
            EXPECT_GT(int32_t(node->mKeys[0]), previous);
            previous = int32_t(node->mKeys[0]);
        }
        EXPECT_EQ(count, 4095);
    }
}

TEST_F(QueryTest, SortedQueriesFollowTheKeys) {
    Filled();
    ColSort descending[2] = {{0, kScore, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    Query* q = Select(nullptr, descending);
    ASSERT_NE(q, nullptr);
    // No index on the score exists, so the query sorts into a temporary one of its own. The scores
    // 90, 70, 50, 30, 10, 0 belong to ids 9, 3, 5, 3, -1, 0.
    EXPECT_EQ(q->mQueryType, KDB_QRYTYPE_TINDEX);
    EXPECT_EQ(Walk(q), (std::vector<int32_t>{9, 3, 5, 3, -1, 0}));
    ColSort byName[2] = {{0, kName, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    Query* names = Select(nullptr, byName);
    // The default string comparison ignores case: "Bob" sorts between.
    EXPECT_EQ(Walk(names), (std::vector<int32_t>{3, 0, -1, 3, 9, 5}));
    // Tables with live queries cannot go.
    EXPECT_EQ(mDb->DestroyTable(int(KDbRef("PEOP"))), KDB_ERROR_QUERYEXISTS);
    q->Destroy();
    names->Destroy();
}

TEST_F(QueryTest, FiltersSelectRows) {
    Filled();
    struct Case {
        ExprOp op;
        ColType type;
        uint32_t value;
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        {KDB_OP_LT, KDB_COLTYPE_INT, 0, {-1}},      // signed: -1 is below 0
        {KDB_OP_EQ, KDB_COLTYPE_INT, 3, {3, 3}},
        {KDB_OP_GE, KDB_COLTYPE_INT, 5, {5, 9}},
        {KDB_OP_NE, KDB_COLTYPE_INT, 3, {5, -1, 9, 0}},
    };
    // No sort is given, so the ids are expected in slot order. For NE 3, slots 2 and 5 drop out
    // and 5, -1, 9, 0 remain.
    for (const Case& c : cases) {
        ExprNode filter;
        filter.FillTableColRefOpUint32(c.op, KDbRef("PEOP"), kId, c.type, c.value);
        Query* q = Select(&filter, nullptr);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(Walk(q), c.ids) << std::hex << c.op;
        q->Destroy();
    }
    ExprNode range;
    // Both bounds are given as words, so -5 travels as its bit pattern and is read back as signed
    // through the INTRANGE type. The upper end is inclusive: both rows with id 3 stay and id 5
    // does not.
    range.FillTableColRefOpRange(KDB_OP_INRANGE, KDbRef("PEOP"), kId, KDB_COLTYPE_INTRANGE, uint32_t(-5), 3);
    Query* q = Select(&range, nullptr);
    EXPECT_EQ(Walk(q), (std::vector<int32_t>{-1, 3, 0, 3}));
    q->Destroy();
    ExprNode text;
    ColData abc;
    // The literal's pointer is not const, hence the cast. The constant "BOB" finds the stored
    // "Bob" because text equality ignores case just as the sort order does.
    abc.mStringData = const_cast<char*>("BOB");
    text.FillTableColRefOpData(KDB_OP_EQ, KDbRef("PEOP"), kName, KDB_COLTYPE_STRING, abc);
    q = Select(&text, nullptr);
    EXPECT_EQ(Walk(q), (std::vector<int32_t>{-1}));
    q->Destroy();
}

TEST_F(QueryTest, NoMatchLeavesAnEmptyQuery) {
    Filled();
    ExprNode filter;
    filter.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 1000);
    KDbReturn ret;
    // A select without matches still returns a query, with NOROWRESOLVE in the return block. The
    // caller therefore cannot take a non-null pointer as a sign of rows, and still has to destroy
    // it.
    Query* q = Select(&filter, nullptr, &ret);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ret.mError, KDB_ERROR_NOROWRESOLVE);
    EXPECT_EQ(ret.mRowsAffected, 0);
    EXPECT_EQ(q->Seek(KDB_SEEK_FIRST, 0), KDB_ERROR_SEEKEOF);
    q->Destroy();
}

TEST_F(QueryTest, PreparationFoldsAndSwaps) {
    Table* people = Filled();
    Table* tables[1] = {people};
    {
        // score >= 0 on an unsigned column is always true.
        ExprNode node;
        node.FillTableColRefOpUint32(KDB_OP_GE, KDbRef("PEOP"), kScore, KDB_COLTYPE_INT, 0);
        // Seeded with a non-null value, so that the null seen afterwards must have been written by
        // Prepare. A null result with no error means that the condition holds for all rows.
        ExprNode* prepared = reinterpret_cast<ExprNode*>(1);
        EXPECT_EQ(node.Prepare(&prepared, tables, 1, false), KDB_ERROR_NONE);
        EXPECT_EQ(prepared, nullptr);
        // Under AND it disappears; under OR the whole tree does.
        ExprNode other;
        other.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 3);
        ExprNode both;
        // Under AND the true side adds nothing, so just the comparison id == 3 is left as the
        // root. Under OR one true side settles the result, and the tree folds to null.
        both.FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, &other, KDB_COLTYPE_UINTEXPR, &node);
        ASSERT_EQ(both.Prepare(&prepared, tables, 1, false), KDB_ERROR_NONE);
        ASSERT_NE(prepared, nullptr);
        EXPECT_EQ(prepared->mOperation, uint32_t(KDB_OP_EQ));
        // The prepared tree is released on its own, while `both` and its children live on the
        // stack and are prepared again below with another operator. Prepare must therefore not
        // alter its source.
        prepared->FreeTree();
        both.mOperation = KDB_OP_OR;
        ASSERT_EQ(both.Prepare(&prepared, tables, 1, false), KDB_ERROR_NONE);
        EXPECT_EQ(prepared, nullptr);
    }
    {
        // 5 < id becomes id > 5, with a warning.
        ExprNode node;
        // The helper fills the right side as an expression, with a null child; the two lines below
        // overwrite it with a column reference. SetWords takes the column first and the table
        // second.
        node.FillUint32OpExpr(KDB_OP_LT, KDB_COLTYPE_INT, 5, KDB_COLTYPE_UINTEXPR, nullptr);
        node.mRightVal.mType = KDB_COLTYPE_TABLECOLREF;
        node.mRightVal.SetWords(kId, KDbRef("PEOP"));
        Printed().clear();
        ExprNode* prepared = nullptr;
        ASSERT_EQ(node.Prepare(&prepared, tables, 1, false), KDB_ERROR_NONE);
        // Swapping the sides mirrors the operator: 5 < id turns into id > 5, not into id >= 5,
        // which would be the negation of the original.
        EXPECT_EQ(prepared->mOperation, uint32_t(KDB_OP_GT));
        EXPECT_EQ(prepared->mLeftVal.mType, KDB_COLTYPE_TABLECOLREF);
        EXPECT_NE(AllPrinted().find("_KDbExprPrepare: Swapping left and right values"), std::string::npos);
        prepared->FreeTree();
    }
    {
        // Unsigned column against an INT constant: the constant becomes UINT.
        ExprNode node;
        node.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kScore, KDB_COLTYPE_INT, 5);
        ExprNode* prepared = nullptr;
        ASSERT_EQ(node.Prepare(&prepared, tables, 1, false), KDB_ERROR_NONE);
        EXPECT_EQ(prepared->mRightVal.mType, KDB_COLTYPE_UINT);
        prepared->FreeTree();
    }
    {
        ExprNode unknownColumn;
        unknownColumn.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), KDbRef("NOPE"), KDB_COLTYPE_INT, 5);
        ExprNode* prepared = nullptr;
        EXPECT_EQ(unknownColumn.Prepare(&prepared, tables, 1, false), KDB_ERROR_COLNOTFOUND);
        ExprNode unknownTable;
        unknownTable.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("ZZZZ"), kId, KDB_COLTYPE_INT, 5);
        EXPECT_EQ(unknownTable.Prepare(&prepared, tables, 1, false), KDB_ERROR_TABLENOTFOUND);
        // A failed Prepare may still have stored a tree, so the test releases one if it is there.
        if (prepared != nullptr) prepared->FreeTree();
        // A text compared with a number would be read as a pointer.
        ExprNode mixed;
        mixed.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kName, KDB_COLTYPE_INT, 5);
        prepared = nullptr;
        EXPECT_EQ(mixed.Prepare(&prepared, tables, 1, false), KDB_ERROR_BADARG);
        if (prepared != nullptr) prepared->FreeTree();
    }
    // A missing filter goes through the Safe variants: preparing it gives null, and testing it
    // gives true even though the result word was preset to 0. Callers can thus treat "no
    // condition" and "always true" the same way.
    ExprNode* none = reinterpret_cast<ExprNode*>(1);
    EXPECT_EQ(ExprNode::SafePrepare(nullptr, &none, tables, 1, false), KDB_ERROR_NONE);
    EXPECT_EQ(none, nullptr);
    ExprValue result;
    result.mType = KDB_COLTYPE_UINT;
    result.d.mRaw = 0;
    ExprNode::SafeTest(nullptr, &result, tables, nullptr);
    EXPECT_TRUE(result.IsTrue());
}

TEST_F(QueryTest, OperatorsComputeAsDocumented) {
    Table* people = Filled();
    Table* tables[1] = {people};
    const uint16_t rows[1] = {0};
    // Builds a two-sided node from raw words, prepares it and tests it. The result goes through an
    // out parameter because the ASSERT macros return without a value and so need a function
    // returning void. Floats are passed as their bits, and slot 0 is named as the row although no
    // column is read.
    auto eval = [&](ExprOp op, ColType lt, uint32_t l, ColType rt, uint32_t r, ExprValue* out) {
        // Wrap constants as NOP children so that the node has an active side.
        ExprNode left, right, node;
        ColData a, b;
        a.mUintData = l;
        b.mUintData = r;
        left.FillNoOpData(lt, a);
        right.FillNoOpData(rt, b);
        // The side of the parent node must be declared with the expression form of the child's
        // type: FLOAT becomes FLOATEXPR, INT becomes INTEXPR, and anything else is treated as
        // unsigned.
        const ColType lx = lt == KDB_COLTYPE_FLOAT ? KDB_COLTYPE_FLOATEXPR : lt == KDB_COLTYPE_INT ? KDB_COLTYPE_INTEXPR : KDB_COLTYPE_UINTEXPR;
        const ColType rx = rt == KDB_COLTYPE_FLOAT ? KDB_COLTYPE_FLOATEXPR : rt == KDB_COLTYPE_INT ? KDB_COLTYPE_INTEXPR : KDB_COLTYPE_UINTEXPR;
        node.FillExpressions(op, lx, &left, rx, &right);
        ExprNode* prepared = nullptr;
        ASSERT_EQ(node.Prepare(&prepared, tables, 1, false), KDB_ERROR_NONE);
        ASSERT_NE(prepared, nullptr);
        out->mType = KDB_COLTYPE_UINT;
        out->d.mRaw = 0;
        prepared->Test(out, tables, rows);
        prepared->FreeTree();
    };
    auto bits = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    };
    ExprValue v;
    // Division by zero is defined here to give 0, for the integer form and for the float form
    // alike, so a filter over stored data cannot trap on a zero divisor.
    eval(KDB_OP_DIV, KDB_COLTYPE_INT, 7, KDB_COLTYPE_INT, 0, &v);
    EXPECT_EQ(v.d.mData.mIntData, 0);
    eval(KDB_OP_FDIV, KDB_COLTYPE_INT, 7, KDB_COLTYPE_INT, 0, &v);
    EXPECT_EQ(v.d.mData.mFloatData, 0.0f);
    // 1 of 3 is 33.33 percent, and the result is the unsigned integer 33 although the operator has
    // a float name.
    eval(KDB_OP_FPERCENT, KDB_COLTYPE_INT, 1, KDB_COLTYPE_INT, 3, &v);
    EXPECT_EQ(v.d.mData.mUintData, 33u);
    // Halves round upwards, not away from zero: 2.5 gives 3 but -2.5 gives -2, as floor(x + 0.5)
    // would.
    eval(KDB_OP_FROUND, KDB_COLTYPE_FLOAT, bits(2.5f), KDB_COLTYPE_FLOAT, bits(0.0f), &v);
    EXPECT_EQ(v.d.mData.mIntData, 3);
    eval(KDB_OP_FROUND, KDB_COLTYPE_FLOAT, bits(-2.5f), KDB_COLTYPE_FLOAT, bits(0.0f), &v);
    EXPECT_EQ(v.d.mData.mIntData, -2);
    // Float equality goes by the bits, so 0.0 and -0.0 count as different, unlike with the C++
    // operator. An order comparison with a NaN is false.
    eval(KDB_OP_EQ, KDB_COLTYPE_FLOAT, bits(0.0f), KDB_COLTYPE_FLOAT, bits(-0.0f), &v);
    EXPECT_EQ(v.d.mData.mUintData, 0u);
    eval(KDB_OP_LT, KDB_COLTYPE_FLOAT, bits(NAN), KDB_COLTYPE_FLOAT, bits(1.0f), &v);
    EXPECT_EQ(v.d.mData.mUintData, 0u);
    eval(KDB_OP_SUB, KDB_COLTYPE_UINT, 1, KDB_COLTYPE_UINT, 2, &v);
    EXPECT_EQ(v.d.mData.mUintData, 0xFFFFFFFFu);
    // The smallest int divided by -1 has no int result, and the plain machine division traps on
    // some processors. The test just requires that the call returns; the value is left open.
    eval(KDB_OP_DIV, KDB_COLTYPE_INT, 0x80000000u, KDB_COLTYPE_INT, 0xFFFFFFFFu, &v);  // no trap
    // -4 arrives as 0xFFFFFFFC, which would win as an unsigned number. The answer 2 shows that the
    // INT type makes the comparison signed.
    eval(KDB_OP_MAXOF, KDB_COLTYPE_INT, uint32_t(-4), KDB_COLTYPE_INT, 2, &v);
    EXPECT_EQ(v.d.mData.mIntData, 2);
}

TEST_F(QueryTest, IndexSeeksFromTheFirstAndTheLast) {
    Table* people = MakePeople(KDbRef("PEOP"), 16);
    for (int i = 0; i < 10; ++i) AddPerson(people, i, uint32_t(i), "n");
    ColSort sort[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    Query* q = Select(nullptr, sort);
    ColLiteral lits[2] = {};
    lits[0].mColRef = kId;
    lits[1].mColRef = 0xFFFFFFFFu;
    // Offsets count from 0, so with ids 0 to 9 an offset of 9 is the last row and 10 is refused.
    // The refusal happens without moving, so a read at the current position still gives id 9.
    EXPECT_EQ(q->Retrieve(KDB_SEEK_FIRST, 9, lits), KDB_ERROR_NONE);
    EXPECT_EQ(lits[0].mData.mIntData, 9);
    EXPECT_EQ(q->Seek(KDB_SEEK_FIRST, 10), KDB_ERROR_SEEKEOF);
    EXPECT_EQ(q->Retrieve(KDB_SEEK_CURRENT, 0, lits), KDB_ERROR_NONE);
    EXPECT_EQ(lits[0].mData.mIntData, 9);  // unchanged by the early refusal
    EXPECT_EQ(q->Seek(KDB_SEEK_FIRST, -1), KDB_ERROR_SEEKBOF);
    // From the last row a positive offset points past the end, and from the first a negative one
    // points before the beginning; hence SEEKEOF here and SEEKBOF above.
    EXPECT_EQ(q->Seek(KDB_SEEK_LAST, 1), KDB_ERROR_SEEKEOF);
    EXPECT_EQ(q->Seek(KDB_SEEK_FIRST, 0), KDB_ERROR_NONE);
    EXPECT_EQ(q->Seek(KDB_SEEK_CURRENT, -1), KDB_ERROR_SEEKBOF);
    EXPECT_EQ(q->Retrieve(KDB_SEEK_CURRENT, 0, lits), KDB_ERROR_NONE);
    EXPECT_EQ(lits[0].mData.mIntData, 0);
    // Unlike the refused absolute seek, a step that runs off the end loses the position. The read
    // after it gives id 0, not id 9, so code that wants to stay on the last row has to seek there
    // again.
    EXPECT_EQ(q->Seek(KDB_SEEK_LAST, 0), KDB_ERROR_NONE);
    EXPECT_EQ(q->Seek(KDB_SEEK_CURRENT, 1), KDB_ERROR_SEEKEOF);
    EXPECT_EQ(q->Retrieve(KDB_SEEK_CURRENT, 0, lits), KDB_ERROR_NONE);
    EXPECT_EQ(lits[0].mData.mIntData, 0);  // unpositioned: starts again from the first
    q->Destroy();
}

TEST_F(QueryTest, TableQuerySkipsDeletedSlots) {
    Table* people = Filled();
    // DeleteRow is called directly on the table here, so the test itself marks the table as in use
    // for the duration and clears the flag again.
    people->mFlags |= KDB_TBLFLAG_INUSE;
    people->DeleteRow(0);
    people->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    Query* q = Select(nullptr, nullptr);
    ASSERT_EQ(q->mQueryType, KDB_QRYTYPE_TABLE);
    ColLiteral lits[2] = {};
    lits[0].mColRef = kId;
    lits[1].mColRef = 0xFFFFFFFFu;
    // Slot 0 held id 5 and is now empty, so the first row is slot 1 with id -1. A slot is thus not
    // the same as a position in the walk.
    EXPECT_EQ(q->Retrieve(KDB_SEEK_FIRST, 0, lits), KDB_ERROR_NONE);
    EXPECT_EQ(lits[0].mData.mIntData, -1);
    EXPECT_EQ(q->Seek(KDB_SEEK_LAST, 1), KDB_ERROR_SEEKEOF);
    EXPECT_EQ(q->mPositionRow, NOROW);
    // The failed seek left no position, which mPositionRow shows as NOROW. A step of -1 from there
    // enters from the end and finds slot 5, id 3, whereas a step of 0 or more enters from the
    // beginning.
    EXPECT_EQ(q->Retrieve(KDB_SEEK_CURRENT, -1, lits), KDB_ERROR_NONE);
    EXPECT_EQ(lits[0].mData.mIntData, 3);
    q->Destroy();
}

TEST_F(QueryTest, FilteredResultKeepsItsFilterWhileOpen) {
    ExprNode filter;
    filter.FillTableColRefOpUint32(KDB_OP_GE, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 5);
    // Runs with and without a score index on the table. Neither run has an index that serves a
    // condition on the id, so both results must be temporary indexes that keep testing the filter
    // on later writes.
    for (bool indexed : {false, true}) {
        Table* people = Filled();
        if (indexed) {
            // An index on another column: the result is still built in a temporary index.
            ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
            KDbError error;
            ASSERT_NE(people->CreateIndex(4, byScore, nullptr, false, &error), nullptr);
        }
        Query* q = Select(&filter, nullptr);
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->mQueryType, KDB_QRYTYPE_TINDEX);
        EXPECT_EQ(Walk(q), (std::vector<int32_t>{5, 9}));
        // Rows that fail the filter stay out when inserted or updated.
        ASSERT_EQ(AddPerson(people, 1, 1, "out"), KDB_ERROR_NONE);
        // Slot 1 has id -1, which fails id >= 5. Changing its score must not bring it into the
        // result merely because the row was written.
        ColLiteral score[2] = {{{.mUintData = 11}, 0, kScore, 0}, {}};
        score[1].mColRef = 0xFFFFFFFFu;
        ASSERT_EQ(people->UpdateRow(1, score, nullptr, 0), KDB_ERROR_NONE);
        // A row that passes joins, one updated out of the filter leaves.
        ASSERT_EQ(AddPerson(people, 7, 1, "in"), KDB_ERROR_NONE);
        // Slot 3 moves from id 9 to id 0 and fails the filter from then on, while the new id 7
        // passes. The same open query therefore walks 5 and 7.
        ColLiteral id[2] = {{{.mIntData = 0}, 0, kId, 0}, {}};
        id[1].mColRef = 0xFFFFFFFFu;
        ASSERT_EQ(people->UpdateRow(3, id, nullptr, 0), KDB_ERROR_NONE);  // id 9 becomes 0
        EXPECT_EQ(Walk(q), (std::vector<int32_t>{5, 7}));
        EXPECT_TRUE(Asserts().empty()) << Asserts().front();
        q->Destroy();
        // Dropping the table lets the next pass create PEOP afresh. It works because the query was
        // destroyed just before.
        ASSERT_EQ(mDb->DestroyTable(int(KDbRef("PEOP"))), KDB_ERROR_NONE);
    }
}

TEST_F(QueryTest, UpdateThroughAnIndexQueryMovesTheRow) {
    Table* people = Filled();
    ColSort sort[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(people->CreateIndex(7, sort, nullptr, false, &error), nullptr);
    Query* q = Select(nullptr, sort);
    // The sort matches index 7, so the query walks the table's own index instead of building a
    // temporary one, and the write below changes the very tree it is walking.
    ASSERT_EQ(q->mQueryType, KDB_QRYTYPE_INDEX);
    ColLiteral update[2] = {};
    update[0].mColRef = kScore;
    update[0].mData.mUintData = 1000;
    update[1].mColRef = 0xFFFFFFFFu;
    ASSERT_EQ(q->Update(KDB_SEEK_FIRST, 0, update), KDB_ERROR_NONE);  // id 0 had score 0
    // The first row, id 0, went from score 0 to 1000, past the 90 of id 9, so it now comes last
    // and the others keep their order.
    EXPECT_EQ(Walk(q), (std::vector<int32_t>{-1, 3, 5, 3, 9, 0}));
    q->Destroy();
}

TEST_F(QueryTest, QueryReferencesAreReused) {
    Filled();
    std::vector<Query*> queries;
    for (int i = 0; i < 255; ++i) {
        Query* q = Select(nullptr, nullptr);
        ASSERT_NE(q, nullptr);
        queries.push_back(q);
    }
    KDbReturn ret;
    // 255 queries can be open at once, and the next one is refused with a null result and
    // QUERYNOTFOUND as its code. References start at 1, so the third query has reference 3.
    EXPECT_EQ(Select(nullptr, nullptr, &ret), nullptr);
    EXPECT_EQ(ret.mError, KDB_ERROR_QUERYNOTFOUND);
    const uint32_t third = queries[2]->mQueryRef;
    EXPECT_EQ(third, 3u);
    queries[2]->Destroy();
    Query* again = Select(nullptr, nullptr);
    // A destroyed query gives its number back and the next select takes it. A reference kept
    // beyond Destroy may therefore name another query.
    EXPECT_EQ(again->mQueryRef, 3u);
    queries[2] = again;
    for (Query* q : queries) q->Destroy();
}

TEST_F(QueryTest, QueryTriggerHearsOfInsertsOnlyOnce) {
    Filled();
    // Static because a trigger is a plain function pointer: the lambdas can have no captures and
    // reach the list through static storage. It outlives the test, hence the clear.
    static std::vector<unsigned> heard;
    heard.clear();
    Query* older = Select(nullptr, nullptr);
    Query* newer = Select(nullptr, nullptr);
    older->SetTrigger([](unsigned ref) { heard.push_back(ref); });
    newer->SetTrigger([](unsigned ref) { heard.push_back(ref); });
    // A second trigger is refused and the first stays in force, which the insert below confirms,
    // since the empty one would record nothing.
    EXPECT_EQ(newer->SetTrigger([](unsigned) {}), KDB_ERROR_TRIGGEREXISTS);
    AddPerson(mDb->FindTable(KDbRef("PEOP")), 42, 1, "new");
    // Both queries watch the table, yet the insert is reported once, to the newer of the two.
    EXPECT_EQ(heard, (std::vector<unsigned>{newer->mQueryRef}));
    older->Destroy();
    newer->Destroy();
}

TEST_F(QueryTest, OneCallHelpers) {
    Table* people = MakePeople(KDbRef("PEOP"), 8);
    AddPerson(people, -2, 1, "a");
    AddPerson(people, 5, 2, "b");
    AddPerson(people, 1, 3, "c");
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ColStats stats;
    KDbReturn ret;
    // A table reference of 0 in the column reference is accepted for a query over one table. The
    // ids -2, 5 and 1 are added up and compared as signed numbers: as unsigned ones, -2 would be
    // the maximum.
    ASSERT_EQ(KDbQryColStats(mDb, joins, nullptr, KDbTableColRef(0, kId), &stats, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(stats.mCount, 3u);
    EXPECT_EQ(stats.mMin.mIntData, -2);
    EXPECT_EQ(stats.mMax.mIntData, 5);
    EXPECT_EQ(stats.mSum.mIntData, 4);
    EXPECT_EQ(ret.mRowsAffected, 3);

    ExprNode none;
    none.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 99);
    uint32_t out = 0x12345678;
    // With no matching row the output buffer is left untouched, so a caller's default survives.
    // The marker value in `out` would show a partial write.
    EXPECT_EQ(KDbQryGetSingleColumn(mDb, joins, &none, KDbTableColRef(0, kScore), &out, 4), KDB_ERROR_NOROWRESOLVE);
    EXPECT_EQ(out, 0x12345678u);
    // The size must fit the column's value: 3 bytes are refused although a row is there to be
    // read.
    EXPECT_EQ(KDbQryGetSingleColumn(mDb, joins, nullptr, KDbTableColRef(0, kScore), &out, 3), KDB_ERROR_UNEXPECTED);

    ExprNode five;
    five.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 5);
    const uint8_t byte = 0xFF;
    // One byte is written into a 32-bit signed column. It is widened with zeros, so 0xFF becomes
    // 255 and not -1.
    ASSERT_EQ(KDbQrySetColumn(mDb, joins, &five, KDbTableColRef(0, kId), &byte, 1, &ret), KDB_ERROR_NONE);
    ExprNode changed;
    changed.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 255);
    int32_t id = 0;
    EXPECT_EQ(KDbQryGetSingleColumn(mDb, joins, &changed, KDbTableColRef(0, kId), &id, 4), KDB_ERROR_NONE);
    EXPECT_EQ(id, 255);
    // A text column cannot take bytes given as a number.
    EXPECT_EQ(KDbQrySetColumn(mDb, joins, &five, KDbTableColRef(0, kName), &byte, 1, &ret), KDB_ERROR_BADARG);

    // Deleting nothing counts as success with 0 rows, in contrast to the single-column read, which
    // reports NOROWRESOLVE for the same condition.
    EXPECT_EQ(KDbQryDeleteRows(mDb, joins, &none, false, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 0);

    Query* q = Select(nullptr, nullptr);
    uint64_t columns[] = {KDbTableColRef(0, kId), INVALIDTABLECOLREF};
    // The name is checked against the existing tables first, so PEOP is refused. The column list
    // ends with INVALIDTABLECOLREF, unlike literal lists, which end with a column reference of
    // 0xFFFFFFFF.
    EXPECT_EQ(KDbQryCreateTbl(mDb, KDbRef("PEOP"), q, columns, &ret), KDB_ERROR_TABLEEXISTS);
    EXPECT_EQ(KDbQryCreateTbl(mDb, KDbRef("OUT_"), q, columns, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 3);
    q->Destroy();
}

TEST_F(QueryTest, SearchRowOperations) {
    Table* people = Filled();
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode threes;
    threes.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 3);
    ColLiteral score[2] = {{{.mUintData = 555}, 0, kScore, 0}, {}};
    score[1].mColRef = 0xFFFFFFFFu;
    KDbReturn ret;
    // Two rows have id 3, but the single-row form stops after one. Slot 2, the first in slot
    // order, gets the score 555, which the swap below then moves into its id.
    ASSERT_EQ(KDbQrySetSingleRow(mDb, joins, &threes, score, false, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 1);

    // Swap id and score in every row: values are computed before any write.
    ExprNode idValue, scoreValue;
    // The nodes are named after the column they are written to, not the one they read: idValue
    // reads the score and scoreValue reads the id. Were the first write visible to the second
    // expression, both columns would end up equal.
    idValue.FillNoOpTableColRef(KDbRef("PEOP"), kScore);
    scoreValue.FillNoOpTableColRef(KDbRef("PEOP"), kId);
    ExprNode* values[2] = {&idValue, &scoreValue};
    const uint64_t columns[] = {KDbTableColRef(0, kId), KDbTableColRef(0, kScore), INVALIDTABLECOLREF};
    ASSERT_EQ(KDbQryUpdateRows(mDb, joins, nullptr, columns, values, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 6);
    int32_t id;
    uint32_t value;
    std::string name;
    // Slot 0 held id 5 and score 50, so after the swap it holds id 50 and score 5. The callback
    // part below relies on this and looks the row up by id 50.
    ReadPerson(people, 0, &id, &value, &name);
    EXPECT_EQ(id, 50);
    EXPECT_EQ(value, 5u);

    // A copy into a table with a unique index skips the duplicate keys.
    Table* copy = MakePeople(KDbRef("COPY"), 16);
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(copy->CreateIndex(1, byScore, nullptr, true, &error), nullptr);
    ColLiteral fields[2] = {{{}, 0, kScore, 0}, {}};
    fields[1].mColRef = 0xFFFFFFFFu;
    // Duplicates in the unique index are left out and the copy goes on, so the call still reports
    // no error. The row count is the way to see that something was skipped.
    ASSERT_EQ(KDbQryRowCopyTrig(mDb, joins, nullptr, fields, copy, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 5);  // scores 5, 65535 (from -1), 3, 9, 0 and 3 again: one duplicate

    // A callback that asks to write back doubles every score.
    ASSERT_EQ(DbManager::RegisterQueryCallback(
                  [](ColLiteral* row, int, bool* writeBack) {
                      // The callback is also called without a row, so it has to test the pointer
                      // before reading a literal.
                      if (row == nullptr) return;
                      row[0].mData.mUintData *= 2;
                      *writeBack = true;
                  },
                  77),
              KDB_ERROR_NONE);
    ColLiteral scores[2] = {{{}, 0, kScore, 0}, {}};
    scores[1].mColRef = 0xFFFFFFFFu;
    ExprNode first;
    first.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 50);
    ASSERT_EQ(KDbQryCallback(mDb, joins, &first, 77, scores, 0, &ret), KDB_ERROR_NONE);
    ReadPerson(people, 0, &id, &value, &name);
    EXPECT_EQ(value, 10u);
    // Nothing is registered under 78, and the call is refused instead of walking the rows without
    // a callback.
    EXPECT_EQ(KDbQryCallback(mDb, joins, nullptr, 78, scores, 0, &ret), KDB_ERROR_CALLBACKNOTFOUND);
}

// What a write-back callback sees: the begin call may ask for the first
// combination to be written, and every call gets the resolved column
// indexes, whatever the call before did to them.
struct WriteBackLog {
    static inline bool sBeginAsks = false;
    static inline std::vector<uint32_t> sColumns;
};

TEST_F(QueryTest, CallbackWriteBackFollowsTheBeginCall) {
    Table* people = Filled();
    ASSERT_EQ(DbManager::RegisterQueryCallback(
                  [](ColLiteral* row, int, bool* writeBack) {
                      if (row == nullptr) {
                          // The flag pointer can itself be null when there is no row, so it is
                          // tested before the begin call's wish is stored.
                          if (writeBack != nullptr) *writeBack = WriteBackLog::sBeginAsks;
                          return;
                      }
                      WriteBackLog::sColumns.push_back(row[0].mColIdx);
                      // Overwrites the resolved index with a useless one on purpose. The next call
                      // must still receive the right column, and the write-back must still reach
                      // the score, so the engine cannot rely on what the callback leaves there.
                      row[0].mColIdx = 200;
                      row[0].mData.mUintData += 1000;
                  },
                  79),
              KDB_ERROR_NONE);
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode above;
    // Selects slots 0, 3 and 5 with scores 50, 90 and 70, the same slots that `run` reads back
    // afterwards.
    above.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 40);
    ColLiteral scores[2] = {{{}, 0, kScore, 0}, {}};
    scores[1].mColRef = 0xFFFFFFFFu;
    // Runs the callback over the three rows and returns their stored scores. The static log is
    // reset first, because both runs share it.
    auto run = [&](bool beginAsks) {
        WriteBackLog::sBeginAsks = beginAsks;
        WriteBackLog::sColumns.clear();
        KDbReturn ret;
        EXPECT_EQ(KDbQryCallback(mDb, joins, &above, 79, scores, 0, &ret), KDB_ERROR_NONE);
        EXPECT_EQ(ret.mRowsAffected, 3);  // 50, 90 and 70
        std::vector<uint32_t> values;
        for (uint16_t row : {0, 3, 5}) {
            int32_t id;
            uint32_t value;
            std::string name;
            ReadPerson(people, row, &id, &value, &name);
            values.push_back(value);
        }
        const uint32_t column = people->FindColumn(kScore);
        EXPECT_EQ(WriteBackLog::sColumns, (std::vector<uint32_t>{column, column, column}));
        return values;
    };
    // The callback adds 1000 to its copy of each score but asks for nothing, so the stored scores
    // must stay. This run has to come first, because the second one changes slot 0 for good.
    EXPECT_EQ(run(false), (std::vector<uint32_t>{50, 90, 70}));
    // Asked for by the begin call, the first combination is written back,
    // the later ones are not unless the callback asks again.
    EXPECT_EQ(run(true), (std::vector<uint32_t>{1050, 90, 70}));
}

// A change that makes a unique key collide is refused with its code: the
// row keeps its values and its place in every index, whichever way it is
// written.
TEST_F(QueryTest, UniqueKeyCollisionRefusesTheUpdate) {
    Table* people = IdsOneToThree();
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    // The score index is not unique and accepts the change, while the id index is unique and
    // refuses it. That pairing forces an undo in an index that has already moved the row.
    TableIndex* scores = people->CreateIndex(1, byScore, nullptr, false, &error);
    TableIndex* ids = people->CreateIndex(2, byId, nullptr, true, &error);
    ASSERT_NE(scores, nullptr);
    ASSERT_NE(ids, nullptr);
    // Checks a refused write from three sides: the stored values, the node counts, which would
    // show a lost or leftover node, and a walk along both indexes, which would show a node under a
    // wrong key.
    auto unchanged = [&](const char* how) {
        SCOPED_TRACE(how);
        for (uint16_t row = 0; row < 3; ++row) {
            int32_t id;
            uint32_t score;
            std::string name;
            ReadPerson(people, row, &id, &score, &name);
            EXPECT_EQ(id, row + 1);
            EXPECT_EQ(score, 10u * (row + 1));
        }
        EXPECT_EQ(scores->mNodeCount, 3);
        EXPECT_EQ(ids->mNodeCount, 3);
        Query* q = Select(nullptr, byId);
        EXPECT_EQ(q->mQueryType, KDB_QRYTYPE_INDEX);
        EXPECT_EQ(Walk(q), (std::vector<int32_t>{1, 2, 3}));
        q->Destroy();
        q = Select(nullptr, byScore);
        EXPECT_EQ(Walk(q), (std::vector<int32_t>{1, 2, 3}));
        q->Destroy();
    };
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    // The score moves first in its index, then the id collides.
    ColLiteral both[3] = {{{.mUintData = 5}, 0, kScore, 0}, {{.mIntData = 2}, 0, kId, 0}, {}};
    both[2].mColRef = 0xFFFFFFFFu;
    KDbReturn ret;
    EXPECT_EQ(SetRowWithId(3, both, &ret), KDB_ERROR_UNIQUEVIOLATION);
    EXPECT_EQ(ret.mRowsAffected, 0);
    unchanged("set");
    // Computed: every id one up; the first row's new id is the second's.
    ExprNode id, one, plus;
    id.FillNoOpTableColRef(KDbRef("PEOP"), kId);
    one.FillNoOpData(KDB_COLTYPE_INT, ColData{.mIntData = 1});
    // Computes id + 1 per row. Since ids 1, 2 and 3 are adjacent, the first row already collides
    // with the second and the whole call ends with nothing written.
    plus.FillExpressions(KDB_OP_ADD, KDB_COLTYPE_INTEXPR, &id, KDB_COLTYPE_INTEXPR, &one);
    ExprNode* values[1] = {&plus};
    const uint64_t columns[] = {KDbTableColRef(0, kId), INVALIDTABLECOLREF};
    EXPECT_EQ(KDbQryUpdateRows(mDb, joins, nullptr, columns, values, &ret), KDB_ERROR_UNIQUEVIOLATION);
    unchanged("computed");
    // Through a query standing on the row.
    Query* q = Select(nullptr, byId);
    ColLiteral first[2] = {{{.mIntData = 1}, 0, kId, 0}, {}};
    first[1].mColRef = 0xFFFFFFFFu;
    // Offset 2 from the first is the row with id 3, and it is given id 1, which the first row
    // holds.
    EXPECT_EQ(q->Update(KDB_SEEK_FIRST, 2, first), KDB_ERROR_UNIQUEVIOLATION);
    q->Destroy();
    unchanged("query");
}

// A refused update leaves every query where it stood: on the row it was
// about to write, so that a retry or the next step of a walk goes on from
// there.
TEST_F(QueryTest, RefusedUpdateLeavesQueriesOnTheirRow) {
    Table* people = IdsOneToThree();
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ExprNode above;
    above.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 15);
    KDbError error;
    ASSERT_NE(people->CreateIndex(1, byScore, nullptr, false, &error), nullptr);
    // The filtered index holds scores above 15, that is 20 and 30. The unique index is created
    // last, after the two that would accept the change.
    ASSERT_NE(people->CreateIndex(3, byScore, &above, false, &error), nullptr);
    ASSERT_NE(people->CreateIndex(2, byId, nullptr, true, &error), nullptr);
    Query* ids = Select(nullptr, byId);
    Query* scores = Select(nullptr, byScore);
    Query* high = Select(&above, byScore);
    ColLiteral id[2] = {{{}, 0, kId, 0}, {}};
    id[1].mColRef = 0xFFFFFFFFu;
    for (Query* q : {ids, scores, high}) ASSERT_EQ(q->mQueryType, KDB_QRYTYPE_INDEX);
    // Confirms that `high` really walks the filtered index and not the plain score index, which
    // could serve it as well. Without this the test might miss the case it is about.
    ASSERT_EQ(people->FindIndex(3)->mQryCount, 1);
    // The three queries are to stand on the same row, id 2: it is second by score and first among
    // the scores above 15, and the refused update reaches it as second by id.
    ASSERT_EQ(scores->Retrieve(KDB_SEEK_FIRST, 1, id), KDB_ERROR_NONE);
    ASSERT_EQ(high->Retrieve(KDB_SEEK_FIRST, 0, id), KDB_ERROR_NONE);
    ASSERT_EQ(id[0].mData.mIntData, 2);
    // The score index moves the row and the filtered one would let it go
    // before the id index refuses it.
    ColLiteral collide[3] = {{{.mUintData = 5}, 0, kScore, 0}, {{.mIntData = 1}, 0, kId, 0}, {}};
    collide[2].mColRef = 0xFFFFFFFFu;
    EXPECT_EQ(ids->Update(KDB_SEEK_FIRST, 1, collide), KDB_ERROR_UNIQUEVIOLATION);
    ExpectIndexesWhole(people);
    // A step of 0 reads where a query stands. Had one been pushed off its row by the undone
    // change, it would report another id here or start again from the first.
    for (Query* q : {ids, scores, high}) {
        ASSERT_EQ(q->Retrieve(KDB_SEEK_CURRENT, 0, id), KDB_ERROR_NONE);
        EXPECT_EQ(id[0].mData.mIntData, 2) << (q == ids ? "by id" : q == scores ? "by score" : "above 15");
    }
    // A retry through the current row writes that row.
    ColLiteral mark[2] = {{{.mUintData = 25}, 0, kScore, 0}, {}};
    mark[1].mColRef = 0xFFFFFFFFu;
    // Updating with a step of 0 must hit slot 1, taking it from score 20 to 25, and must leave
    // slot 0 alone. A lost position would have written the first row instead.
    ASSERT_EQ(ids->Update(KDB_SEEK_CURRENT, 0, mark), KDB_ERROR_NONE);
    EXPECT_EQ(IdAndScore(people, 1), std::make_pair(2, 25u));
    EXPECT_EQ(IdAndScore(people, 0), std::make_pair(1, 10u));
    for (Query* q : {ids, scores, high}) q->Destroy();
}

// A walk along a unique index that gives every row the key 30 writes the
// first row and is refused for the others, visiting each row once.
TEST_F(QueryTest, WalkThatIsRefusedOnItsWayVisitsEachRowOnce) {
    Table* people = MakePeople(KDbRef("PEOP"), 8);
    // The scores are 40, 50, 60 and 70, so the new key 30 sorts before all of them. The first row
    // stays in front after its write, and the next step leads to id 2.
    for (int32_t id : {1, 2, 3, 4}) ASSERT_EQ(AddPerson(people, id, uint32_t(30 + 10 * id), "p"), KDB_ERROR_NONE);
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(people->CreateIndex(1, byScore, nullptr, true, &error), nullptr);
    Query* walk = Select(nullptr, byScore);
    ASSERT_EQ(walk->mQueryType, KDB_QRYTYPE_INDEX);
    ColLiteral id[2] = {{{}, 0, kId, 0}, {}};
    id[1].mColRef = 0xFFFFFFFFu;
    ColLiteral thirty[2] = {{{.mUintData = 30}, 0, kScore, 0}, {}};
    thirty[1].mColRef = 0xFFFFFFFFu;
    std::vector<int32_t> visited;
    std::vector<KDbError> answers;
    KDbError step = walk->Retrieve(KDB_SEEK_FIRST, 0, id);
    // Bounded: a walk thrown back onto an earlier row would never end.
    while (step == KDB_ERROR_NONE && visited.size() < 12) {
        visited.push_back(id[0].mData.mIntData);
        // The error is recorded and the walk continues: a refused write must leave the query on
        // the row it was refused for, so that the step below goes on to the next one.
        answers.push_back(walk->Update(KDB_SEEK_CURRENT, 0, thirty));
        step = walk->Retrieve(KDB_SEEK_CURRENT, 1, id);
    }
    EXPECT_EQ(step, KDB_ERROR_SEEKEOF);
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(answers, (std::vector<KDbError>{KDB_ERROR_NONE, KDB_ERROR_UNIQUEVIOLATION, KDB_ERROR_UNIQUEVIOLATION,
                                              KDB_ERROR_UNIQUEVIOLATION}));
    ExpectIndexesWhole(people);
    walk->Destroy();
}

// Updates keep every index of a table, however many it has, and undo a
// refused change in all of them.
TEST_F(QueryTest, UpdatesKeepEveryIndexOfATableWithMany) {
    Table* people = IdsOneToThree();
    // Enough indexes that an update has to keep track of many moved nodes at once, not just one or
    // two.
    constexpr uint32_t kIndexes = 40;
    for (uint32_t ref = 1; ref <= kIndexes; ++ref) {
        // Odd references sort by score and even ones by id, and every third is descending. The
        // last, 40, is by id and is the single unique one, so it can refuse a change that the
        // others accept.
        const uint32_t order = ref % 3 ? uint32_t(KDB_SORT_ASCENDING) : uint32_t(KDB_SORT_DESCENDING);
        ColSort sort[2] = {{0, ref % 2 ? kScore : kId, order, 0}, {0, 0xFFFFFFFFu, 0, 0}};
        KDbError error;
        ASSERT_NE(people->CreateIndex(ref, sort, nullptr, ref == kIndexes, &error), nullptr) << ref;
    }
    // Id 3 with score 30 becomes id 0 with score 5, which takes the row from one end of both
    // orders to the other. Its node has to move in all the indexes.
    ColLiteral moved[3] = {{{.mUintData = 5}, 0, kScore, 0}, {{.mIntData = 0}, 0, kId, 0}, {}};
    moved[2].mColRef = 0xFFFFFFFFu;
    KDbReturn ret;
    EXPECT_EQ(SetRowWithId(3, moved, &ret), KDB_ERROR_NONE);
    ExpectIndexesWhole(people);
    // The last index is unique by id: the collision is found after every
    // other index has moved the row.
    ColLiteral collide[3] = {{{.mUintData = 50}, 0, kScore, 0}, {{.mIntData = 2}, 0, kId, 0}, {}};
    collide[2].mColRef = 0xFFFFFFFFu;
    EXPECT_EQ(SetRowWithId(1, collide, &ret), KDB_ERROR_UNIQUEVIOLATION);
    ExpectIndexesWhole(people);
    // Slot 0 keeps id 1 and score 10 although the refused write carried a new score as well: the
    // values are undone together with the index nodes.
    EXPECT_EQ(IdAndScore(people, 0), std::make_pair(1, 10u));
}

// Writing the column an index walk follows moves rows ahead of the walk:
// each matching row must still be written once.
TEST_F(QueryTest, UpdatesThroughAnIndexOnTheWrittenColumnWriteEachRowOnce) {
    Table* people = Filled();
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(people->CreateIndex(1, byScore, nullptr, false, &error), nullptr);
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode above;
    // The walk is bounded by the same column that is written. Going up the index, 30 would become
    // 130 and land behind 90, where the walk would meet it again and add another 100.
    above.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 20);
    ExprNode score, hundred, plus;
    score.FillNoOpTableColRef(KDbRef("PEOP"), kScore);
    ColData add;
    add.mUintData = 100;
    hundred.FillNoOpData(KDB_COLTYPE_UINT, add);
    plus.FillExpressions(KDB_OP_ADD, KDB_COLTYPE_UINTEXPR, &score, KDB_COLTYPE_UINTEXPR, &hundred);
    ExprNode* values[1] = {&plus};
    const uint64_t columns[] = {KDbTableColRef(0, kScore), INVALIDTABLECOLREF};
    KDbReturn ret;
    ASSERT_EQ(KDbQryUpdateRows(mDb, joins, &above, columns, values, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 4);  // 50, 30, 90 and 70
    std::vector<uint32_t> scores;
    for (uint16_t row = 0; row < people->mNextRow; ++row) {
        int32_t id;
        uint32_t value;
        std::string name;
        ReadPerson(people, row, &id, &value, &name);
        scores.push_back(value);
    }
    // In slot order, 50, 30, 90 and 70 have grown by 100 exactly once, and 10 and 0, which fail
    // the condition, are unchanged.
    EXPECT_EQ(scores, (std::vector<uint32_t>{150, 10, 130, 190, 0, 170}));
}

// A single-row set writes the row a single-row read returns, also when the
// walk follows an index whose order is not the row order.
TEST_F(QueryTest, SingleRowSetWritesTheRowASingleRowReadFinds) {
    Table* people = Filled();
    ColSort byScoreDown[2] = {{0, kScore, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(people->CreateIndex(1, byScoreDown, nullptr, false, &error), nullptr);
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode above;
    above.FillTableColRefOpUint32(KDB_OP_GT, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, 20);
    ColLiteral id[2] = {{{}, 0, kId, 0}, {}};
    id[1].mColRef = 0xFFFFFFFFu;
    // Slot order and index order disagree about the first match: slot 0 has score 50 and passes,
    // but score 90 in slot 3 leads the descending index. The read fixes which row the write must
    // hit.
    ASSERT_EQ(KDbQryGetSingleRow(mDb, joins, &above, false, id), KDB_ERROR_NONE);
    EXPECT_EQ(id[0].mData.mIntData, 9);  // score 90 comes first in the index
    ColLiteral name[2] = {{{.mStringData = const_cast<char*>("top")}, 0, kName, 0}, {}};
    name[1].mColRef = 0xFFFFFFFFu;
    KDbReturn ret;
    ASSERT_EQ(KDbQrySetSingleRow(mDb, joins, &above, name, false, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 1);
    int32_t readId;
    uint32_t score;
    std::string text;
    ReadPerson(people, 3, &readId, &score, &text);
    EXPECT_EQ(text, "top");
    // Slot 0 would be the first match in slot order. Its name must still be "eve", which shows
    // that the write followed the index as the read did.
    ReadPerson(people, 0, &readId, &score, &text);
    EXPECT_EQ(text, "eve");
}

TEST_F(QueryTest, RowCacheAnswersRepeatedReadsUntilTheTableChanges) {
    Table* people = Filled();
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode byId;
    byId.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 9);
    ColLiteral score[2] = {{{}, 0, kScore, 0}, {}};
    score[1].mColRef = 0xFFFFFFFFu;
    // The flag set to true asks for the row cache. The cache belongs to the table and remembers
    // the slot, here 3 for id 9.
    ASSERT_EQ(KDbQryGetSingleRow(mDb, joins, &byId, true, score), KDB_ERROR_NONE);
    EXPECT_EQ(score[0].mData.mUintData, 90u);
    ASSERT_NE(people->mCache, nullptr);
    EXPECT_EQ(people->mCache->mRow, 3);
    // The same condition again is answered from the cache.
    score[0].mData.mUintData = 0;
    ASSERT_EQ(KDbQryGetSingleRow(mDb, joins, &byId, true, score), KDB_ERROR_NONE);
    EXPECT_EQ(score[0].mData.mUintData, 90u);
    // A write drops it; the next read walks and finds the new state.
    const uint32_t moved = 4;
    // The write changes the very column the cached condition tests. Were the cached slot still
    // used, the next read would return a row whose id is now 4.
    ASSERT_EQ(KDbQrySetColumn(mDb, joins, &byId, KDbTableColRef(0, kId), &moved, 4, nullptr), KDB_ERROR_NONE);
    EXPECT_EQ(people->mCache, nullptr);
    EXPECT_EQ(KDbQryGetSingleRow(mDb, joins, &byId, true, score), KDB_ERROR_NOROWRESOLVE);
    // Another condition does not match the cached one.
    ExprNode other;
    other.FillTableColRefOpUint32(KDB_OP_EQ, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 5);
    ASSERT_EQ(KDbQryGetSingleRow(mDb, joins, &other, true, score), KDB_ERROR_NONE);
    EXPECT_EQ(score[0].mData.mUintData, 50u);
    // An insert also drops the cache, even though it changes none of the existing rows.
    AddPerson(people, 77, 1, "new");
    EXPECT_EQ(people->mCache, nullptr);
}

TEST_F(QueryTest, DebugRendering) {
    Table* people = Filled();
    ColSort byId[2] = {{0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(people->CreateIndex(3, byId, nullptr, false, &error), nullptr);
    ExprNode filter;
    filter.FillTableColRefOpUint32(KDB_OP_GE, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, 5);
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    DbLock lock;
    QuerySearch* search = QuerySearch::Create(mDb, joins, &filter, &error);
    ASSERT_NE(search, nullptr);
    // Run before the expressions are printed, because the test reads the search's mJoinExprs, the
    // conditions held per joined table.
    search->PrepComplex();
    Printed().clear();
    KodbDebug::QryDumpExpr(search, 0, search->mJoinExprs[0]);
    EXPECT_EQ(AllPrinted(), "[POEP.__DI >= 5]");  // references print lowest byte first
    Printed().clear();
    // The second argument chooses the brackets: 0 gives square ones and 1 gives round ones. A null
    // expression prints as FINDALL.
    KodbDebug::QryDumpExpr(search, 1, search->mJoinExprs[0]);
    EXPECT_EQ(AllPrinted(), "(POEP.__DI >= 5)");
    Printed().clear();
    KodbDebug::QryDumpExpr(search, 0, nullptr);
    EXPECT_EQ(AllPrinted(), "FINDALL");
    // The switch is static and would stay on for the tests that follow, so it is cleared right
    // after the dump.
    KodbDebug::sPrintSwitch = 1;
    Printed().clear();
    KodbDebug::DumpSearch(search);
    KodbDebug::sPrintSwitch = 0;
    EXPECT_NE(AllPrinted().find(" FROM ["), std::string::npos);
    search->Release();
}

// Index walks end at the first row that fails a bounding comparison: with
// indexes (ascending, descending, text) every filter still gives exactly
// the rows a walk over the bare table gives.
TEST_F(QueryTest, BoundedIndexWalksGiveTheRowsOfAFullScan) {
    Table* people = MakePeople(KDbRef("PEOP"), 300);
    // A fixed seed makes the rounds repeat from run to run, so the round number in a failure
    // message leads back to the same filter.
    std::mt19937 random(11);
    const char* names[] = {"al", "Bo", "cy", "dee", "ed", "Flo", "gus"};
    // Ids range from -40 to 40, scores from 0 to 59, and there are seven names for 280 rows. Long
    // runs of equal keys are certain, and those are where a walk that ends one row too early or
    // too late goes wrong.
    for (int i = 0; i < 280; ++i)
        ASSERT_EQ(AddPerson(people, int32_t(random() % 81) - 40, random() % 60, names[random() % 7]), KDB_ERROR_NONE);
    ColSort byScore[2] = {{0, kScore, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byIdDown[2] = {{0, kId, KDB_SORT_DESCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    ColSort byName[3] = {{0, kName, KDB_SORT_ASCENDING, 0}, {0, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(people->CreateIndex(1, byScore, nullptr, false, &error), nullptr);
    ASSERT_NE(people->CreateIndex(2, byIdDown, nullptr, false, &error), nullptr);
    ASSERT_NE(people->CreateIndex(3, byName, nullptr, false, &error), nullptr);
    // Keeps the head of the index list, so that the list can be hidden by a null pointer and put
    // back unchanged.
    TableIndex* indexes = people->mIndexes;
    const ExprOp ops[] = {KDB_OP_LT, KDB_OP_LE, KDB_OP_EQ, KDB_OP_GT, KDB_OP_GE, KDB_OP_NE};
    JoinExpr joins[2] = {{KDbRef("PEOP"), 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    auto rowsOf = [&](ExprNode* filter) {
        std::vector<int32_t> ids;
        Query* q = Select(filter, nullptr);
        if (q == nullptr) return ids;
        ColLiteral lits[3] = {};
        lits[0].mColRef = kId;
        lits[1].mColRef = kScore;
        lits[2].mColRef = 0xFFFFFFFFu;
        for (KDbError e = q->Retrieve(KDB_SEEK_FIRST, 0, lits); e == KDB_ERROR_NONE;
             e = q->Retrieve(KDB_SEEK_CURRENT, 1, lits))
            ids.push_back(lits[0].mData.mIntData * 1000 + int32_t(lits[1].mData.mUintData));
        q->Destroy();
        // Walks along different indexes return the rows in different orders, so the packed values
        // are sorted before they are compared. Packing id * 1000 + score keeps the pairs distinct,
        // as scores stay below 1000.
        std::sort(ids.begin(), ids.end());
        ColStats stats{};
        KDbReturn ret;
        KDbQryColStats(mDb, joins, filter, KDbTableColRef(0, kId), &stats, &ret);
        // KDbQryColStats goes over the same filter by another route, so its count must match the
        // number of rows the query returned.
        EXPECT_EQ(stats.mCount, ids.size());
        return ids;
    };
    for (int round = 0; round < 300; ++round) {
        ExprNode leaves[3];
        ExprNode ands[2];
        const int count = 1 + int(random() % 3);
        for (int i = 0; i < count; ++i) {
            const ExprOp op = ops[random() % 6];
            switch (random() % 3) {
                // Constants go up to 63 while scores end at 59, and the id constants run from -45
                // to 45. Some bounds therefore lie outside the data, where a seek finds nothing or
                // everything.
                case 0: leaves[i].FillTableColRefOpUint32(op, KDbRef("PEOP"), kScore, KDB_COLTYPE_UINT, random() % 64); break;
                case 1:
                    leaves[i].FillTableColRefOpUint32(op, KDbRef("PEOP"), kId, KDB_COLTYPE_INT, uint32_t(int32_t(random() % 91) - 45));
                    break;
                default: {
                    ColData text;
                    text.mStringData = const_cast<char*>(names[random() % 7]);
                    leaves[i].FillTableColRefOpData(op, KDbRef("PEOP"), kName, KDB_COLTYPE_STRING, text);
                }
            }
        }
        ExprNode* root = &leaves[0];
        for (int i = 1; i < count; ++i) {
            // The tree leans to the left: a combination becomes the left side of the next one.
            // About one in five joins is an OR, under which a leaf must not bound the walk, since
            // rows that fail it can still be selected.
            ands[i - 1].FillExpressions(random() % 5 == 0 ? KDB_OP_OR : KDB_OP_AND, KDB_COLTYPE_UINTEXPR, root,
                                        KDB_COLTYPE_UINTEXPR, &leaves[i]);
            root = &ands[i - 1];
        }
        const std::vector<int32_t> indexed = rowsOf(root);
        people->mIndexes = nullptr;
        const std::vector<int32_t> scanned = rowsOf(root);
        // Restored before the comparison, because ASSERT_EQ leaves the test on failure and the
        // table would then be torn down without its indexes.
        people->mIndexes = indexes;
        ASSERT_EQ(indexed, scanned) << "round " << round;
    }
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
}

class JoinTest : public QueryTest {
  protected:
    void SetUp() override {
        // The base fixture has to be set up first, since it provides what the tables are created
        // in.
        QueryTest::SetUp();
        MakeTeamsAndPlayers(&mTeams, &mPlayers);
    }
    std::vector<std::pair<uint32_t, int32_t>> Pairs(Query* q) {
        std::vector<std::pair<uint32_t, int32_t>> out;
        ColLiteral lits[3] = {};
        // Both tables have a kTeamId column, so the literals name their table. A missing player in
        // an outer join reads as id 0.
        lits[0] = {{}, kTeam, kTeamId, 0};
        lits[1] = {{}, kPlay, kId, 0};
        lits[2].mColRef = 0xFFFFFFFFu;
        KDbError error = q->Retrieve(KDB_SEEK_FIRST, 0, lits);
        while (error == KDB_ERROR_NONE) {
            out.push_back({lits[0].mData.mUintData, lits[1].mData.mIntData});
            error = q->Retrieve(KDB_SEEK_CURRENT, 1, lits);
        }
        return out;
    }
    Table* mTeams = nullptr;
    Table* mPlayers = nullptr;
};

TEST_F(JoinTest, InnerAndLeftOuterJoins) {
    ExprNode on;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    ColSort sort[3] = {{kTeam, kTeamId, KDB_SORT_ASCENDING, 0}, {kPlay, kId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    JoinExpr inner[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_INNER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    KDbReturn ret;
    Query* q = Query::Select(mDb, inner, nullptr, sort, false, &ret, nullptr, 0);
    ASSERT_NE(q, nullptr);
    // A join result has one row per table in each combination, so it lives in an index owned by
    // the query, not in one that belongs to a single table.
    EXPECT_EQ(q->mQueryType, KDB_QRYTYPE_QINDEX);
    EXPECT_EQ(ret.mRowsAffected, 5);
    EXPECT_EQ(Pairs(q), (std::vector<std::pair<uint32_t, int32_t>>{{1, 10}, {1, 11}, {1, 12}, {2, 20}, {2, 21}}));
    // No file name was passed to Select, and the query stores an empty string for it, so printing
    // mFile needs no null test.
    EXPECT_STREQ(q->mFile, "");
    q->Destroy();
    JoinExpr outer[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_LEFTOUTER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    q = Query::Select(mDb, outer, nullptr, sort, false, &ret, nullptr, 0);
    ASSERT_NE(q, nullptr);
    // Team 3 has no players: one combination with the player missing,
    // which reads as 0 and sorts first among team 3.
    EXPECT_EQ(Pairs(q).back(), (std::pair<uint32_t, int32_t>{3, 0}));
    EXPECT_EQ(ret.mRowsAffected, 6);
    q->Destroy();
}

TEST_F(JoinTest, FilterOnTheOuterTableIsPushedIntoItsCondition) {
    ExprNode on;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    ExprNode only20;
    only20.FillTableColRefOpUint32(KDB_OP_EQ, kPlay, kId, KDB_COLTYPE_INT, 20);
    JoinExpr outer[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_LEFTOUTER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    KDbReturn ret;
    Query* q = Query::Select(mDb, outer, &only20, nullptr, false, &ret, nullptr, 0);
    ASSERT_NE(q, nullptr);
    // The filter becomes part of the join condition instead of being applied to the finished
    // combinations. Teams 1 and 3 therefore stay, with a missing player; applied afterwards it
    // would have left {2, 20} alone.
    EXPECT_EQ(Pairs(q), (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}, {2, 20}, {3, 0}}));
    q->Destroy();
}

TEST_F(JoinTest, JoinIndexGivesTheSameCombinations) {
    ColSort byTeam[2] = {{0, kTeamId, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    KDbError error;
    ASSERT_NE(mPlayers->CreateIndex(9, byTeam, nullptr, false, &error), nullptr);
    // Covers a seek to equal keys, a condition that leaves out a stretch in the middle, and one
    // with a single open end.
    for (ExprOp op : {KDB_OP_EQ, KDB_OP_NE, KDB_OP_GT}) {
        ExprNode on;
        on.FillTableColRefOpTableColRef(op, kPlay, kTeamId, kTeam, kTeamId);
        // The sort fixes the order of the combinations, so the two results can be compared
        // directly whatever order the walks found them in.
        ColSort sort[3] = {{kTeam, kTeamId, KDB_SORT_ASCENDING, 0}, {kPlay, kId, KDB_SORT_ASCENDING, 0},
                           {0, 0xFFFFFFFFu, 0, 0}};
        JoinExpr inner[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_INNER, &on}, {INVALIDTABLEREF, 0, nullptr}};
        Query* indexed = Query::Select(mDb, inner, nullptr, sort, false, nullptr, nullptr, 0);
        const auto withIndex = Pairs(indexed);
        indexed->Destroy();
        // Looked up before the list is cleared, because FindIndex could not find it afterwards and
        // the pointer is needed to put it back.
        TableIndex* index = mPlayers->FindIndex(9);
        mPlayers->mIndexes = nullptr;  // hide the index for the plain walk
        Query* plain = Query::Select(mDb, inner, nullptr, sort, false, nullptr, nullptr, 0);
        EXPECT_EQ(Pairs(plain), withIndex) << std::hex << op;
        plain->Destroy();
        mPlayers->mIndexes = index;
    }
}

TEST_F(JoinTest, ConstantFiltersOfAJoin) {
    ExprNode on;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    JoinExpr inner[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_INNER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    ColData value;
    value.mUintData = 1;
    ExprNode always;
    always.FillNoOpData(KDB_COLTYPE_UINT, value);
    KDbReturn ret;
    Query* all = Query::Select(mDb, inner, &always, nullptr, false, &ret, nullptr, 0);
    // A constant that is true filters nothing out, so the count equals that of the plain inner
    // join.
    EXPECT_EQ(ret.mRowsAffected, 5);
    all->Destroy();
    // A false constant selects nothing (it is not dropped like a true one).
    value.mUintData = 0;
    ExprNode never;
    never.FillNoOpData(KDB_COLTYPE_UINT, value);
    Query* none = Query::Select(mDb, inner, &never, nullptr, false, &ret, nullptr, 0);
    EXPECT_EQ(ret.mError, KDB_ERROR_NOROWRESOLVE);
    EXPECT_EQ(ret.mRowsAffected, 0);
    none->Destroy();
}

TEST_F(JoinTest, GrowingATableMovesTheTextKeysOfAnOpenJoin) {
    ExprNode on;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    ColSort byName[3] = {{kTeam, kName, KDB_SORT_DESCENDING, 0}, {kPlay, kId, KDB_SORT_ASCENDING, 0},
                         {0, 0xFFFFFFFFu, 0, 0}};
    JoinExpr inner[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_INNER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    Query* q = Query::Select(mDb, inner, nullptr, byName, false, nullptr, nullptr, 0);
    ASSERT_NE(q, nullptr);
    // Kept as a number because the block may be gone after the table has grown, and the old
    // address is just compared, not followed.
    const auto first = reinterpret_cast<uintptr_t>(mTeams->mRowData);
    ASSERT_EQ(mTeams->IncreaseRowNumber(4000), KDB_ERROR_NONE);
    // If the rows had stayed in place the checks below would prove nothing, so the test stops here
    // in that case.
    ASSERT_NE(reinterpret_cast<uintptr_t>(mTeams->mRowData), first);
    const auto rows = reinterpret_cast<uintptr_t>(mTeams->mRowData);
    for (RbNode* node = q->GetQueryIndexObject()->mTree.GetFirst(); node != nullptr; node = RBTree::Next(node)) {
        // A text key is the address of the text inside the table's rows, not a copy. After the
        // move each node's first key must lie inside the new block, from `rows` up to 4000 rows
        // further on.
        EXPECT_GE(node->mKeys[0], rows);
        EXPECT_LT(node->mKeys[0], rows + 4000u * mTeams->mRowSize);
    }
    EXPECT_EQ(Pairs(q), (std::vector<std::pair<uint32_t, int32_t>>{{1, 10}, {1, 11}, {1, 12}, {2, 20}, {2, 21}}));
    q->Destroy();
}

TEST_F(JoinTest, TooManyTablesAreRefused) {
    JoinExpr joins[12];
    // Eleven tables plus the end marker fill the array. The list itself is well formed, so the
    // refusal is due to the number of tables, and there is no query to destroy.
    for (int i = 0; i < 11; ++i) joins[i] = {kTeam, KDB_JOIN_INNER, nullptr};
    joins[11].mTableRef = INVALIDTABLEREF;
    KDbReturn ret;
    EXPECT_EQ(Query::Select(mDb, joins, nullptr, nullptr, false, &ret, nullptr, 0), nullptr);
    EXPECT_EQ(ret.mError, KDB_ERROR_UNEXPECTED);
}

TEST_F(JoinTest, InsertRebuildsAndDeleteThinsAJoinResult) {
    ExprNode on;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    JoinExpr inner[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_INNER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    Query* q = Query::Select(mDb, inner, nullptr, nullptr, false, nullptr, nullptr, 0);
    ASSERT_NE(q, nullptr);
    ColLiteral row[3] = {{{.mUintData = 3}, 0, kTeamId, 0}, {{.mUintData = 30}, 0, kId, 0}, {}};
    row[2].mColRef = 0xFFFFFFFFu;
    ASSERT_EQ(mPlayers->InsertRow(row, nullptr), KDB_ERROR_NONE);
    // Player 30 belongs to team 3, which had no players, so the five combinations grow by one
    // while the query is open.
    EXPECT_EQ(q->GetQueryIndexObject()->mNodeCount, 6u);
    // Removes a player in separate steps: cursors leave the row, its combinations leave the open
    // results, and then the row itself goes. The table is marked as in use throughout.
    mPlayers->mFlags |= KDB_TBLFLAG_INUSE;
    mPlayers->MoveQueryCursorsOffRow(0);
    mPlayers->QryIdxRowDelete(0);
    mPlayers->DeleteRow(0);
    mPlayers->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    // Slot 0 is player 10, who appears in one combination, so six become five and the loop below
    // must not meet him.
    EXPECT_EQ(q->GetQueryIndexObject()->mNodeCount, 5u);
    for (const auto& pair : Pairs(q)) EXPECT_NE(pair.second, 10);
    // The result copied into a table of its own.
    uint64_t columns[] = {KDbTableColRef(kTeam, kName), KDbTableColRef(kPlay, kId), KDbTableColRef(kPlay, kId),
                          INVALIDTABLECOLREF};
    KDbReturn ret;
    ASSERT_EQ(q->CreateTable(mDb, KDbRef("COPY"), columns, &ret), KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 5);
    Table* copy = mDb->FindTable(KDbRef("COPY"));
    ASSERT_NE(copy, nullptr);
    // The player id is listed twice, but the new table gets it once: two columns for three
    // references.
    EXPECT_EQ(copy->mNumCols, 2);
    q->Destroy();
}

}  // namespace
}  // namespace kodbtest
