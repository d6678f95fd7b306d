// Triggers on tables and fields, the engine's row callback behind them, and
// table compression.
#include <string>

#include "kodb/objects/dbo_trigger.h"
#include "tests/kodb/objects/objects_fixture.h"
#include "tests/support/needs_assertions.h"

namespace dbotest {
namespace {

// A copy of what one trigger call saw. The two flags are taken during the call, because the state
// of the table may have changed by the time a test looks at them.
struct Event {
    unsigned hash;
    int type;
    std::string field;
    int value;
    bool compressedSeen;
    bool loadedSeen;
};

// The callback is a plain function, so the log is a function static. It outlives a single test,
// which is why SetUp empties it.
std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
}

// Table triggers pass no field, which is logged as an empty name.
void Record(unsigned hash, DBOTRIGGERTYPES_e type, DBoTable* table, DBoField* field, int value) {
    Events().push_back({hash, int(type), field != nullptr ? field->GetName() : "", value,
                        table != nullptr && table->IsCompressed(), table != nullptr && table->IsLoaded()});
}

// Counts how many of the engine table's trigger slots hold the shared row callback. The tests
// expect at most 1, however many triggers need it; a second slot would report each change twice.
// An unloaded or compressed table has no engine table and gives 0.
int RowCallbacks(const DBoTable* table) {
    int count = 0;
    if (table->GetKodbTable() == nullptr) return 0;
    for (TableTrigger trigger : table->GetKodbTable()->mTriggers) count += trigger == DBoHandleKODBTriggers ? 1 : 0;
    return count;
}

// Sends a command straight to the engine, past the query processor. Success needs both the
// returned code and the one in ret to be clean, since either can carry the error.
bool RunCommand(const char* text, std::initializer_list<CommandArg> args) {
    KDbReturn ret;
    const KDbError error =
        Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, text, args.begin(), unsigned(args.size()));
    return error == KDB_ERROR_NONE && ret.mError == KDB_ERROR_NONE;
}

// The arguments fill the marker bytes of the text from left to right, so their order and kinds
// must match it. The key is the stored offset: 2 means player 102. Keep the space after each
// marker, as a hex escape would swallow a following hex digit.
bool SetName(uint32_t key, const char* name) {
    return RunCommand("use \x8D update \x8D set \x8D = \x88 where \x8D = \x85",
                      {CommandArg::Number(Short("rost")), CommandArg::Number(Short("PLAY")),
                       CommandArg::Number(Short("NAME")), CommandArg::Text(name), CommandArg::Number(Short("ID__")),
                       CommandArg::Number(key)});
}

class TriggerTest : public ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        // Done after the base set-up, so that a test starts with an empty log.
        Events().clear();
    }
};

