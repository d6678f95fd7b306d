// Developer renderings: the statement dumps of the row operations, the
// two-order join analyser and the remapped copies of prepared trees.
#include <functional>
#include <utility>

#include "tests/kodb/engine/engine_fixture.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/query_helpers.h"
#include "kodb/engine/query_search.h"

namespace kodbtest {
namespace {

// Runs queries and row operations with a debug switch on and compares what the engine prints with
// expected text. Each test starts with a fresh engine holding the team and player tables, sets a
// switch, runs an operation and reads the captured output through AllPrinted. The switches and the
// captured list are shared between tests, so both are reset around each one. Copied trees are
// checked without output, by walking source and copy in the same order.
class DebugTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeTeamsAndPlayers(&mTeams, &mPlayers);
        Printed().clear();
    }
    // Both switches go off before the engine is torn down, so neither its shutdown nor the next
    // test runs with a dump left on by a test that ended early.
    void TearDown() override {
        KodbDebug::sPrintSwitch = 0;
        KodbDebug::sAnalysisSwitch = 0;
        EngineTest::TearDown();
    }
    // Rows of a join selected through the product's query path.
    int SelectCount(JoinExpr* joins, ExprNode* filter) {
        // The row count lands in this local, not in the query, so it can still be read after
        // Destroy. A null query gives -1, which no real count equals.
        KDbReturn ret;
        Query* q = Query::Select(mDb, joins, filter, nullptr, false, &ret, nullptr, 0);
        if (q == nullptr) return -1;
        q->Destroy();
        return ret.mRowsAffected;
    }
    static int Occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    Table* mTeams = nullptr;
    Table* mPlayers = nullptr;
};

