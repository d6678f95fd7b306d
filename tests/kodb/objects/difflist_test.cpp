// Deltas and difference lists: changes recorded against the factory rows
// are saved as a difference list, reset away and applied again; the
// checksums tell the states apart.
#include <string>

#include "tests/kodb/objects/objects_fixture.h"
#include "tests/support/needs_assertions.h"

namespace dbotest {
namespace {

// Changes a loaded roster through query commands and checks that the changes survive as a
// difference list. The helpers write both the main database and the delta database, because these
// commands do not fill the delta by themselves. A test then saves the list, resets the tables to
// their factory rows and loads the list again, comparing checksums at each stage. The reset has to
// come before the load, since a list is applied to tables at factory state. Without difference
// lists there is no delta, and whole tables are saved and replaced instead.
bool RunCommand(const char* text, std::initializer_list<CommandArg> args) {
    KDbReturn ret;
    const KDbError error =
        Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, text, args.begin(), unsigned(args.size()));
    return error == KDB_ERROR_NONE && ret.mError == KDB_ERROR_NONE;
}

// Commands choose their database by these numbers: player rows live in the first, and the records
// of what changed go to the second.
constexpr uint32_t kMain = Short("rost");
constexpr uint32_t kDelta = Short("rosw");

// What the query processor's writes record: the key of an inserted row,
// the factory values of an updated row, the whole factory row of a
// deleted one.
void InsertPlayer(uint32_t key, const char* name) {
    EXPECT_TRUE(RunCommand("use \x8D insert into \x8D set \x8D = \x85 and \x8D = \x88",
                    {CommandArg::Number(kMain), CommandArg::Number(Short("PLAY")), CommandArg::Number(Short("ID__")),
                     CommandArg::Number(key), CommandArg::Number(Short("NAME")), CommandArg::Text(name)}));
    // Only the key is recorded. Undoing an insertion means removing the row again, so its other
    // values are not needed.
    EXPECT_TRUE(RunCommand("use \x8D insert into \x8D set \x8D = \x85",
                    {CommandArg::Number(kDelta), CommandArg::Number(Short("PLai")), CommandArg::Number(Short("ID__")),
                     CommandArg::Number(key)}));
}

// The row is copied to the delta before it is updated. In the other order the select would pick up
// the new name and rating, and a reset could not bring back "b]o\b" and 2.5. Use it once for each
// key, because a second call would read a row that has already changed.
void RenamePlayer(uint32_t key, const char* name, double rating) {
    EXPECT_TRUE(RunCommand("use \x8D insert into \x8D.\x8D * select * from \x8D where \x8D = \x85",
                    {CommandArg::Number(kMain), CommandArg::Number(kDelta), CommandArg::Number(Short("PLau")),
                     CommandArg::Number(Short("PLAY")), CommandArg::Number(Short("ID__")), CommandArg::Number(key)}));
    EXPECT_TRUE(RunCommand("use \x8D update \x8D set \x8D = \x88 and \x8D = \x86 where \x8D = \x85",
                    {CommandArg::Number(kMain), CommandArg::Number(Short("PLAY")), CommandArg::Number(Short("NAME")),
                     CommandArg::Text(name), CommandArg::Number(Short("RATE")), CommandArg::Real(rating),
                     CommandArg::Number(Short("ID__")), CommandArg::Number(key)}));
}

// The copy has to come first here too: once the row is deleted, the select finds nothing and the
// factory row is lost to a later reset.
void DeletePlayer(uint32_t key) {
    EXPECT_TRUE(RunCommand("use \x8D insert into \x8D.\x8D * select * from \x8D where \x8D = \x85",
                    {CommandArg::Number(kMain), CommandArg::Number(kDelta), CommandArg::Number(Short("PLad")),
                     CommandArg::Number(Short("PLAY")), CommandArg::Number(Short("ID__")), CommandArg::Number(key)}));
    EXPECT_TRUE(RunCommand("use \x8D delete from \x8D where \x8D = \x85",
                    {CommandArg::Number(kMain), CommandArg::Number(Short("PLAY")), CommandArg::Number(Short("ID__")),
                     CommandArg::Number(key)}));
}

class DiffListTest : public ObjectsTest {
  protected:
    // The text of row 1 contains a bracket and a backslash, which have to survive the way through
    // the delta and back. The keys leave a gap before 7, the highest, from which the next free key
    // is worked out.
    static std::vector<PlayerRow> Players() {
        return {{0, "ann", 1.5f, 1}, {1, "b]o\\b", 2.5f, 2}, {2, "cyd", 3.5f, 3}, {7, "dee", 4.5f, 4}};
    }
};

TEST_F(DiffListTest, SaveResetAndApplyAgain) {
    GenericInterface_c gi;
    LoadRoster(gi, 0, "", Players());
    DBoTable* players = gi.GetTable("players");
    // This checksum is the reference for the rest of the test: a reset has to return to exactly
    // this value, and the changed state has to differ from it.
    const unsigned factory = gi.CalculateDiffListAllGroupsCRC();
    EXPECT_EQ(gi.CalculateDiffListGroupCRC(0), factory);
    EXPECT_TRUE(players->IsReset());

    InsertPlayer(42, "new");
    RenamePlayer(1, "renamed", 9.25);
    DeletePlayer(7);
    EXPECT_FALSE(players->IsReset());
    const unsigned changed = gi.CalculateDiffListAllGroupsCRC();
    EXPECT_NE(changed, factory);

    std::vector<char> list(64 * 1024);
    // The size goes in as the room available and comes back as the bytes written, so the buffer is
    // cut to it before the list is loaded.
    unsigned size = unsigned(list.size());
    EXPECT_EQ(gi.SaveDiffListAllGroups(list.data(), size), KDB_ERROR_NONE);
    ASSERT_GT(size, 0u);
    list.resize(size);
    EXPECT_EQ(gi.GetDatabase()->GetDiffListDatabase(), nullptr);  // only during the save

    // Reset: the factory rows come back, the text with "]" and "\" intact.
    gi.ResetDiffListAllGroups();
    EXPECT_TRUE(players->IsReset());
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), factory);
    std::string name;
    float rating = 0;
    ASSERT_TRUE(ReadPlayer(1, &name, &rating));
    EXPECT_EQ(name, "b]o\\b");
    EXPECT_FLOAT_EQ(rating, 2.5f);
    EXPECT_TRUE(ReadPlayer(7, &name, nullptr));
    EXPECT_FALSE(ReadPlayer(42, nullptr, nullptr));
    // The next key is 101 above the highest one present: 7 + 101 = 108. The inserted 42 no longer
    // counts after the reset. Once the list is applied, 42 is back and the same step gives 143.
    EXPECT_EQ(players->PeekNextPK(), 108);  // keys continue after 7

    // Applying the list restores the changed state and its deltas.
    gi.LoadDiffList(list.data(), unsigned(list.size()));
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), changed);
    EXPECT_FALSE(players->IsReset());
    ASSERT_TRUE(ReadPlayer(1, &name, &rating));
    EXPECT_EQ(name, "renamed");
    EXPECT_FLOAT_EQ(rating, 9.25f);
    EXPECT_FALSE(ReadPlayer(7, nullptr, nullptr));
    EXPECT_EQ(players->PeekNextPK(), 143);
    // All three changes were made to players, which belongs to this group, so resetting the one
    // group is enough to reach the factory checksum of all groups.
    gi.ResetSaveGroup("squad");
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), factory);
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
}