TEST_F(TriggerTest, TableTriggerRegistration) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    players->AddTrigger("u1", DBOTRIGGERTYPE_TABLEROWUPDATED, Record);
    players->AddTrigger("u2", DBOTRIGGERTYPE_TABLEROWUPDATED, Record);
    // Both triggers need row events and share one engine callback.
    EXPECT_EQ(RowCallbacks(players), 1);
    players->AddTrigger("u1", DBOTRIGGERTYPE_TABLEROWUPDATED, Record);
    EXPECT_EQ(Asserted("This trigger name has been used before."), zqtest::kDebugChecksCompiled);
    players->AddTrigger("f", DBOTRIGGERTYPE_FIELDUPDATED, Record);
    EXPECT_EQ(Asserted("not valid for a table"), zqtest::kDebugChecksCompiled);
    for (int i = 0; i < 6; ++i) players->AddTrigger(("t" + std::to_string(i)).c_str(), DBOTRIGGERTYPE_TABLEOTHER, Record);
    // The two row triggers and t0 to t5 make 8. The duplicate and the field trigger were refused
    // and take no slot.
    EXPECT_EQ(players->GetNbTriggers(), 8);
    players->AddTrigger("ninth", DBOTRIGGERTYPE_TABLEOTHER, Record);
    EXPECT_EQ(Asserted("maximum number of triggers"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(players->GetNbTriggers(), 8);

    players->RemoveTrigger("u1");
    // The callback has to stay as long as u2 needs it.
    EXPECT_EQ(RowCallbacks(players), 1);
    // Removing an entry moves the later ones down, so the array keeps its order and has no gap.
    EXPECT_EQ(players->m_pTriggerData[0].m_uHashID, DBoHashString("u2"));
    EXPECT_EQ(players->m_pTriggerData[1].m_uHashID, DBoHashString("t0"));
    players->RemoveTrigger("u2");
    // With u2 gone the callback is released. The six triggers left are of a type that does not
    // need row events.
    EXPECT_EQ(RowCallbacks(players), 0);
    players->RemoveTrigger("u2");
    EXPECT_EQ(Asserted("Could not find trigger to remove."), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(players->GetNbTriggers(), 6);
    players->RemoveAllTriggers();
    EXPECT_EQ(players->GetNbTriggers(), 0);
}

TEST_F(TriggerTest, RowEventsCarryTheFullKey) {
    ZQ_NEEDS_ASSERTIONS();
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    players->AddTrigger("inserted", DBOTRIGGERTYPE_TABLEROWINSERTED, Record);
    players->AddTrigger("updated", DBOTRIGGERTYPE_TABLEROWUPDATED, Record);
    players->GetField("name")->AddTrigger("renamed", DBOTRIGGERTYPE_FIELDUPDATED, Record);
    players->GetField("name")->AddTrigger("fieldgone", DBOTRIGGERTYPE_FIELDROWDELETED, Record);
    players->GetField("name")->AddTrigger("bad", DBOTRIGGERTYPE_TABLEROWUPDATED, Record);
    EXPECT_TRUE(Asserted("not valid for a field"));
    // Table and field triggers on the same table also share the one callback.
    EXPECT_EQ(RowCallbacks(players), 1);
    // Counts the two accepted field triggers; the refused one must not be included, or the count
    // would never return to 0.
    EXPECT_EQ(players->m_NbFieldTriggers, 2);

    ASSERT_TRUE(SetName(2, "new"));
    // One changed name raises the table's event first and then the field's.
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[0].type, DBOTRIGGERTYPE_TABLEROWUPDATED);
    // The engine knows the row as 2. The event adds the range low and reports 100 + 2 = 102.
    EXPECT_EQ(Events()[0].value, 102);
    EXPECT_EQ(Events()[1].type, DBOTRIGGERTYPE_FIELDUPDATED);
    EXPECT_EQ(Events()[1].field, "name");
    EXPECT_EQ(Events()[1].hash, DBoHashString("renamed"));

    // The same text again: the row is updated, the field is not changed.
    Events().clear();
    ASSERT_TRUE(SetName(2, "new"));
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].type, DBOTRIGGERTYPE_TABLEROWUPDATED);

    Events().clear();
    ASSERT_TRUE(RunCommand("use \x8D delete from \x8D where \x8D = \x85",
                           {CommandArg::Number(Short("rost")), CommandArg::Number(Short("PLAY")),
                            CommandArg::Number(Short("ID__")), CommandArg::Number(41)}));
    // No trigger for deleted rows is registered on the table itself, so the field's trigger alone
    // reports the row.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].type, DBOTRIGGERTYPE_FIELDROWDELETED);
    EXPECT_EQ(Events()[0].value, 141);

    // Field triggers gone: an insert raises only the table's event.
    players->GetField("name")->RemoveAllTriggers();
    EXPECT_EQ(players->m_NbFieldTriggers, 0);
    Events().clear();
    ASSERT_TRUE(RunCommand("use \x8D insert into \x8D set \x8D = \x85",
                           {CommandArg::Number(Short("rost")), CommandArg::Number(Short("PLAY")),
                            CommandArg::Number(Short("ID__")), CommandArg::Number(50)}));
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].type, DBOTRIGGERTYPE_TABLEROWINSERTED);
    EXPECT_EQ(Events()[0].value, 150);

    // Inside a notification transaction the events wait for the commit.
    Events().clear();
    gi.BeginNotificationTransaction();
    SetName(0, "x");
    SetName(1, "y");
    EXPECT_TRUE(Events().empty());
    // Each of the two updates queues one entry for the table trigger; the field triggers were
    // removed above.
    EXPECT_EQ(gi.GetNotificationQueueLength(), 2);
    gi.CommitNotificationTransaction();
    ASSERT_EQ(Events().size(), 2u);
    // The commit delivers the events in the order of the updates.
    EXPECT_EQ(Events()[0].value, 100);
    EXPECT_EQ(Events()[1].value, 101);
}

TEST_F(TriggerTest, TriggersOfAnUnloadedTableWaitForItsLoad) {
    GenericInterface_c gi;
    mXml = DescribeTables(RosterTables());
    mImage = RosterImage(RosterTables(), DefaultPlayers());
    // Passes the table descriptions but no row image, so players exists as an object without an
    // engine table behind it.
    gi.Initialize(nullptr, 0, mXml.data(), unsigned(mXml.size()), DBOLOADMODE_LOADNOTABLES);
    DBoTable* players = gi.GetTable("players");
    players->AddTrigger("loaded", DBOTRIGGERTYPE_TABLELOADED, Record);
    players->AddTrigger("unloaded", DBOTRIGGERTYPE_TABLEUNLOADED, Record);
    players->GetField("rating")->AddTrigger("rated", DBOTRIGGERTYPE_FIELDUPDATED, Record);
    gi.LoadTable("players", mImage.data(), unsigned(mImage.size()));
    // Loading creates the engine table and attaches the callback for the field trigger that was
    // waiting.
    EXPECT_EQ(RowCallbacks(players), 1);
    ASSERT_EQ(Events().size(), 1u);
    // The table already counts as loaded when the event is raised, so a handler can use it.
    EXPECT_TRUE(Events()[0].loadedSeen);
    EXPECT_TRUE(RunCommand("use \x8D update \x8D set \x8D = \x86 where \x8D = \x85",
                           {CommandArg::Number(Short("rost")), CommandArg::Number(Short("PLAY")),
                            CommandArg::Number(Short("RATE")), CommandArg::Real(7.0), CommandArg::Number(Short("ID__")),
                            CommandArg::Number(1)}));
    // The field's event is the one addition, as the table has no trigger for updated rows.
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[1].field, "rating");
    EXPECT_EQ(Events()[1].value, 101);
    gi.UnloadTable("players");
    ASSERT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[2].type, DBOTRIGGERTYPE_TABLEUNLOADED);
    // The unload event comes after the table is gone, so its handler must not expect rows.
    EXPECT_FALSE(Events()[2].loadedSeen);
}

