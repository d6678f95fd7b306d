// Loading a described database from memory, its objects and lookups, the
// primary-key table, derived fields, change limits and saving.
#include <cstring>

#include "kodb/objects/dbo_field_types.h"
#include "kodb/engine/table_index.h"
#include "tests/kodb/objects/objects_fixture.h"
#include "tests/support/needs_assertions.h"

namespace dbotest {
namespace {

using DatabaseTest = ObjectsTest;

// Loads the fixture's two tables and checks that the described objects, the engine's own tables
// and the lookups by name, short name and identity agree with each other.
TEST_F(DatabaseTest, LoadBuildsTablesFieldsAndEngineOrder) {
    GenericInterface_c gi;
    DBoDatabase* db = LoadRoster(gi);
    ASSERT_NE(db, nullptr);
    // The streamed text is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
    EXPECT_EQ(db->GetShortname(), Short("rost"));
    EXPECT_EQ(db->GetHashID(), DBoHashString("roster"));
    EXPECT_EQ(db->m_Version, 6);
    EXPECT_EQ(db->m_MemoryTotal, 100);
    ASSERT_EQ(db->GetNbTables(), 2u);
    // Tables sorted by identity.
    EXPECT_LT(db->GetTableByIndex(0)->GetHashID(), db->GetTableByIndex(1)->GetHashID());

    // The description is also looked up as "players" below; the capitals here show that table
    // names are matched without regard to case.
    DBoTable* players = gi.GetTable("PLAYERS");
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(DBoManager_c::FindTable(db, Short("PLAY"), DBOFINDMODE_SHORTNAME), players);
    EXPECT_EQ(gi.GetTable("nobody"), nullptr);
    EXPECT_TRUE(players->IsLoaded());
    EXPECT_TRUE(players->IsDiffListEnabled());
    EXPECT_EQ(players->GetProperties(), DBOTABLEPROPERTY_INSERT | DBOTABLEPROPERTY_DELETE);
    ASSERT_NE(players->GetPrimaryKey(), nullptr);
    EXPECT_STREQ(players->GetPrimaryKey()->GetName(), "id");
    for (const char* name : {"id", "name", "rating", "born"}) {
        const DBoField* field = players->GetField(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->GetParentTable(), players);
        EXPECT_EQ(DBoManager_c::FindField(players, field->GetShortname(), DBOFINDMODE_SHORTNAME), field);
    }
    // Column indexes follow the short names' values (NAME, RATE, TEMI, BORN, ID__)
    // and agree with the engine table's own order.
    EXPECT_EQ(players->GetField("name")->m_KodbColIdx, 0);
    // The order fits short names whose last character weighs most: E, E, I, N and _. NAME and RATE
    // tie on E, and M comes before T. Index 4 therefore belongs to ID__, whatever place the field
    // has in the description.
    EXPECT_EQ(players->GetField("id")->m_KodbColIdx, 4);
    // Queries address columns by this index, so each described field has to match the column the
    // engine finds under the same short name.
    for (unsigned i = 0; i < players->m_NbFields; ++i) {
        const DBoField* field = players->GetFieldByIndex(int(i));
        EXPECT_EQ(field->m_KodbColIdx, players->GetKodbTable()->FindColumn(field->GetShortname())) << field->GetName();
    }
    EXPECT_EQ(gi.GetFieldInformation_RangeLow("players", "id"), 100);
    EXPECT_EQ(gi.GetFieldInformation_RangeHigh("players", "id"), 999);
    EXPECT_EQ(gi.GetFieldInformation_DataType("players", "rating"), DBOFIELDTYPE_REAL);
    EXPECT_EQ(gi.GetFieldInformation_DataType("teams", "teamid"), DBOFIELDTYPE_INTEGER);  // lower-case type name
    gi.GetFieldInformation_RangeLow("players", "nothing");
    // The lookup of an unknown field reports through the assertion text, so the test looks there
    // and leaves the returned value unread.
    EXPECT_EQ(Asserted("Can not find target field."), zqtest::kDebugChecksCompiled);

    // Engine table indexes by short name: "_pki" is not a described table.
    DBoTable* teams = gi.GetTable("teams");
    // The expected index is computed from the short names themselves, so the test does not depend
    // on how their letters are packed.
    EXPECT_EQ(players->m_KodbTblIdx, Short("PLAY") < Short("TEAM") ? 0 : 1);
    EXPECT_NE(teams->m_KodbTblIdx, players->m_KodbTblIdx);

    // Save groups come from the description.
    ASSERT_NE(gi.GetSaveGroup("squad"), nullptr);
    EXPECT_EQ(gi.GetSaveGroup("squad")->GetTable(0), players);
    EXPECT_EQ(gi.GetSaveGroup("league")->GetTable(0), teams);
}

TEST_F(DatabaseTest, PrimaryKeysContinueAfterTheHighestStoredKey) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    // Stored keys 0, 1, 2 and 41: the next offset is 42, range low 100.
    EXPECT_EQ(players->PeekNextPK(), 142);
    // Peeking leaves the counter alone, so the first key handed out is still 142. Taking it moves
    // the counter on, and the next one is 143.
    EXPECT_EQ(players->GetNextPK(), 142);
    EXPECT_EQ(players->GetNextPK(), 143);
    EXPECT_EQ(players->SetNextPK(200), 200);
    EXPECT_EQ(players->PeekNextPK(), 200);
    players->SetNextPK(150);  // below the current next key: reported and written
    EXPECT_EQ(Asserted("iCurrentPK is > iNextPK"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(players->PeekNextPK(), 150);
    // The key range ends at 999, so 5000 is reported as outside it.
    players->SetNextPK(5000);
    EXPECT_EQ(Asserted("New primary key exceeds range."), zqtest::kDebugChecksCompiled);
    // A table that takes no inserts has no key row.
    gi.GetTable("teams")->PeekNextPK();
    EXPECT_EQ(Asserted("This table is NOT insertable."), zqtest::kDebugChecksCompiled);
}

TEST_F(DatabaseTest, EmptyInsertableTableStartsAtRangeLow) {
    GenericInterface_c gi;
    // The empty last argument loads the tables without player rows.
    LoadRoster(gi, 0, "", {});
    DBoTable* players = gi.GetTable("players");
    // With no stored key to continue from, the offset is 0 and the first key is the low end of the
    // range itself.
    EXPECT_EQ(players->GetNextPK(), 100);
    EXPECT_EQ(players->PeekNextPK(), 101);
    // Room for the permitted inserts was added to the table.
    EXPECT_GE(players->GetMaxNumberOfRows(), 5);
}

// Takes one table out of a loaded database and brings it back from the same image, keeping the
// described object throughout.
TEST_F(DatabaseTest, UnloadAndLoadOneTable) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    // Taken before the unload so that the reloaded rows can be compared with the original ones.
    const unsigned crc = players->CalculateCRC();
    EXPECT_EQ(gi.UnloadTable("players"), 1);
    EXPECT_FALSE(players->IsLoaded());
    // The table's delta goes with it, and so does the engine table below. The DBoTable object
    // stays, which is why the players pointer remains usable until the reload.
    EXPECT_EQ(players->m_pInsertDeltaTable, nullptr);
    EXPECT_EQ(gi.GetDatabase()->GetKodbDatabase()->FindTable(Short("PLAY")), nullptr);
    EXPECT_EQ(gi.LoadTable("players", mImage.data(), unsigned(mImage.size())), 1);
    EXPECT_TRUE(players->IsLoaded());
    EXPECT_EQ(players->CalculateCRC(), crc);
    // The key counter is worked out again from the stored rows: highest key 41, next offset 42,
    // plus the low end 100.
    EXPECT_EQ(players->PeekNextPK(), 142);
    gi.LoadTable("players", mImage.data(), unsigned(mImage.size()));
    EXPECT_EQ(Asserted("Table already loaded."), zqtest::kDebugChecksCompiled);
    gi.LoadTable("ghosts", mImage.data(), unsigned(mImage.size()));
    EXPECT_EQ(Asserted("Table: 'ghosts' not found."), zqtest::kDebugChecksCompiled);
}

TEST_F(DatabaseTest, LoadWithoutTablesReadsOnlyTheDescription) {
    GenericInterface_c gi;
    mXml = DescribeTables(RosterTables());
    // No image is passed at all. In this load mode the description alone is enough, and the
    // missing image must not be reported.
    gi.Initialize(nullptr, 0, mXml.data(), unsigned(mXml.size()), DBOLOADMODE_LOADNOTABLES);
    ASSERT_NE(gi.GetDatabase(), nullptr);
    EXPECT_FALSE(gi.IsTableLoaded("players"));
    EXPECT_TRUE(Asserts().empty());
}

// Serves as a callback to register under several names; no expectation reads the 7 it writes.
void Skill(unsigned, unsigned, QueryProcessor::ResultRow*, DBoTypeUnion_u* value) { value->mInt = 7; }

// Fills a table's derived fields up to their limit, with clashing names and a wrong cache mode on
// the way, then removes one from the middle.
TEST_F(DatabaseTest, DerivedFields) {
    GenericInterface_c gi;
    // The default is written as the integer 3 for a field of real type, so the load has to convert
    // it before the callback can return 3.0.
    const std::string tail =
        "<deprecatedfields>\r\n<deprecatedfield tablename=\"players\" fieldname=\"oldskill\" type=\"DBOFIELDTYPE_REAL\" "
        "reason=\"retired\" defaultvalueint=\"3\"/>\r\n</deprecatedfields>\r\n";
    LoadRoster(gi, 0, DescribeTables(RosterTables(), tail));
    DBoTable* players = gi.GetTable("players");
    // The deprecated field became the first derived field and reads 3.0.
    ASSERT_EQ(players->GetNbDerivedFields(), 1);
    DBoDerivedField* old = DBoManager_c::FindDerivedField(players, DBoHashString("oldskill"), DBOFINDMODE_ID);
    ASSERT_NE(old, nullptr);
    DBoTypeUnion_u value{};
    // Called directly and without a result row: the value of a deprecated field depends on nothing
    // in the row.
    old->m_Callback(players->GetHashID(), old->GetHashID(), nullptr, &value);
    EXPECT_FLOAT_EQ(value.mReal, 3.0f);
    EXPECT_EQ(DBoManager_c::FindDerivedField(players, old->GetHashID(), DBOFINDMODE_SHORTNAME), nullptr);
    EXPECT_EQ(Asserted("Not supported."), zqtest::kDebugChecksCompiled);

    EXPECT_EQ(gi.AddDerivedField("players", "d1", DBOFIELDTYPE_INTEGER, Skill, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND), 1);
    players->AddDerivedField("d2", DBOFIELDTYPE_INTEGER, Skill, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    players->AddDerivedField("d3", DBOFIELDTYPE_INTEGER, Skill, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    // A derived field may not take the name of a stored field of the same table, nor, as below,
    // that of another derived field.
    players->AddDerivedField("name", DBOFIELDTYPE_INTEGER, Skill, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    EXPECT_EQ(Asserted("Field: 'name' already exists."), zqtest::kDebugChecksCompiled);
    players->AddDerivedField("d1", DBOFIELDTYPE_INTEGER, Skill, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    EXPECT_EQ(Asserted("Derived Field: 'd1' already exists."), zqtest::kDebugChecksCompiled);
    players->AddDerivedField("s", DBOFIELDTYPE_STRING, Skill, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    EXPECT_EQ(Asserted("must be PRECACHED"), zqtest::kDebugChecksCompiled);
    // The five are oldskill, d1, d2, d3 and s. The two clashing names were not added, whereas s
    // was, although its on-demand mode was reported. That fills the table, so d6 is refused.
    EXPECT_EQ(players->GetNbDerivedFields(), 5);
    players->AddDerivedField("d6", DBOFIELDTYPE_INTEGER, Skill, DBODERIVEDFIELDS_CACHEMODE_ONDEMAND);
    EXPECT_EQ(Asserted("can not have any more derived fields"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(players->GetNbDerivedFields(), 5);

    // Removing one keeps the order of the rest.
    gi.RemoveDerivedField("players", "d1");
    // The fields behind the removed one move down by a place, so an index taken before a removal
    // may name another field afterwards.
    ASSERT_EQ(players->GetNbDerivedFields(), 4);
    EXPECT_STREQ(players->GetDerivedFieldByIndex(0)->GetName(), "oldskill");
    EXPECT_STREQ(players->GetDerivedFieldByIndex(1)->GetName(), "d2");
    EXPECT_STREQ(players->GetDerivedFieldByIndex(2)->GetName(), "d3");
    EXPECT_STREQ(players->GetDerivedFieldByIndex(3)->GetName(), "s");
    players->RemoveDerivedField("d1");
    EXPECT_EQ(Asserted("Could not find derived field 'd1'."), zqtest::kDebugChecksCompiled);
}

// Follows the limits on inserts, deletes and updates, and how the row capacity moves along with
// the insert limit.
TEST_F(DatabaseTest, ChangeLimits) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    EXPECT_EQ(players->GetMaxInserts(), 5);
    EXPECT_EQ(players->GetInsertableRowsRemaining(), 5u);
    EXPECT_EQ(gi.GetDeletableRowsRemainingInTable("players"), 3u);
    EXPECT_EQ(gi.GetUpdatableRowsRemainingInTable("players"), 4u);
    // Kept as the base for the checks below, which look at how far the capacity moves and not at
    // its absolute value.
    const uint16_t capacity = players->GetMaxNumberOfRows();
    // 0xFFFF stands for the row count (4): the table grows by 4 - 5.
    EXPECT_EQ(players->SetMaxInserts(0xFFFF), 4);
    EXPECT_EQ(players->GetInsertableRowsRemaining(), 4u);
    EXPECT_EQ(players->GetMaxNumberOfRows(), uint16_t(capacity - 1));
    // The limit goes from 4 to 20, which adds 16 rows to a capacity already one below the base: 15
    // above it in the end.
    EXPECT_EQ(players->SetMaxInserts(20), 20);
    EXPECT_EQ(players->GetMaxNumberOfRows(), uint16_t(capacity + 15));

    // A maximum below the rows a delta holds is refused.
    ASSERT_NE(players->m_pDeleteDeltaTable, nullptr);
    for (uint32_t key : {0u, 1u}) {
        // Writes two rows straight into the delete delta table, so that it holds pending rows
        // without a delete having been run on the players.
        KDbReturn ret;
        // The arguments fill the markers of the query text in order: database, table, column and
        // key value.
        const CommandArg args[] = {CommandArg::Number(Short("rosw")), CommandArg::Number(Short("PLad")),
                                   CommandArg::Number(Short("ID__")), CommandArg::Number(key)};
        ASSERT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D insert into \x8D set \x8D = \x85",
                                             args, 4),
                  KDB_ERROR_NONE);
    }
    // Two rows are pending, so a limit of 1 is refused and the old limit 3 comes back. A limit of
    // 2 is just enough and is accepted.
    EXPECT_EQ(players->SetMaxDeletes(1), 3);
    EXPECT_EQ(Asserted("would truncate rows"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(players->SetMaxDeletes(2), 2);
    EXPECT_FALSE(players->IsReset());

    // Capacity itself is only for tables without difference lists.
    players->SetMaxNumberOfRows(100);
    EXPECT_EQ(Asserted("only available when difflists are disabled"), zqtest::kDebugChecksCompiled);
}

// Sets the capacity directly, which requires a database loaded without difference lists.
TEST_F(DatabaseTest, SetMaxNumberOfRowsNeverTruncates) {
    GenericInterface_c gi;
    LoadRoster(gi, DBOLOADMODE_DISABLEDIFFLISTS);
    DBoTable* players = gi.GetTable("players");
    EXPECT_FALSE(players->IsDiffListEnabled());
    EXPECT_EQ(players->m_DiffListProperty, 2u);  // "ENABLED" needs a database with difference lists
    // Three is below the four stored rows, so the request is reported and the call returns 4. Four
    // is the smallest value that goes through.
    EXPECT_EQ(players->SetMaxNumberOfRows(3), 4u);
    EXPECT_EQ(Asserted("You can not truncate"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(players->SetMaxNumberOfRows(4), 4u);
    EXPECT_EQ(players->GetMaxNumberOfRows(), 4);
    EXPECT_EQ(players->SetMaxNumberOfRows(60), 60u);
    EXPECT_EQ(players->GetMaxNumberOfRows(), 60);
}

// Text keys of an index point into the rows: wherever the rows move when a
// table grows, every key must point into the table's current storage and
// the index must still read the names in order.
void ExpectKeysInRowStorage(const DBoTable* described) {
    // The checks here use ASSERT, which returns from this helper and not from the test that called
    // it; the caller goes on with its next step.
    Table* table = described->GetKodbTable();
    ASSERT_NE(table, nullptr);
    const TableIndex* index = table->FindIndex(Short("IXNM"));
    ASSERT_NE(index, nullptr);
    const auto first = reinterpret_cast<uintptr_t>(table->mRowData);
    // The end is reckoned from the capacity and not from the rows in use, so it is the first
    // address past the whole allocation.
    const uintptr_t end = first + uintptr_t(table->mMaxRows) * table->mRowSize;
    std::vector<std::string> names;
    // Walking from the first node by Next yields the keys in index order, so the list of names
    // checks the sorting as well as the pointers.
    for (RbNode* node = index->mTree.GetFirst(); node != nullptr; node = RBTree::Next(node)) {
        ASSERT_GE(node->mKeys[0], first);
        ASSERT_LT(node->mKeys[0], end);
        // A key is the address of the text, stored as a number. It is turned back into a pointer
        // after both range checks have passed, so a stale key fails the test instead of being
        // read.
        const auto* text = reinterpret_cast<const char*>(uintptr_t(node->mKeys[0]));
        // The length is bounded because a name that fills its cell has no terminator.
        names.emplace_back(text, strnlen(text, 10));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ann", "bob", "cyd", "dee"}));
}

// Makes the rows move in three ways: by a higher insert limit, by the growth during a load and by
// a directly set capacity. The index is checked after each of them.
TEST_F(DatabaseTest, GrowingATableKeepsItsTextIndexKeys) {
    const std::string indexByName =
        "  <indices>\r\n    <index shortname=\"IXNM\" tableshortname=\"PLAY\">\r\n      <indexfields>\r\n"
        "        <indexfield shortname=\"NAME\"/>\r\n      </indexfields>\r\n    </index>\r\n  </indices>\r\n";
    // Outlives the first block, whose end closes the first database before the saved bytes are
    // loaded under the same name.
    std::vector<char> saved;
    {
        GenericInterface_c gi;
        LoadRoster(gi, 0, DescribeTables(RosterTables(), indexByName));
        DBoTable* players = gi.GetTable("players");
        ExpectKeysInRowStorage(players);
        players->SetMaxInserts(200);
        ExpectKeysInRowStorage(players);
        std::vector<char> buffer(mImage.size() * 4 + 4096);
        // Goes in as the room in the buffer and comes back as the number of bytes written, which
        // is what the copy below takes.
        unsigned size = unsigned(buffer.size());
        ASSERT_EQ(gi.SaveDatabase(buffer.data(), size, gi.GetDatabase(), DBOSAVEMODE_DATABASE), 1);
        saved.assign(buffer.begin(), buffer.begin() + size);
    }
    {
        // The saved file holds the index: the load grows the table for its inserts after building it.
        GenericInterface_c gi;
        // This description does not mention the index, so an index found after the load can come
        // from nothing but the saved file.
        mXml = DescribeTables(RosterTables());
        gi.Initialize(saved.data(), unsigned(saved.size()), mXml.data(), unsigned(mXml.size()), 0);
        ExpectKeysInRowStorage(gi.GetTable("players"));
    }
    GenericInterface_c gi;
    // Difference lists are disabled because the capacity can be set directly just for tables
    // without them.
    LoadRoster(gi, DBOLOADMODE_DISABLEDIFFLISTS, DescribeTables(RosterTables(), indexByName));
    DBoTable* players = gi.GetTable("players");
    EXPECT_EQ(players->SetMaxNumberOfRows(600), 600u);
    ExpectKeysInRowStorage(players);
}

// Saves a loaded database to memory, tries the ways a save can fail, then loads the result and
// compares it by checksum and by one row.
TEST_F(DatabaseTest, SaveToMemoryAndLoadAgain) {
    std::vector<char> saved;
    unsigned crc = 0;
    {
        GenericInterface_c gi;
        LoadRoster(gi);
        // The checksum is kept outside the block, because the database it describes is gone by the
        // time the saved copy is loaded.
        crc = gi.CalculateDiffListAllGroupsCRC();
        std::vector<char> buffer(mImage.size() * 2 + 4096);
        unsigned size = unsigned(buffer.size());
        EXPECT_EQ(gi.SaveDatabase(buffer.data(), size, gi.GetDatabase(), DBOSAVEMODE_DATABASE), 1);
        ASSERT_GT(size, 0u);
        saved.assign(buffer.begin(), buffer.begin() + size);
        // Deprecated and unknown modes write nothing.
        unsigned none = unsigned(buffer.size());
        // The size starts at the full buffer length, so the 0 afterwards shows that a failed save
        // clears it. A caller can rely on the size as well as on the negative result.
        EXPECT_EQ(gi.SaveDatabase(buffer.data(), none, gi.GetDatabase(), DBOSAVEMODE_DIFFLISTS), -DBOERROR_FAIL);
        EXPECT_EQ(Asserted("deprecated"), zqtest::kDebugChecksCompiled);
        EXPECT_EQ(none, 0u);
        // A buffer too small for the image is left alone, and the save says so.
        unsigned small = 8;
        // Eight bytes cannot hold the image. The save fails as a whole and reports no size, so no
        // partial image can be taken for a finished one.
        EXPECT_EQ(gi.SaveDatabase(buffer.data(), small, gi.GetDatabase(), DBOSAVEMODE_DATABASE), -DBOERROR_FAIL);
        EXPECT_EQ(Asserted("User buffer is too small."), zqtest::kDebugChecksCompiled);
        EXPECT_EQ(small, 0u);
    }
    GenericInterface_c gi;
    mXml = DescribeTables(RosterTables());
    gi.Initialize(saved.data(), unsigned(saved.size()), mXml.data(), unsigned(mXml.size()), 0);
    ASSERT_NE(gi.GetDatabase(), nullptr);
    // Equal checksums cover the tables of the save groups; the player read below also checks a
    // text and a real value by eye.
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), crc);
    std::string name;
    float rating = 0;
    // Rows store the key as an offset from the low end of the range, so this player is looked up
    // as 41 and not as 141.
    ASSERT_TRUE(ReadPlayer(41, &name, &rating));
    EXPECT_EQ(name, "dee");
    EXPECT_FLOAT_EQ(rating, 4.5f);
}

TEST_F(DatabaseTest, GenericInterfaceLifeCycle) {
    {
        GenericInterface_c gi;
        EXPECT_STREQ(gi.GetPath(), "./");
        LoadRoster(gi);
        EXPECT_EQ(gi.Release(), 1);
        EXPECT_EQ(gi.GetDatabase(), nullptr);
        EXPECT_EQ(DBoManager_c::GetNbDatabases(), 0);
        // The first release already cleared the database pointer, so the second has nothing to
        // close and reports that.
        gi.Release();
        EXPECT_EQ(Asserted("Database has already been released."), zqtest::kDebugChecksCompiled);
        // This longer form of Initialize is deprecated: it reports itself and loads nothing, so
        // the made-up arguments are not taken as data.
        gi.Initialize("a", 1, "b", 1, "c", 1);
        EXPECT_EQ(Asserted("deprecated"), zqtest::kDebugChecksCompiled);
        EXPECT_EQ(gi.GetDatabase(), nullptr);
    }
    // Drops the reports provoked above, so that the check after the next block sees just what the
    // destructor causes.
    Asserts().clear();
    {
        GenericInterface_c gi;
        LoadRoster(gi);
    }  // destroying a loaded interface closes its database
    EXPECT_TRUE(Asserts().empty());
    EXPECT_EQ(DBoManager_c::GetNbDatabases(), 0);
}

// Builds a database by hand, without a file, to check how the lists of save groups and tables grow
// and close their gaps.
TEST_F(DatabaseTest, SaveGroupsOfTheDatabase) {
    DBoManager_c manager;
    DBoDatabase_Node_s* node = manager.AddDatabase();
    DBoDatabase& db = node->mDatabase;
    // The call at the end removes the database under this number.
    db.m_Shortname = 1;
    for (int i = 0; i < 21; ++i) db.AddSaveGroup(i + 1);
    // The array has room beyond the 21 groups added. The loop below then checks that each group is
    // still at the index it was added at.
    EXPECT_EQ(db.m_SaveGroupCapacity, 25u);
    for (unsigned i = 0; i < 21; ++i) EXPECT_EQ(db.GetSaveGroupByIndex(i)->GetHashID(), i + 1);
    // Removing the first moves the last into its place.
    db.RemoveSaveGroup(1u);
    // Group 21 has taken slot 0 while group 2 keeps slot 1. Removal does not keep the order, so a
    // group should be found again by its identity and not by a remembered index.
    EXPECT_EQ(db.GetSaveGroupByIndex(0)->GetHashID(), 21u);
    EXPECT_EQ(db.GetSaveGroupByIndex(1)->GetHashID(), 2u);
    EXPECT_EQ(db.GetNbSaveGroups(), 20u);
    EXPECT_EQ(db.GetSaveGroup(1u), nullptr);

    // A reference to the group in slot 0, which is now group 21; it would name another group if
    // that slot were refilled.
    DBoSaveGroup& group = *db.GetSaveGroupByIndex(0);
    group.SetDatabase(nullptr);  // no lookups against the database
    // The group is given the addresses of these tables, so the array has to live for as long as
    // the group uses them.
    DBoTable tables[21];
    for (int i = 0; i < 21; ++i) {
        tables[i].m_HashID = unsigned(i);
        group.AddTable(&tables[i]);
    }
    EXPECT_EQ(group.GetNbTables(), 21u);
    group.RemoveTable(&tables[0]);
    // Tables are removed the same way as groups: the last one, tables[20], fills the gap, and the
    // others stay where they were.
    EXPECT_EQ(group.FindTableIndex(&tables[20]), 0);
    EXPECT_EQ(group.FindTableIndex(&tables[1]), 1);
    // Twenty tables remain, so 19 is the last valid index; 20 is reported and gives a null
    // pointer.
    EXPECT_EQ(group.GetTable(20), nullptr);
    EXPECT_EQ(Asserted("uIndex < m_uNbTables"), zqtest::kDebugChecksCompiled);
    group.RemoveTable(&tables[0]);
    EXPECT_EQ(Asserted("Unable to find table."), zqtest::kDebugChecksCompiled);
    DBoSaveGroup copy(group);
    EXPECT_EQ(copy.GetNbTables(), 20u);
    // The copy finds the table at the same index as the original, so it keeps the order left by
    // the removal.
    EXPECT_EQ(copy.FindTableIndex(&tables[19]), group.FindTableIndex(&tables[19]));
    // Removes the database, and the group inside it, while the tables it was given still exist.
    manager.RemoveDatabase(1);
}

}  // namespace
}  // namespace dbotest