TEST_F(DiffListTest, ApplyingToAChangedTableIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    GenericInterface_c gi;
    LoadRoster(gi, 0, "", Players());
    // The deletion is saved but not reset, so the list is loaded over a table that still holds the
    // same change. That is the state the assertion reports.
    DeletePlayer(0);
    std::vector<char> list(64 * 1024);
    unsigned size = unsigned(list.size());
    gi.SaveDiffListAllGroups(list.data(), size);
    gi.LoadDiffList(list.data(), size);
    EXPECT_TRUE(Asserted("not at factory state"));
}

TEST_F(DiffListTest, SaveGroupsSaveTheirOwnTables) {
    GenericInterface_c gi;
    LoadRoster(gi, 0, "", Players());
    DBoSaveGroup* squad = gi.GetSaveGroup("squad");
    ASSERT_NE(squad, nullptr);
    const unsigned factory = squad->CalculateCRC();
    RenamePlayer(0, "zed", 1.0);
    EXPECT_NE(squad->CalculateCRC(), factory);
    EXPECT_EQ(gi.CalculateDiffListGroupCRC("squad"), squad->CalculateCRC());

    std::vector<char> saved(64 * 1024);
    unsigned size = unsigned(saved.size());
    // The small size has a variable of its own because a save writes its size argument; size has
    // to keep the full capacity for the next call.
    unsigned tiny = 16;
    EXPECT_EQ(gi.SaveDiffListGroup("squad", saved.data(), tiny), -DBOERROR_FAIL) << "no room: not saved";
    // Success is 1 here, whereas saving all groups answers KDB_ERROR_NONE.
    EXPECT_EQ(gi.SaveDiffListGroup("squad", saved.data(), size), 1);
    ASSERT_GT(size, 0u);
    // The largest list holds every delta at its capacity.
    EXPECT_GT(gi.GetSaveGroupMaxSaveSize("squad"), size);
    EXPECT_EQ(gi.GetDatabase()->GetDiffListDatabase(), nullptr);

    // Resetting all groups leaves a table of no group alone; teams' group
    // is reset, but teams had no change.
    gi.ResetDiffListAllGroups();
    EXPECT_EQ(squad->CalculateCRC(), factory);
    gi.LoadDiffList(saved.data(), size);
    std::string name;
    ASSERT_TRUE(ReadPlayer(0, &name, nullptr));
    EXPECT_EQ(name, "zed");
}

