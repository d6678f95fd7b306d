// The query processor over the roster: expressions, selects with joins and
// limits, row sets, cursors, and the writes that keep the deltas.
#include <string>

#include "kodb/engine/expr_node.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_utf8.h"
#include "kodb/objects/query_processor.h"
#include "tests/kodb/objects/objects_fixture.h"
#include "tests/support/needs_assertions.h"

namespace dbotest {
namespace {

using namespace Vy::Kodb::QueryProcessor;

// Adds a row counter to ObjectsTest. The tests point it at the delta tables to see which changes
// were recorded, and at the engine table to see which rows really exist.
class QueryTest : public ObjectsTest {
  protected:
    // A null table counts as 0 rows, so a missing delta table and an empty one look the same here.
    // A result of 0 therefore does not prove that the delta table exists.
    static uint16_t Rows(Table* table) {
        uint16_t rows = 0;
        if (table != nullptr) table->GetNumRows(nullptr, &rows);
        return rows;
    }
};

// Flattens an expression into an array with each parent ahead of its operands: AND lands in slot
// 0, the id comparison in slot 1 and the rating comparison in slot 2.
TEST_F(QueryTest, FilterTreesAreBuiltRootFirst) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    // The operators yield a reference, not a value. This expression is handed to no statement, so
    // the test deletes it itself at the end.
    AttribExpr& tree = (Attrib("id") == 105) && (Attrib("rating") > 2.0f);
    ExprNode nodes[16];
    const DBoTable* tables[1] = {players};
    // The result is the number of nodes written: one AND and two comparisons make 3.
    EXPECT_EQ(tree.CreateExprNodeTree(nodes, 16, gi.GetDatabase(), 1, tables), 3);
    EXPECT_EQ(nodes[0].mOperation, uint32_t(KDB_OP_AND));
    EXPECT_EQ(nodes[1].mOperation, uint32_t(KDB_OP_EQ));
    // The id field starts at 100, so 105 is stored as 105 - 100 = 5. Code that looks at nodes or
    // engine rows sees the offset, while code that goes through Attrib uses the full value.
    EXPECT_EQ(nodes[1].mRightVal.d.mData.mUintData, 5u);  // stored as an offset from range low
    EXPECT_EQ(nodes[2].mOperation, uint32_t(KDB_OP_GT));
    // A tree that does not fit is refused, never written beyond the array.
    EXPECT_LT(tree.CreateExprNodeTree(nodes, 2, gi.GetDatabase(), 1, tables), 3);
    // Comparing with kDebugChecksCompiled lets the same line hold in builds without debug checks,
    // where no message is expected. The return values are tested separately because they must be
    // right in both kinds of build.
    EXPECT_EQ(Asserted("Memory stomp!"), zqtest::kDebugChecksCompiled);