TEST_F(TriggerTest, CompressionKeepsRowsDeltasAndKeys) {
    GenericInterface_c gi;
    LoadRoster(gi);
    DBoTable* players = gi.GetTable("players");
    // Writes a row directly into the insert delta of players, so that compression has a delta row
    // to keep. It uses one of the 5 permitted inserts, which leaves the 4 checked at the end.
    ASSERT_TRUE(RunCommand("use \x8D insert into \x8D set \x8D = \x85",
                           {CommandArg::Number(Short("rosw")), CommandArg::Number(Short("PLai")),
                            CommandArg::Number(Short("ID__")), CommandArg::Number(9)}));
    players->AddTrigger("squeezed", DBOTRIGGERTYPE_TABLECOMPRESSED, Record);
    players->AddTrigger("opened", DBOTRIGGERTYPE_TABLEDECOMPRESSED, Record);
    players->AddTrigger("rows", DBOTRIGGERTYPE_TABLEROWUPDATED, Record);
    // Taken before compressing, to be compared after the round trip.
    const unsigned crc = players->CalculateCRC();
    const unsigned capacity = players->GetMaxNumberOfRows();

    players->DecompressTable();
    EXPECT_EQ(Asserted("Table is not compressed."), zqtest::kDebugChecksCompiled);
    players->CompressTable();
    EXPECT_TRUE(players->IsCompressed());
    // A compressed table does not count as loaded: its engine table and delta tables are gone, and
    // the engine no longer finds it by name.
    EXPECT_FALSE(players->IsLoaded());
    EXPECT_EQ(players->GetKodbTable(), nullptr);
    EXPECT_EQ(players->m_pInsertDeltaTable, nullptr);
    EXPECT_EQ(gi.GetDatabase()->GetKodbDatabase()->FindTable(Short("PLAY")), nullptr);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_TRUE(Events()[0].compressedSeen);
    // The refused call returns the limit still in force, 5, and not the 9 that was asked for.
    EXPECT_EQ(players->SetMaxInserts(9), 5);
    EXPECT_EQ(Asserted("not supported on compressed tables"), zqtest::kDebugChecksCompiled);
    players->CompressTable();
    // A second compression is reported as a table that is not loaded, because compressing already
    // cleared that state.
    EXPECT_EQ(Asserted("Table is not loaded."), zqtest::kDebugChecksCompiled);

    players->DecompressTable();
    EXPECT_TRUE(players->IsLoaded());
    // Putting the rows back raises the decompression event and nothing for the row trigger.
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_TRUE(Events()[1].loadedSeen);
    EXPECT_EQ(players->CalculateCRC(), crc);
    EXPECT_EQ(players->GetMaxNumberOfRows(), capacity);
    EXPECT_EQ(players->GetInsertableRowsRemaining(), 4u);
    EXPECT_EQ(players->PeekNextPK(), 142);
    // The engine table is a new one, so the callback has to be attached again. The update below
    // proves that it works.
    EXPECT_EQ(RowCallbacks(players), 1);
    ASSERT_TRUE(SetName(0, "after"));
    EXPECT_EQ(Events().back().type, DBOTRIGGERTYPE_TABLEROWUPDATED);
}

TEST_F(TriggerTest, CompressedTableIsFreedWithItsDatabase) {
    GenericInterface_c gi;
    LoadRoster(gi, DBOLOADMODE_DISABLEDIFFLISTS);
    DBoTable* players = gi.GetTable("players");
    players->CompressTable();
    // An assertion that stops the test, because the next lines read through this pointer.
    ASSERT_NE(players->m_pCompressedData, nullptr);
    EXPECT_NE(players->m_pCompressedData->m_pMainData, nullptr);
    // With difference lists disabled there are no delta tables, so the main rows are the ones
    // compressed and these pointers stay null.
    EXPECT_EQ(players->m_pCompressedData->m_pInsertData, nullptr);
    EXPECT_EQ(players->m_pCompressedData->m_pDeleteData, nullptr);
    // Closing the database frees the images (checked by the fixture).
}

}  // namespace
}  // namespace dbotest