// With the analysis switch set, every join query is counted in both table
// orders; the reversed order moves the join comparison to the new second
// table and keeps the rest of each condition.
TEST_F(DebugTest, AnalyzerCountsAnInnerJoinInBothOrders) {
    ExprNode on;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    ExprNode late;
    late.FillTableColRefOpUint32(KDB_OP_GE, kPlay, kId, KDB_COLTYPE_INT, 11);
    JoinExpr joins[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_INNER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    KodbDebug::sAnalysisSwitch = 1;
    // Players 11, 12, 20 and 21 pass the filter and each has one team, so 4 rows come back; player
    // 10 is left out.
    EXPECT_EQ(SelectCount(joins, &late), 4);
    const std::string text = AllPrinted();
    EXPECT_EQ(text.find("Beginning Dual Table Anazlyzer...\n"), 0u) << text;
    EXPECT_NE(text.find("Original...4 rows, "), std::string::npos) << text;
    EXPECT_NE(text.find("  Reversed...4 rows, "), std::string::npos) << text;
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();

    // The join helpers run it too; with the switch off nothing is printed.
    Printed().clear();
    ColLiteral id[2] = {{{}, kPlay, kId, 0}, {}};
    id[1].mColRef = 0xFFFFFFFFu;
    ASSERT_EQ(KDbQryGetSingleRow(mDb, joins, &late, false, id), KDB_ERROR_NONE);
    // One hit comes from the original order and one from the reversed order, both printed by this
    // single call.
    EXPECT_EQ(Occurrences(AllPrinted(), "4 rows, "), 2);
    KodbDebug::sAnalysisSwitch = 0;
    Printed().clear();
    EXPECT_EQ(SelectCount(joins, &late), 4);
    EXPECT_EQ(AllPrinted(), "");
}

TEST_F(DebugTest, AnalyzerLeavesJoinsItCannotReverse) {
    KodbDebug::sAnalysisSwitch = 1;
    // No column comparison joins the tables.
    ExprNode constant;
    constant.FillTableColRefOpUint32(KDB_OP_EQ, kPlay, kTeamId, KDB_COLTYPE_UINT, 1);
    JoinExpr cross[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_INNER, &constant}, {INVALIDTABLEREF, 0, nullptr}};
    // The condition picks players of team 1 without tying them to the team table, so each of the 3
    // teams pairs with players 10, 11 and 12: 3 x 3 = 9. The select still succeeds although the
    // analyser gives up.
    EXPECT_EQ(SelectCount(cross, nullptr), 9);
    EXPECT_EQ(AllPrinted(), "Beginning Dual Table Anazlyzer...\nUnable to Analyze: Can't find join node\n");
    // A left outer join and a single table are not analysed.
    Printed().clear();
    ExprNode on;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    JoinExpr outer[3] = {{kTeam, 0, nullptr}, {kPlay, KDB_JOIN_LEFTOUTER, &on}, {INVALIDTABLEREF, 0, nullptr}};
    // Teams 1 and 2 give 3 + 2 rows, and team 3, which has no players, is kept once by the outer
    // join: 6.
    EXPECT_EQ(SelectCount(outer, nullptr), 6);
    JoinExpr single[2] = {{kTeam, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    EXPECT_EQ(SelectCount(single, nullptr), 3);
    EXPECT_EQ(AllPrinted(), "");
}

// Collects (table position, column) of every column reference and the
// texts of a prepared tree, left side first.
void CollectRefs(const ExprNode* node, std::vector<std::pair<uint32_t, uint32_t>>* refs,
                 std::vector<const char*>* texts) {
    for (const ExprValue* side : {&node->mLeftVal, &node->mRightVal}) {
        // A KDB_OP_NOP node uses just its left side, so the right side is not read.
        if (side == &node->mRightVal && node->mOperation == KDB_OP_NOP) break;
        if (side->mType == KDB_COLTYPE_TABLECOLREF) refs->push_back({side->High(), side->Low()});
        // The pointer is stored, not the text, so a caller can tell whether two trees share a
        // string; it is valid only until its tree is freed.
        if (side->mType == KDB_COLTYPE_STRING) texts->push_back(side->d.mData.mStringData);
        if (KDB_ColTypeIsExpr(side->mType) && side->d.mExpr != nullptr) CollectRefs(side->d.mExpr, refs, texts);
    }
}

TEST_F(DebugTest, RemappedCopyMovesTablePositionsAndOwnsItsTexts) {
    ExprNode on, red, both;
    on.FillTableColRefOpTableColRef(KDB_OP_EQ, kPlay, kTeamId, kTeam, kTeamId);
    ColData text;
    text.mStringData = const_cast<char*>("red");
    red.FillTableColRefOpData(KDB_OP_EQ, kTeam, kName, KDB_COLTYPE_STRING, text);
    both.FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, &on, KDB_COLTYPE_UINTEXPR, &red);
    // Array order sets the table positions: teams 0, players 1. The source references therefore
    // carry 1 and 0 for the join and 0 for the name, and the swapped copy must carry 0, 1 and 1.
    Table* tables[2] = {mTeams, mPlayers};
    DbLock lock;
    ExprNode* prepared = nullptr;
    ASSERT_EQ(both.Prepare(&prepared, tables, 2, false), KDB_ERROR_NONE);
    ASSERT_NE(prepared, nullptr);
    const unsigned swap[2] = {1, 0};
    ExprNode* copy = nullptr;
    ASSERT_EQ(KodbDebug::ExprCopyRemap(prepared, &copy, swap), KDB_ERROR_NONE);
    ASSERT_NE(copy, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> sourceRefs, copyRefs;
    std::vector<const char*> sourceTexts, copyTexts;
    CollectRefs(prepared, &sourceRefs, &sourceTexts);
    CollectRefs(copy, &copyRefs, &copyTexts);
    ASSERT_EQ(sourceRefs.size(), 3u);
    ASSERT_EQ(copyRefs.size(), sourceRefs.size());
    for (size_t i = 0; i < sourceRefs.size(); ++i) {
        EXPECT_EQ(copyRefs[i].first, swap[sourceRefs[i].first]);
        EXPECT_EQ(copyRefs[i].second, sourceRefs[i].second);
    }
    ASSERT_EQ(copyTexts.size(), 1u);
    EXPECT_NE(copyTexts[0], sourceTexts[0]);
    EXPECT_STREQ(copyTexts[0], "red");
    prepared->FreeTree();  // the copy stands alone
    EXPECT_STREQ(copyTexts[0], "red");
    copy->FreeTree();
    // Starts non-null so that the check below proves the call wrote null for a null source.
    ExprNode* none = &both;
    EXPECT_EQ(KodbDebug::ExprCopyRemap(nullptr, &none, swap), KDB_ERROR_NONE);
    EXPECT_EQ(none, nullptr);
}

// Each row operation renders itself while the print switch is on (texts
// print references lowest byte first: PLAY is "YALP").
TEST_F(DebugTest, StatementDumpsOfTheRowOperations) {
    JoinExpr players[2] = {{kPlay, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
    ExprNode none;
    // No player has id 99, so the filtered operations change no rows and can run twice on the same
    // data.
    none.FillTableColRefOpUint32(KDB_OP_EQ, kPlay, kId, KDB_COLTYPE_INT, 99);
    Table* copy = nullptr;
    const ColDef copyDefs[] = {{KDB_COLTYPE_UINT, -1, kTeamId, 32}, {0, -1, 0xFFFFFFFFu, 0}};
    // Room for 32 rows is enough for the copy cases: PLAY holds 5 rows, the insert case adds at
    // most 2, and two full copies of 7 rows make 14.
    ASSERT_EQ(mDb->CreateTable(int(KDbRef("COPY")), copyDefs, 32, &copy), KDB_ERROR_NONE);
    ASSERT_EQ(DbManager::RegisterQueryCallback([](ColLiteral*, int, bool*) {}, 77), KDB_ERROR_NONE);
    // The same list serves as the values to set, the row to insert and the columns to read; an
    // mColRef of all ones ends it.
    ColLiteral team[2] = {{{.mUintData = 4}, 0, kTeamId, 0}, {}};
    team[1].mColRef = 0xFFFFFFFFu;
    ExprNode idValue;
    idValue.FillNoOpTableColRef(kPlay, kId);
    ExprNode* values[1] = {&idValue};
    // Runs parallel to values: the id expression at index 0 goes into the team id column. Only
    // this array carries an end marker.
    const uint64_t columns[] = {KDbTableColRef(0, kTeamId), INVALIDTABLECOLREF};
    // The lambdas capture locals by reference, so they may run only while this test's frame is
    // alive.
    const struct {
        const char* what;
        std::function<void()> run;
        const char* starts;
    } cases[] = {
        {"delete", [&] { KDbQryDeleteRows(mDb, players, &none, false, nullptr); }, "DELETE  FROM "},
        {"update one", [&] { KDbQrySetSingleRow(mDb, players, &none, team, false, nullptr); },
         "UPDATE 1 ROW SET YALP.DIMT = 4  FROM "},
        {"update all", [&] { KDbQrySetRow(mDb, players, &none, team, false, nullptr); }, "UPDATE SET YALP.DIMT = 4  FROM "},
        {"update values", [&] { KDbQryUpdateRows(mDb, players, &none, columns, values, nullptr); },
         "UPDATE SET YALP.DIMT = (YALP.__DI)\n    FROM "},
        {"insert", [&] { mPlayers->InsertRow(team, nullptr); }, "INSERT INTO YALPSET DIMT = 4???\n"},
        {"callback", [&] { KDbQryCallback(mDb, players, &none, 77, team, 0, nullptr); }, "CALL 77 WITH YALP.DIMT  FROM "},
        {"table copy", [&] { mPlayers->CopyRows(copy, nullptr); }, "COPY TO TABLE YPOC FROM TABLE YALP\n"},
        {"search copy", [&] { KDbQryRowCopy(mDb, players, &none, team, copy, nullptr); }, "COPY TO TABLE YPOC  FROM "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KodbDebug::sPrintSwitch = 1;
        Printed().clear();
        c.run();
        // A search backwards from position 0 can match only at the very start, so this is a
        // starts-with test.
        EXPECT_EQ(AllPrinted().rfind(c.starts, 0), 0u) << c.what << ": " << AllPrinted();
        KodbDebug::sPrintSwitch = 0;
        Printed().clear();
        c.run();
        EXPECT_EQ(AllPrinted(), "") << c.what;
    }
}

// A filtered count renders its head, then the one-table search that counts
// with the filter as that table's condition.
TEST_F(DebugTest, FilteredCountRendersThroughItsSearch) {
    ExprNode late;
    late.FillTableColRefOpUint32(KDB_OP_GE, kPlay, kId, KDB_COLTYPE_INT, 11);
    uint16_t count = 0;
    KodbDebug::sPrintSwitch = 1;
    ASSERT_EQ(mPlayers->GetNumRows(&late, &count), KDB_ERROR_NONE);
    EXPECT_EQ(count, 4u);
    const std::string text = AllPrinted();
    EXPECT_EQ(text.rfind("SELECT COUNT FROM ", 0), 0u) << text;
    const size_t head = text.find(".YALP WHERE  FROM  ");
    // Asserted, not just expected, because head is the starting point of the next find.
    ASSERT_NE(head, std::string::npos) << text;
    // Comparing the whole rest of the text also proves that nothing is printed after the
    // condition.
    EXPECT_EQ(text.substr(text.find("YALP{5}", head)), "YALP{5}  : (YALP.__DI >= 11)\n") << text;
    KodbDebug::sPrintSwitch = 0;
    Printed().clear();
    ASSERT_EQ(mPlayers->GetNumRows(&late, &count), KDB_ERROR_NONE);
    EXPECT_EQ(AllPrinted(), "");
}

}  // namespace
}  // namespace kodbtest