TEST_F(DiffListTest, PrepareTwiceIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    GenericInterface_c gi;
    LoadRoster(gi, 0, "", Players());
    gi.PrepareDiffList(0);
    Database* difflist = gi.GetDatabase()->GetDiffListDatabase();
    ASSERT_NE(difflist, nullptr);
    // The list database takes the main database's number plus one, or the next free number after
    // that.
    EXPECT_EQ(difflist->GetRef(), Short("rost") + 1);
    // Difference-list tables exist for the kinds of change the table allows.
    EXPECT_NE(difflist->FindTable(Short("PLai")), nullptr);
    EXPECT_NE(difflist->FindTable(Short("PLau")), nullptr);
    EXPECT_NE(difflist->FindTable(Short("TEau")), nullptr);
    gi.PrepareDiffList(0);
    EXPECT_TRUE(Asserted("A difflist already exists."));
    // The first call removes the list and the second finds none, which is what gets reported. It
    // also clears the way for the next PrepareDiffList, which would otherwise complain of an
    // existing list.
    gi.GetDatabase()->DestroyDiffListDatabase();
    gi.GetDatabase()->DestroyDiffListDatabase();
    EXPECT_TRUE(Asserted("The difflist does not exist."));
    // With the next name taken, the list takes the one after.
    KDbError error;
    Database* taken = Database::Create(Short("rost") + 1, &error);
    gi.PrepareDiffList(0);
    EXPECT_EQ(gi.GetDatabase()->GetDiffListDatabase()->GetRef(), Short("rost") + 2);
    gi.GetDatabase()->DestroyDiffListDatabase();
    // The test created this database itself, outside the interface, and so has to destroy it as
    // well.
    taken->Destroy();
}

TEST_F(DiffListTest, WithoutDiffListsTheWholeTableTravels) {
    GenericInterface_c gi;
    LoadRoster(gi, DBOLOADMODE_DISABLEDIFFLISTS, "", Players());
    DBoDatabase* db = gi.GetDatabase();
    EXPECT_EQ(db->GetDeltaDatabase(), nullptr);
    const unsigned factory = gi.CalculateDiffListAllGroupsCRC();

    // The list database is the database itself, with persistence switched
    // off while it exists and no engine database made.
    const int databases = DbManager::GetNumDatabases();
    db->CreateDiffListDatabase();
    // The variable starts as the opposite of the expected answer, so the check fails if the call
    // writes nothing. The later check works in the same way, starting from false.
    bool persistent = true;
    gi.GetTable("players")->GetKodbTable()->IsPersistent(&persistent);
    EXPECT_FALSE(persistent);
    EXPECT_EQ(DbManager::GetNumDatabases(), databases);
    db->DestroyDiffListDatabase();
    gi.GetTable("players")->GetKodbTable()->IsPersistent(&persistent);
    EXPECT_TRUE(persistent);

    // RenamePlayer cannot be used here: it writes to the delta database first, and this load mode
    // has none.
    EXPECT_TRUE(RunCommand("use \x8D update \x8D set \x8D = \x88 where \x8D = \x85",
                    {CommandArg::Number(kMain), CommandArg::Number(Short("PLAY")), CommandArg::Number(Short("NAME")),
                     CommandArg::Text("zz"), CommandArg::Number(Short("ID__")), CommandArg::Number(2)}));
    const unsigned changed = gi.CalculateDiffListAllGroupsCRC();
    std::vector<char> list(64 * 1024);
    unsigned size = unsigned(list.size());
    EXPECT_EQ(gi.SaveDiffListAllGroups(list.data(), size), KDB_ERROR_NONE);

    // Reset reloads a table from the factory file.
    gi.GetTable("players")->Reset(mImage.data(), unsigned(mImage.size()));
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), factory);
    // Without the factory image there is nothing to reset from, because no delta was kept. The
    // call is reported only where debug checks are compiled in, hence the comparison with that
    // constant.
    gi.GetTable("players")->Reset();
    EXPECT_EQ(Asserted("Difflists must be enabled"), zqtest::kDebugChecksCompiled);

    // Loading the list replaces the tables that it holds.
    gi.LoadDiffList(list.data(), size);
    EXPECT_EQ(gi.CalculateDiffListAllGroupsCRC(), changed);
    std::string name;
    ASSERT_TRUE(ReadPlayer(2, &name, nullptr));
    EXPECT_EQ(name, "zz");
    // The update changed no key, so the highest is still 7 and the next one 108.
    EXPECT_EQ(gi.GetTable("players")->PeekNextPK(), 108);

    // Nothing to write for the delta.
    std::vector<char> delta(1024);
    unsigned deltaSize = 0;
    EXPECT_EQ(gi.SaveDelta(delta.data(), deltaSize), 1);
    EXPECT_EQ(deltaSize, 0u);
}

}  // namespace
}  // namespace dbotest