    // The copy lives until the end of the test, after tree has been deleted, so it must not depend
    // on tree at that point. It has to flatten to the same three nodes on its own.
    AttribExpr copy(tree);
    EXPECT_EQ(copy.CreateExprNodeTree(nodes, 16, gi.GetDatabase(), 1, tables), 3);
    ColLiteral literals[4];
    // Column literals are the values of a Set, which are written with =. This expression holds
    // comparisons, so the conversion has to object.
    copy.CreateColLiteralArray(literals, 4, gi.GetDatabase(), 1, tables);
    EXPECT_EQ(Asserted("Only support assignment operators in sets."), zqtest::kDebugChecksCompiled);
    // The offset would be 50 - 100 = -50, which the unsigned stored form cannot hold.
    AttribExpr& low = Attrib("id") == 50;  // below range low
    low.CreateExprNodeTree(nodes, 16, gi.GetDatabase(), 1, tables);
    EXPECT_EQ(Asserted("Integer value below range low."), zqtest::kDebugChecksCompiled);
    DBoDelete(&low);
    DBoDelete(&tree);
}

TEST_F(QueryTest, SelectWithJoinTopAndOrder) {
    GenericInterface_c gi;
    LoadRoster(gi);
    // All columns of both tables: five plain fields of players, then two of
    // teams; no attributes, so no aliases.
    ResultRowSet all = gi.Select()
                           .From("players")
                           .InnerJoin("teams")
                           .On("players", "team", "teams", "teamid")
                           .OrderBy(Attrib("id"), DBOQUERYPROCESSOR_ORDERBY_ASCENDING)
                           .Execute();
    // Each of the four players matches one team, so the inner join neither drops nor multiplies
    // rows.
    ASSERT_EQ(all.GetRowCount(), 4);
    EXPECT_EQ(all.GetColumnCount(), 7);
    // Columns follow the order of the tables: 0 to 4 come from players, 5 and 6 from teams.
    EXPECT_EQ(all.GetTableDefinition(6), gi.GetTable("teams"));
    // The offset 0 comes out of the result as 100, because reading adds the range low back.
    EXPECT_EQ(*all[0].GetInteger("id"), 100);
    EXPECT_STREQ(all[1].GetString("name")->c_str(), "bob");
    EXPECT_STREQ(all[1].GetString("title")->c_str(), "team-b");
    // Naming the table as well as the column picks the right one even where two joined tables use
    // the same column name.
    EXPECT_STREQ(all[3].GetString("teams", "title")->c_str(), "team-c");
    EXPECT_EQ(all[3].GetDate("born")->year, 1582);

    // Columns, a limit, two filters joined with AND, and a descending order.
    ResultRowSet some = gi.Select(Attrib("name"), Attrib("players", "rating", "score"), Attrib())
                            .Top(2)
                            .From("players")
                            .Where(Attrib("rating") > 1.0f)
                            .Where(Attrib("id") != 141, DBOQUERYPROCESSOR_ATTRIBEXPROP_AND)
                            .OrderBy(Attrib("rating"), DBOQUERYPROCESSOR_ORDERBY_DESCENDING, Attrib("id"), 0)
                            .Execute();
    ASSERT_EQ(some.GetRowCount(), 2);
    // Three Attribs were passed to Select, but the empty Attrib() adds no column.
    EXPECT_EQ(some.GetColumnCount(), 2);
    // Highest rating first: cyd has 3.5 and bob 2.5. The second filter, on 141, keeps dee out
    // whatever her rating is.
    EXPECT_STREQ(some[0].GetString("name")->c_str(), "cyd");
    EXPECT_FLOAT_EQ(*some[0].GetReal("score"), 3.5f);  // found by its alias
    EXPECT_STREQ(some[1].GetString(0)->c_str(), "bob");
    // Asking for a text column as an integer gives null instead of a pointer to reinterpreted
    // bytes, so a caller must check the pointer before using it.
    EXPECT_EQ(some[0].GetInteger("name"), nullptr);
    EXPECT_EQ(Asserted("attempting to retrieve wrong type"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(some.GetColumnIndex("nothing"), -1);

    // A limit of 0 means no rows; it does not stand for "no limit".
    ResultRowSet none = gi.Select().Top(0).From("players").Execute();
    EXPECT_EQ(none.GetRowCount(), 0);
}

// Keeps the number of calls and the row count of the latest set. The start value -1 tells "never
// called" apart from "called with an empty set", which would give 0.
class CountingListener : public ResultListener {
  public:
    // The set comes by value, but copies share one block of rows, so this does not duplicate the
    // data.
    void OnResult(ResultRowSet set) override {
        ++mCalls;
        mRows = set.GetRowCount();
    }
    int mCalls = 0;
    int mRows = -1;
};

// The inner scope destroys set while copy lives on. The reads after it hold only if the block
// stays alive until its last user is gone.
TEST_F(QueryTest, RowSetsShareTheirBlockAndTheListenerSeesTheSet) {
    GenericInterface_c gi;
    LoadRoster(gi);
    CountingListener listener;
    ResultRowSet copy;
    {
        // The listener has already been called when Execute returns, so its counters can be
        // checked at once.
        ResultRowSet set = gi.Select().From("teams").SetResultListener(&listener).Execute();
        EXPECT_EQ(listener.mCalls, 1);
        EXPECT_EQ(listener.mRows, 3);
        copy = set;
        // Self-assignment must not release the shared block before taking it again, or the reads
        // below would use freed rows.
        copy = copy;
        // Writing through one copy is seen through the other.
        *set[0].GetString("title") = "changed";
    }
    EXPECT_STREQ(copy[0].GetString("title")->c_str(), "changed");
    // The set's select can run again.
    TableResult again = copy.CloneQuery();
    ResultRowSet second = again.Execute();
    // The new run reads the table again and finds "team-a". The text "changed" was written to the
    // result block and never reached the table.
    EXPECT_STREQ(second[0].GetString("title")->c_str(), "team-a");
    // The cloned select carries the listener along, so the listener has to outlive any set whose
    // query may be cloned and run.
    EXPECT_EQ(listener.mCalls, 2);
}

// The counter is a function static because the callbacks below are plain functions with no object
// to hold state. It keeps its value between tests, so a test that counts must set it to 0 first.
int& Calls() {
    static int calls = 0;
    return calls;
}
// Computes its value from another column of the same result row, so a select that reads this field
// has to fetch id too.
void Doubled(unsigned, unsigned, ResultRow* row, DBoTypeUnion_u* value) {
    ++Calls();
    value->mInt = *row->GetInteger("id") * 2;
}
// For a text field, value->mString already points to a string, and the callback assigns into it
// instead of replacing the pointer.
void Label(unsigned, unsigned, ResultRow* row, DBoTypeUnion_u* value) {
    ++Calls();
    *value->mString = row->GetString("name")->c_str();
}
// Ping reads pong and Pong reads ping, so computing either one leads back to itself.
void Ping(unsigned, unsigned, ResultRow* row, DBoTypeUnion_u* value) {
    ++Calls();
    value->mInt = 1 + *row->GetInteger("pong");
}
void Pong(unsigned, unsigned, ResultRow* row, DBoTypeUnion_u* value) {
    ++Calls();
    value->mInt = 1 + *row->GetInteger("ping");
}

// Counts callback runs to tell the cache modes apart. An on-demand field is computed when it is
// read, a precached one already while the select executes.
TEST_F(QueryTest, DerivedColumns) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    players->AddDerivedField("twice", DBOFIELDTYPE_INTEGER, Doubled, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    players->AddDerivedField("label", DBOFIELDTYPE_STRING, Label, DBODERIVEDFIELDS_CACHEMODE_PRECACHED);
    // The count starts after registration and before the select, so that it includes the
    // precaching done inside Execute.
    Calls() = 0;
    ResultRowSet set = gi.Select(Attrib("id"), Attrib("name"), Attrib("twice"), Attrib("label"))
                           .From("players")
                           .Where(Attrib("twice") == 7)  // derived fields never narrow a filter
                           .Execute();
    // Twice an id is even and can never equal 7. Had the filter been applied, the set would be
    // empty; four rows show that it was left out.
    ASSERT_EQ(set.GetRowCount(), 4);
    // One label for each of the four rows makes 4 calls. The twice field has not been read yet and
    // adds none.
    EXPECT_EQ(Calls(), 4);  // the precached text column
    EXPECT_TRUE(set.IsDerivedField(2));
    // Row 1 is bob with id 101, and 101 * 2 = 202.
    EXPECT_EQ(*set[1].GetInteger("twice"), 202);
    EXPECT_EQ(*set[1].GetInteger("twice"), 202);
    // The first read of twice raises the count from 4 to 5, and the second takes the kept value.
    EXPECT_EQ(Calls(), 5);  // an integer is computed once
    EXPECT_STREQ(set[1].GetString("label")->c_str(), "bob");
    set[1].GetString("label");
    // Two reads of label add two calls, 5 + 2 = 7, although the field was precached.
    EXPECT_EQ(Calls(), 7);  // a text at every read

    players->RemoveDerivedField("twice");
    players->RemoveDerivedField("label");
    players->AddDerivedField("ping", DBOFIELDTYPE_INTEGER, Ping, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    players->AddDerivedField("pong", DBOFIELDTYPE_INTEGER, Pong, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    // Both fields must be in the select, since each callback looks for the other one in the same
    // row.
    ResultRowSet cycle = gi.Select(Attrib("id"), Attrib("ping"), Attrib("pong")).From("players").Execute();
    const int ping = *cycle[0].GetInteger("ping");
    EXPECT_EQ(Asserted("Cyclic dependency detected."), zqtest::kDebugChecksCompiled);
    // Reading ping marks it as being computed and calls Ping, which asks for pong; Pong then reads
    // ping and finds the marker. Pong returns the marker + 1 and Ping adds 1 more. The marker ends
    // the recursion even in builds without the assertion.
    EXPECT_EQ(ping, int(DBO_DERIVED_COMPUTING) + 2);
}

// Writes made through a cursor go to the table itself and are recorded in its update delta, unlike
// writes to a ResultRowSet, which stay in the set.
TEST_F(QueryTest, CursorsReadAndWriteTheCurrentRow) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    // CreateCursor returns a reference, so leaving the scope does not release the cursor. The call
    // to Destroy further down does.
    DBoCursor& cursor = gi.Select()
                            .From("players")
                            .InnerJoin("teams")
                            .On(Attrib("players", "team"), Attrib("teams", "teamid"))
                            .OrderBy(Attrib("players", "id"), DBOQUERYPROCESSOR_ORDERBY_ASCENDING)
                            .CreateCursor();
    EXPECT_EQ(cursor.GetRowCount(), 4);
    EXPECT_EQ(cursor.GetInteger("id"), 100);
    EXPECT_EQ(cursor.GetString("title").c_str(), std::string("team-a"));  // only the joined table has it
    // Addresses the same cell in two ways, by table index and column 1 and by table and column
    // name. The two must agree.
    EXPECT_EQ(cursor.GetStringFromIndex(unsigned(players->GetIndex()), 1).c_str(),
              std::string(cursor.GetString("players", "name").c_str()));

    cursor.SetString("name", qv::core::String("anna"));
    cursor.SetReal("rating", 9.0f);
    // The first write to a row saves its old values, and the second write finds the row already
    // saved. Saving again would overwrite the default name with "anna".
    EXPECT_EQ(Rows(players->m_pUpdateDeltaTable), 1);  // saved once for the row
    EXPECT_EQ(cursor.GetString("name").c_str(), std::string("anna"));
    // Seek returns 1 when it lands on a row. Stepping past the last row gives 2 and stepping
    // before the first gives 3, as the calls below show.
    EXPECT_EQ(cursor.Seek(DBOSEEKTYPE_CURRENT, 1), 1);
    cursor.SetString("name", qv::core::String("bo"));
    EXPECT_EQ(Rows(players->m_pUpdateDeltaTable), 2);
    cursor.SetInteger("id", 555);
    EXPECT_EQ(Asserted("Field is not updatable."), zqtest::kDebugChecksCompiled);
    // The born field is a date, so an integer write and an integer read both have the wrong type.
    cursor.SetInteger("born", 1);
    cursor.GetInteger("born");
    EXPECT_EQ(Asserted("Wrong field type."), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(cursor.Seek(DBOSEEKTYPE_LAST, 0), 1);
    EXPECT_EQ(cursor.Seek(DBOSEEKTYPE_CURRENT, 1), 2);
    EXPECT_EQ(cursor.Seek(DBOSEEKTYPE_FIRST, -1), 3);

    // The Unsafe calls are made with the manager's mutex held by the caller, and one lock covers
    // the seek and the read that follows it. The unlock has to be reached on each path.
    DBoManager_c::MutexLock();
    // The last Seek ended before the first row. Seeking to the first row with offset 0 makes the
    // cursor usable again.
    EXPECT_EQ(cursor.UnsafeSeek(DBOSEEKTYPE_FIRST, 0), 1);
    EXPECT_EQ(cursor.UnsafeGetInteger("id"), 100);
    DBoManager_c::MutexUnlock();
    cursor.Destroy();
    // The old values are in the update delta: a reset brings them back.
    players->Reset();
    ResultRowSet check = gi.Select(Attrib("name")).From("players").Where(Attrib("id") == 100).Execute();
    EXPECT_STREQ(check[0].GetString("name")->c_str(), "ann");
}

TEST_F(QueryTest, InsertsKeepKeysUniqueAndRecordThem) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    int key = 0;
    // With no id set, the table hands out the next key, one above the highest default key 141, and
    // returns it through key.
    EXPECT_EQ(gi.Insert("players").Execute(key), 1);
    EXPECT_EQ(key, 142);
    EXPECT_EQ(gi.Insert("players").Set(Attrib("id") = 112).Set(Attrib("name") = qv::core::String("kim")).Execute(key), 1);
    EXPECT_EQ(key, 112);
    // A key in use refuses the row: the result is 0 inserted rows and the existing row stays.
    EXPECT_EQ(gi.Insert("players").Set(Attrib("id") = 112).Execute(key), 0);
    // The message names the stored offset, 112 - 100 = 12, not the key the caller passed.
    EXPECT_EQ(Asserted("PK: 12 has already been used."), zqtest::kDebugChecksCompiled);
    // Keys 142 and 112 are recorded; the refused insert leaves no entry.
    EXPECT_EQ(Rows(players->m_pInsertDeltaTable), 2);
    ResultRowSet kim = gi.Select(Attrib("name")).From("players").Where(Attrib("id") == 112).Execute();
    ASSERT_EQ(kim.GetRowCount(), 1);
    EXPECT_STREQ(kim[0].GetString("name")->c_str(), "kim");
    gi.Insert("teams").Execute();
    EXPECT_EQ(Asserted("Insert not enabled on this table."), zqtest::kDebugChecksCompiled);
    KDbReturn ret;
    // The database is looked up first, so an unknown one gives its own error even with a table
    // name that exists elsewhere. The next line has a known database and an unknown table.
    EXPECT_EQ(InsertRowByRef(0x1234567, Short("PLAY"), nullptr, &ret), KDB_ERROR_DBNOTFOUND);
    EXPECT_EQ(InsertRowByRef(Short("rost"), Short("NONE"), nullptr, &ret), KDB_ERROR_TABLENOTFOUND);
}

TEST_F(QueryTest, UpdatesSaveDefaultRowsOnce) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    int key = 0;
    gi.Insert("players").Set(Attrib("name") = qv::core::String("new")).Execute(key);
    // The result counts the rows changed. The second update of row 101 still counts 1, although
    // the delta gains no further entry.
    EXPECT_EQ(gi.Update("players").Set(Attrib("rating") = 7.5f).Where(Attrib("id") == 101).Execute(), 1);
    EXPECT_EQ(gi.Update("players").Set(Attrib("rating") = 8.5f).Where(Attrib("id") == 101).Execute(), 1);
    EXPECT_EQ(gi.Update("players").Set(Attrib("rating") = 1.0f).Where(Attrib("id") == key).Execute(), 1);
    EXPECT_EQ(Rows(players->m_pUpdateDeltaTable), 1);  // the inserted row is not recorded
    EXPECT_EQ(gi.Update("players").Set(Attrib("rating") = 2.0f).Where(Attrib("id") == 999).Execute(), 0);

    // One field that may not be updated refuses the whole statement. It has no Where, so otherwise
    // it would have touched each row.
    EXPECT_EQ(gi.Update("players").Set(Attrib("born") = DBoDate_s{2000, 1, 1}).Execute(), 0);
    EXPECT_EQ(Asserted("is not updatable."), zqtest::kDebugChecksCompiled);
    // The valid name does not rescue the statement: nothing is written when any Set is refused.
    EXPECT_EQ(gi.Update("players").Set(Attrib("id") = 150).Set(Attrib("name") = qv::core::String("x")).Execute(), 0);
    EXPECT_EQ(Asserted("Can not update a primary key."), zqtest::kDebugChecksCompiled);

    // Past the limit of updated rows (4) the update changes nothing.
    EXPECT_EQ(gi.Update("players").Set(Attrib("team") = 2).Execute(), 5);
    // Five rows changed, but the inserted one is not recorded. The other four include 101, which
    // was saved earlier, so the delta ends exactly at its limit of 4.
    EXPECT_EQ(Rows(players->m_pUpdateDeltaTable), 4);
    players->SetMaxUpdates(4);
    players->Reset();
    EXPECT_TRUE(players->IsReset());
    ResultRowSet bob = gi.Select(Attrib("rating")).From("players").Where(Attrib("id") == 101).Execute();
    // Row 101 went from 2.5 to 7.5 to 8.5. Reset gives 2.5 because the row was saved before the
    // first change only; saving it again would have brought back 7.5.
    EXPECT_FLOAT_EQ(*bob[0].GetReal(0), 2.5f);
}

TEST_F(QueryTest, DeletesRecordDefaultRows) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    int key = 0;
    gi.Insert("players").Execute(key);
    EXPECT_EQ(gi.Delete().From("players").Where(Attrib("id") == key).Execute(), 1);
    // Deleting a row that was inserted since loading removes its insert entry and adds no delete
    // entry, so the pair leaves no trace.
    EXPECT_EQ(Rows(players->m_pInsertDeltaTable), 0);
    EXPECT_EQ(Rows(players->m_pDeleteDeltaTable), 0);

    gi.Update("players").Set(Attrib("name") = qv::core::String("zed")).Where(Attrib("id") == 100).Execute();
    EXPECT_EQ(gi.Delete().From("players").Where(Attrib("id") == 100).Execute(), 1);
    // The saved default values move along with the delete: row 100 leaves the update delta and
    // counts once in the delete delta.
    EXPECT_EQ(Rows(players->m_pUpdateDeltaTable), 0);
    EXPECT_EQ(Rows(players->m_pDeleteDeltaTable), 1);
    // Three deletes are allowed: three more rows would exceed them.
    EXPECT_EQ(gi.Delete().From("players").Execute(), 0);
    // One delete is recorded and 101, 102 and 141 remain, so 1 + 3 = 4 is over the limit of 3.
    EXPECT_EQ(Asserted("exceed the max number of deletes"), zqtest::kDebugChecksCompiled);
    // Row 141 can still be found, so the refused statement did not delete part of its rows.
    EXPECT_EQ(gi.Delete().From("players").Where(Attrib("id") == 141).Execute(), 1);
    gi.Delete().From("teams").Execute();
    EXPECT_EQ(Asserted("Delete not enabled on this table."), zqtest::kDebugChecksCompiled);

    // Reset brings the deleted row back with its values from before the update.
    players->Reset();
    ResultRowSet ann = gi.Select(Attrib("name")).From("players").Where(Attrib("id") == 100).Execute();
    ASSERT_EQ(ann.GetRowCount(), 1);
    EXPECT_STREQ(ann[0].GetString(0)->c_str(), "ann");
}

// A where expression that cannot be built (a misspelt field, or more
// comparisons than the filter holds) refuses the statement: it must never
// stand for "every row".
TEST_F(QueryTest, WritesWithAFilterThatCannotBeBuiltChangeNothing) {
    GenericInterface_c gi;
    // Difference lists are off here, which keeps the row limits of the delta tables out of the
    // results.
    LoadRoster(gi, DBOLOADMODE_DISABLEDIFFLISTS);
    DBoTable* players = gi.GetTable("players");
    // Joins ids 100 to 108 with OR, 1 + 8 = 9 comparisons, one more than a filter takes. Each call
    // builds a new tree for the statement that receives it.
    auto nineComparisons = [] {
        AttribExpr* any = &(Attrib("id") == 100);
        for (int id = 101; id < 109; ++id) any = &(*any || (Attrib("id") == id));
        return any;
    };
    EXPECT_EQ(gi.Delete().From("players").Where(Attrib("nmae") == qv::core::String("ann")).Execute(), 0);
    EXPECT_EQ(Asserted("Could not find field."), zqtest::kDebugChecksCompiled);
    // The valid half matches row 100. Using that half alone would delete it, so one bad field has
    // to refuse the entire expression.
    EXPECT_EQ(gi.Delete().From("players").Where(Attrib("id") == 100 && Attrib("nmae") == qv::core::String("x")).Execute(), 0);
    EXPECT_EQ(gi.Delete().From("players").Where(*nineComparisons()).Execute(), 0);
    EXPECT_EQ(Asserted("Memory stomp!"), zqtest::kDebugChecksCompiled);
    // Counts the engine table directly, so it does not rely on the numbers returned by the
    // statements.
    EXPECT_EQ(Rows(players->GetKodbTable()), 4);
    EXPECT_EQ(gi.Update("players").Set(Attrib("rating") = 9.0f).Where(Attrib("nmae") == qv::core::String("ann")).Execute(), 0);
    EXPECT_EQ(gi.Update("players").Set(Attrib("rating") = 9.0f).Where(*nineComparisons()).Execute(), 0);
    // Looks for the value the refused updates would have written.
    ResultRowSet nines = gi.Select(Attrib("id")).From("players").Where(Attrib("rating") == 9.0f).Execute();
    EXPECT_EQ(nines.GetRowCount(), 0);
    // A select follows the same rule: a filter that cannot be built gives no rows, not all of
    // them.
    ResultRowSet misspelt = gi.Select(Attrib("id")).From("players").Where(Attrib("nmae") == qv::core::String("ann")).Execute();
    EXPECT_EQ(misspelt.GetRowCount(), 0);
    // Eight comparisons still fit, and a valid filter still deletes.
    AttribExpr* eight = &(Attrib("id") == 100);
    for (int id = 101; id < 108; ++id) eight = &(*eight || (Attrib("id") == id));
    // The tree names ids 100 to 107, of which 100, 101 and 102 exist. Three rows go and 141 stays.
    EXPECT_EQ(gi.Delete().From("players").Where(*eight).Execute(), 3);
    EXPECT_EQ(Rows(players->GetKodbTable()), 1);
}

// A name that fills its cell (ten bytes, five two-byte characters) has no
// terminator: the comparison must stop at the cell's last byte and not read
// the next column (the team number lies right behind it).
TEST_F(QueryTest, TextFillingItsCellCompares) {
    GenericInterface_c gi;
    LoadRoster(gi, DBOLOADMODE_DISABLEDIFFLISTS);
    const qv::core::String full("\u00e9\u00e9\u00e9\u00e9\u00e9");
    int key = 0;
    // Gives the column behind the name a value of its own, so that a comparison running on has
    // something to read there.
    gi.Insert("players").Set(Attrib("name") = full).Set(Attrib("team") = 7).Execute(key);
    ResultRowSet found = gi.Select(Attrib("id")).From("players").Where(Attrib("name") == full).Execute();
    ASSERT_EQ(found.GetRowCount(), 1);
    EXPECT_EQ(*found[0].GetInteger(0), key);
    // The limit counts bytes, not characters. Two of these letters fill 4 bytes, so the x behind
    // them is not compared.
    EXPECT_EQ(CompareUTF8StringsWithin("\u00e9\u00e9x", "\u00e9\u00e9", 4), 0);
    EXPECT_EQ(CompareUTF8StringsWithin("\u00e9\u00e9", "\u00e9\u00e9\u00e9", 4), 0);
    // With a limit of 1 only the a is compared. With 2 the b is reached and sorts before c, which
    // gives -1.
    EXPECT_EQ(CompareUTF8StringsWithin("ab", "ac", 1), 0);
    EXPECT_EQ(CompareUTF8StringsWithin("ab", "ac", 2), -1);
    // A two-byte character cut by the limit reads as its first byte.
    EXPECT_EQ(CompareUTF8StringsWithin("a\u00e9", "a\u00e8", 2), 0);
}

// Copied rows need new keys when they go into the table they came from. The cases take the key
// from the caller, keep the old key, or leave the choice to the table.
TEST_F(QueryTest, CopiesGiveKeysByPolicy) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    int key = 100 + 60;
    unsigned count = 0;
    gi.Copy().From("players").Where(Attrib("team") == 1).Execute(DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_USERPK, key,
                                                                 count);
    EXPECT_EQ(count, 2u);
    // The key goes in as the first one to use and comes back as the last one used: the two rows
    // get 160 and 161.
    EXPECT_EQ(key, 161);
    EXPECT_EQ(Rows(players->m_pInsertDeltaTable), 2);
    ResultRowSet copies = gi.Select(Attrib("name")).From("players").Where(Attrib("id") >= 160).Execute();
    ASSERT_EQ(copies.GetRowCount(), 2);

    key = 0;
    gi.Copy().From("players").Where(Attrib("team") == 1).Execute(DBOQUERYPROCESSOR_COPYROWOPTIONS_PKPOLICY_MAINTAINPK, key,
                                                                 count);
    EXPECT_EQ(Asserted("Can not maintain same PK"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(count, 0u);  // every key is in use

    const int one = gi.Copy().From("players").Where(Attrib("id") == 141).Execute(-1);
    // With -1 the table chooses the key. It gives 142 although 160 and 161 are taken, so keys
    // supplied by the caller did not move the next key.
    EXPECT_EQ(one, 142);
    ResultRowSet dee = gi.Select(Attrib("name")).From("players").Where(Attrib("id") == 142).Execute();
    EXPECT_STREQ(dee[0].GetString(0)->c_str(), "dee");
    // This form returns a single key, so a source with several rows is refused.
    gi.Copy().From("players").Execute(-1);
    EXPECT_EQ(Asserted("must return exactly ONE row."), zqtest::kDebugChecksCompiled);
}

TEST_F(QueryTest, WritesTravelThroughDifferenceLists) {
    std::vector<char> list(64 * 1024);
    // Holds the capacity of the buffer for saving and is then passed on to the load. The buffer
    // and the checksum live outside the scope because the first interface is gone when they are
    // used.
    unsigned size = unsigned(list.size());
    unsigned changed = 0;
    {
        GenericInterface_c gi;
        LoadRoster(gi);
        int key = 0;
        gi.Insert("players").Set(Attrib("name") = qv::core::String("eve")).Execute(key);
        // The name is the five characters b]o\b. The bracket and the backslash must come back
        // unchanged after saving and loading.
        gi.Update("players").Set(Attrib("name") = qv::core::String("b]o\\b")).Where(Attrib("id") == 101).Execute();
        gi.Delete().From("players").Where(Attrib("id") == 102).Execute();
        changed = gi.CalculateDiffListAllGroupsCRC();
        ASSERT_EQ(gi.SaveDiffListAllGroups(list.data(), size), KDB_ERROR_NONE);
    }
    GenericInterface_c gi;
    LoadRoster(gi);
    // Shows that the freshly loaded roster differs from the changed one. Without this the equality
    // below could hold with nothing loaded.
    EXPECT_NE(gi.CalculateDiffListAllGroupsCRC(), changed);
    gi.LoadDiffList(list.data(), size);
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), changed);
    ResultRowSet bob = gi.Select(Attrib("name")).From("players").Where(Attrib("id") == 101).Execute();
    EXPECT_STREQ(bob[0].GetString(0)->c_str(), "b]o\\b");
    // The insert of "eve" took key 142, so the loaded list must also move the next key on to 143.
    EXPECT_EQ(gi.GetTable("players")->PeekNextPK(), 143);
}

TEST_F(QueryTest, StepsReportADescriptionLeftBehind) {
    // The subject here is whether an assertion is raised, which cannot be seen in a build without
    // them.
    ZQ_NEEDS_ASSERTIONS();
    GenericInterface_c gi;
    LoadRoster(gi);
    {
        SelectResult select = gi.Select();
        select.Cancel();
    }
    EXPECT_FALSE(Asserted("Must call Execute() or Cancel() before destructor."));
    {
        TableResult table = gi.Select().From("players");
        // InnerJoin passes the description on to join, so table may be destroyed without Execute
        // or Cancel. Cancelling join settles the whole chain.
        JoinResult join = table.InnerJoin("teams");
        join.Cancel();
        // The second Cancel must be reported, and the check after the scope shows that the
        // destructors add no complaint of their own.
        join.Cancel();
        EXPECT_TRUE(Asserted("already been cancelled or On'ed"));
    }
    EXPECT_FALSE(Asserted("Must call Execute() or Cancel() before destructor."));
    { DeleteResult left = gi.Delete(); }
    EXPECT_TRUE(Asserted("Must call Execute() or Cancel() before destructor."));
}

}  // namespace
}  // namespace dbotest
