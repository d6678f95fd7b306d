// "QUIB_CareerAdaptor" through the script engine: small scripts call its
// members as the screens do, over the career facade and a real lobby
// server, and its events reach the scripts' gKelo.processEventCallback.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/netconn.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/statbook_fixture.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/extensions/career/career_facade_concrete.h"
#include "quib/login/login_install.h"
#include "quib/users/users_install.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"
#include "quibinterface/extensions/career/quib_career_facade_concrete.h"
#include "tests/quibinterface/common/account_adaptors/adaptor_fixture.h"

namespace {

using namespace Quib;
using pellnet::testing::kNoCell;

constexpr const char kCareerAdaptor[] = "QUIB_CareerAdaptor";

// One entry per completion, whether it succeeded or not, so a non-empty list means the setup has
// ended.
class SetupRecorder final : public LobbySetupCallback {
  public:
    void LobbySetupStrategyComplete(Operation*, bool success) override { results.push_back(success); }
    std::vector<bool> results;
};

// Builds the whole chain a script call runs through: lobby server, logged-in client, SDK facade,
// career facade, script binding. The tests then call the adaptor from scripts and pump until its
// events arrive.
class CareerAdaptorTest : public QuibTest::AccountAdaptorTest {
  protected:
    // The order matters throughout: factories before the facade, server data before the login, SDK
    // state before the adaptors are registered. An ASSERT that fails ends SetUp early, and the
    // test body is then skipped.
    void SetUp() override {
        AccountAdaptorTest::SetUp();
        // The recorded group events are global and would otherwise carry over from the test
        // before.
        QuibTest::gGroupEvents.clear();
        // The real login modules: the built-in services use the real slot class.
        InstallLoginModules();
        // Both modules are the test's own versions. CreateLobbySetup is what makes gLobbySetup
        // available further down.
        SetGroupModuleFactory(GroupModuleId::LobbySetup, GroupModuleFactory{&QuibTest::CreateLobbySetup});
        SetGroupModuleFactory(GroupModuleId::LobbySettingStorage, GroupModuleFactory{&QuibTest::CreateSettingStorage});
        InstallUserModules();
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "secret-pw", "Alice"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "alice", "secret-pw"));
        // A spreadsheet of two rows of three columns, a player's column and
        // its settings; a comparison of two types.
        Serve("table", {{"RANK", "Rank", "0|0|5|2"},
                        {"WHO", "Player", "0|0|12"},
                        {"GOALS", "Goals", "0|0|4|1"},
                        {"RANK", "", "0"},
                        {"WHO", "", "0"},
                        {"GOALS", "", "0"},
                        {"LAYOUT", "", "~|8|0|1"},
                        {"USER", "", "~|1"},
                        {"NODATA", "No games yet", "~"}});
        // Cells run row by row over the three columns: 1, Alice, 9 is row 0 and 2, Bob, 4 is row
        // 1.
        Cells("table", "Alice", {"1", "Alice", "9", "2", "Bob", "4"});
        // SEASON is served with "~" and has no cell: it is read through GetAdminParam, not as a
        // stat. Alice's two cells are thus 7 goals and 3 wins.
        Serve("career", {{"GOALS", "Goals", "0"}, {"WINS", "Wins", "0"}, {"SEASON", "Season 3", "~"}});
        Cells("career", "Alice", {"7", "3"});
        // The middle number assigns a stat to a type: G and S belong to type 0, "Attack", and W to
        // type 1, "Results". TYPE1 names no view, which the comparison test expects back as an
        // empty text.
        Serve("cmp", {{"G", "Goals", "0|0|0"}, {"S", "Shots", "0|0|0"}, {"W", "Wins", "0|1|0"},
                      {"TYPE0", "Attack", "~|attack"}, {"TYPE1", "Results", "~"}, {"CATEGORY0", "All", "~"}});
        Cells("cmp", "Alice", {"5", "20", "3"});
        // The average is served like a user of its own, under the name "$avg".
        Cells("cmp", "$avg", {"2", "10", "1"});

        SetLobbyHandle(client.Lobby());
        Facade::CreateFacade();
        sdk = FacadeConcrete::GetInstanceConcrete();
        ASSERT_NE(sdk, nullptr);
        CareerFacadeConcrete::CreateFacade();
        // The SDK's own lobby handle is replaced by the logged-in one before
        // the login slot takes the lobby's persona as its name.
        sdk->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
        SetLobbyHandle(client.Lobby());
        sdk->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
        sdk->SetLobbyLoginSlotIndex(0);
        // Confirms that the slot took its name from the logged-in lobby handle. The loads of the
        // local user depend on it, since the cells above are stored for Alice.
        ASSERT_STREQ(sdk->GetLoginSlot(0)->GetLoginName(), "Alice");
        sdk->SetQuibState(QUIB_STATE_FRONT_END);
        ASSERT_NE(QuibTest::gLobbySetup, nullptr);
        ASSERT_FALSE(QuibTest::gLobbySetup->participants.empty());
        // Must outlive the operation that calls it back. It is declared before views, and the wait
        // below ends only when the callback has come.
        SetupRecorder setup;
        // Starts the participant added last and holds a reference to its operation while the
        // network is pumped. The adaptors are registered only after it has completed.
        RefPtr<Operation> views = QuibTest::gLobbySetup->participants.back()->Start(&setup);
        ASSERT_TRUE(PumpUntil([&] { return !setup.results.empty(); }));

        QuibInterfaceFacadeConcrete::CreateInstance();
        binding = QuibInterfaceFacadeConcrete::GetInstance();
        ASSERT_NE(binding, nullptr);
        QuibCareerFacadeConcrete::CreateFacade();
        // The adaptor registers itself only in a fitting SDK state, so this comes after the change
        // to the front end.
        binding->RegisterAdaptors(&target);
        ASSERT_NE(CareerAdaptor::s_pInstance, nullptr);
        ASSERT_TRUE(CareerAdaptor::s_pInstance->IsRegistered());
        // Drops the events and reports caused by the setup, so that the tests count their own
        // alone.
        TakeEvents();
        game.debug.reports.clear();
    }
    // Takes things down in the reverse order, the script side first and the SDK last. GoogleTest
    // runs this even when SetUp stopped at a failed ASSERT, which is why the two SDK facades are
    // looked for before they are destroyed.
    void TearDown() override {
        QuibCareerFacadeConcrete::DestroyFacade();
        QuibInterfaceFacadeConcrete::DestroyInstance();
        if (CareerFacadeConcrete::PeekInstance() != nullptr) CareerFacadeConcrete::DestroyFacade();
        if (Facade::IsQuibAvailable()) Facade::DestroyFacade();
        ClearGroupModuleFactories();
        // The handle belongs to client, which lives until the fixture object is destroyed. The
        // global is cleared here so that it does not outlive it.
        SetLobbyHandle(nullptr);
        // These globals point at modules that went with the facade. Clearing them keeps the next
        // test from finding old ones.
        QuibTest::gLoginSlot = nullptr;
        QuibTest::gLobbySetup = nullptr;
        QuibTest::gHud = nullptr;
        AccountAdaptorTest::TearDown();
    }

    // The name is passed twice, so a view's description equals its name, and every view gets the
    // style "table". The test of GetViews relies on both. Serving a name again replaces the view's
    // rows.
    void Serve(const std::string& view, const std::vector<pellnet::testing::StatbookRow>& rows) {
        ASSERT_TRUE(pellnet::testing::SetStatbookView(client.Lobby(), view, view, "table", rows));
    }
    // Gives one user's cells for a view, in the order of its columns. A user for whom this was not
    // called has no data there.
    void Cells(const std::string& view, const std::string& user, const std::vector<std::string>& cells) {
        ASSERT_TRUE(pellnet::testing::SetStatbookCells(client.Lobby(), view, user, cells));
    }
    // Runs the network and the SDK's operations in turn until the condition holds. The condition
    // is tested first, so one that already holds returns true without any pumping. It is called
    // once per round and may have side effects, as in AwaitEvents.
    template <class Condition>
    bool PumpUntil(Condition condition, int deadlineMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (!condition()) {
            // Checked after the condition, so a condition met in the last round still counts as
            // met.
            if (std::chrono::steady_clock::now() > end) return false;
            NetConnIdle();
            GetOperationManagerConcrete()->Process();
            // A short pause between rounds, so that waiting does not keep a processor busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The events until one arrives (or the deadline passes).
    std::string AwaitEvents() {
        std::string events;
        PumpUntil([&] {
            // Taking the events also removes them, so they are gathered here. Events that came in
            // the same round are returned together, and a comparison with a single Event then
            // fails. After the deadline the result is empty.
            events += TakeEvents();
            return !events.empty();
        });
        return events;
    }
    // Used to show that nothing more happens. The deadline lies a second past the wanted time, so
    // it is the condition that ends the loop.
    void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
    }
    // Arguments are pieces of script source: a string needs its own quotes, as in "\"table\"",
    // while 3 or undefined go in bare. The result lands in the script variable, r unless told
    // otherwise.
    void Career(const std::string& method, const std::vector<std::string>& arguments = {},
                const std::string& variable = "r") {
        Call(variable, kCareerAdaptor, method, arguments);
    }
    // The text form in which TakeEvents gives one event, for example
    // "QUIB_CareerAdaptor|EVENT_CAREER_STATS_DOWNLOAD_SUCCESS||-1;" when there is no parameter.
    static std::string Event(const std::string& name, const std::string& parameter = "") {
        return std::string(kCareerAdaptor) + "|" + name + "|" + parameter + "|-1;";
    }
    int Reported(const std::string& text) { return game.debug.Count(text); }

    // Declared before client, so the client is destroyed first, while the server still exists.
    pellnet::testing::TestServer server;
    pellnet::testing::TestClient client;
    // Borrowed, like binding: TearDown destroys both through their classes.
    FacadeConcrete* sdk = nullptr;
    QuibInterfaceFacadeConcrete* binding = nullptr;
};

TEST_F(CareerAdaptorTest, TheMembersInTheirOrderAndTheViews) {
    // Members are looked up by name, so a renamed or dropped one fails here with its name in the
    // message.
    const char* expected[] = {"InitializeAdaptor", "TerminateAdaptor", "GetViews", "LoadSpreadsheet", "GetMetaData",
                              "GetRowCount", "GetCell", "LoadStatbook", "GetStats", "GetAdminParam",
                              "InitializeComparison", "AddComparison", "ExecuteComparison", "GetComparisonStats",
                              "GetComparisonTypes", "GetComparisonCategories", "GetComparisonRowCount"};
    for (const char* name : expected)
        EXPECT_NE(KivValue::LookupMember(CareerAdaptor::s_pInstance, VyStringC(name)), nullptr) << name;
    Career("InitializeAdaptor");
    Career("GetViews");
    // The three views served in SetUp, in the order they were served: table, career, cmp.
    EXPECT_EQ(Elements("r"), "?:[object Object],?:[object Object],?:[object Object]");
    EXPECT_EQ(ElementMember("r", 0, "name"), "s:table");
    EXPECT_EQ(ElementMember("r", 1, "description"), "s:career");
    EXPECT_EQ(ElementMember("r", 2, "style"), "s:table");
}

TEST_F(CareerAdaptorTest, ASpreadsheetLoadsAndReadsBack) {
    Career("InitializeAdaptor");
    Career("LoadSpreadsheet", {"\"table\""});
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_SPREADSHEET_DOWNLOAD_SUCCESS"));
    Career("GetRowCount");
    EXPECT_EQ(Root("r"), "i:2");
    // Row first, then column, both counted from 0: row 1, column 1 is Bob.
    Career("GetCell", {"1", "1"});
    EXPECT_EQ(Root("r"), "s:Bob");
    Career("GetMetaData");
    // One entry per column and one more for the table's settings.
    EXPECT_EQ(ElementMember("r", 0, "alignment"), "s:right");
    EXPECT_EQ(ElementMember("r", 0, "width"), "i:5");
    EXPECT_EQ(ElementMember("r", 0, "style"), "i:5");
    EXPECT_EQ(ElementMember("r", 0, "type"), "s:string");
    EXPECT_EQ(ElementMember("r", 0, "header"), "s:Rank");
    // The last number of a column's row chooses the alignment: RANK ends in 2 and is set to the
    // right, GOALS ends in 1 and is centred.
    EXPECT_EQ(ElementMember("r", 2, "alignment"), "s:center");
    // Index 3 follows the three columns and holds the table's settings: usercolumn comes from
    // USER, the 8 visible rows from LAYOUT, the text from NODATA. It has no header, and index 4
    // does not exist.
    EXPECT_EQ(ElementMember("r", 3, "usercolumn"), "i:1");
    EXPECT_EQ(ElementMember("r", 3, "staticcolumns"), "i:1");
    EXPECT_EQ(ElementMember("r", 3, "visiblerows"), "i:8");
    EXPECT_EQ(ElementMember("r", 3, "nodata"), "s:No games yet");
    EXPECT_EQ(ElementMember("r", 3, "header"), "none");
    EXPECT_EQ(ElementMember("r", 4, "header"), "none");
    // A cell outside the table is reported and reads as empty.
    Career("GetCell", {"0", "3"});
    EXPECT_EQ(Root("r"), "s:");
    EXPECT_EQ(Reported("Attempting to get a row of data with invalid start/endColumn values"), 1);
}

// A lying server's LAYOUT (rows per page and pages past what came) gives
// the script the rows that came, at once.
TEST_F(CareerAdaptorTest, ALyingLayoutGivesTheScriptTheRowsThatCame) {
    // Replaces the table served in SetUp. The positions run from -1 to 2147483647, the largest
    // 32-bit int, and LAYOUT names 20000000 pages.
    Serve("table", {{"RANK", "Rank", "0|0|5"},
                    {"WHO", "Player", "0|2147483647|12"},
                    {"RANK", "", "0|-1"},
                    {"WHO", "", "0|2147483647"},
                    {"LAYOUT", "", "~|8|0|1|20000000"}});
    // Four cells over two columns make two rows, and that count must win over the one LAYOUT
    // claims.
    Cells("table", "Alice", {"1", "Alice", "2", "Bob"});
    Career("InitializeAdaptor");
    Career("LoadSpreadsheet", {"\"table\""});
    // AwaitEvents gives up after five seconds, so a load that really walked through all the
    // claimed rows would fail here.
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_SPREADSHEET_DOWNLOAD_SUCCESS"));
    Career("GetRowCount");
    EXPECT_EQ(Root("r"), "i:2");
    Career("GetCell", {"0", "0"});
    EXPECT_EQ(Root("r"), "s:1");
    // The host answers its next call.
    Career("GetViews");
    EXPECT_EQ(ElementMember("r", 0, "name"), "s:table");
}

TEST_F(CareerAdaptorTest, AStatbookLoadsItsStatsAndAdministrativeParameters) {
    Career("InitializeAdaptor", {"\"Alice\""});
    Career("LoadStatbook", {"\"career\""});
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_STATS_DOWNLOAD_SUCCESS"));
    Career("GetStats");
    EXPECT_EQ(ElementMember("r", 0, "name"), "s:GOALS");
    EXPECT_EQ(ElementMember("r", 1, "description"), "s:Wins");
    EXPECT_EQ(ElementMember("r", 1, "data"), "s:3");
    // Two stats only: the SEASON row is not listed among them.
    EXPECT_EQ(ElementMember("r", 2, "name"), "none");
    // The server's row is called SEASON, so the lookup does not depend on upper or lower case.
    Career("GetAdminParam", {"\"season\""});
    EXPECT_EQ(Root("r"), "s:Season 3");
    Career("GetAdminParam", {"\"NOSUCH\""});
    EXPECT_EQ(Root("r"), "undefined");
}

TEST_F(CareerAdaptorTest, ThePlayerWithoutStatbookGetsTheOldPlayerFailure) {
    // Nothing was served for Carol, so both kinds of load fail with the same parameter. The second
    // load also shows that a failed one leaves the adaptor ready for the next.
    Career("InitializeAdaptor", {"\"Carol\""});
    Career("LoadStatbook", {"\"career\""});
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_STATS_DOWNLOAD_FAILURE", "QUIB_OLD_PLAYER_ERR"));
    Career("LoadSpreadsheet", {"\"table\""});
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_SPREADSHEET_DOWNLOAD_FAILURE", "QUIB_OLD_PLAYER_ERR"));
}

TEST_F(CareerAdaptorTest, TheRowCountIsTheLastLoadsWhateverItsKind) {
    Career("InitializeAdaptor");
    Career("LoadSpreadsheet", {"\"table\""});
    AwaitEvents();
    Career("LoadStatbook", {"\"career\""});
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_STATS_DOWNLOAD_SUCCESS"));
    Career("GetRowCount");
    EXPECT_EQ(Root("r"), "i:2");
    // The spreadsheet still answers its own cells.
    Career("GetCell", {"1", "2"});
    EXPECT_EQ(Root("r"), "s:4");
}

TEST_F(CareerAdaptorTest, AComparisonOfTheLocalUserAndTheAverage) {
    Career("InitializeAdaptor");
    Career("InitializeComparison", {"\"cmp\"", "3"});
    // undefined selects the local user, Alice, for place 0. Place 1 of the three stays empty, so
    // the comparison has to cope with a gap.
    Career("AddComparison", {"undefined", "0"});
    Career("AddComparison", {"\"$avg\"", "2"});
    Career("ExecuteComparison");
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_COMPARE_DOWNLOAD_SUCCESS"));
    // Two users are loaded but one event is expected; the extra pumping would bring out a second.
    PumpFor(20);
    EXPECT_EQ(TakeEvents(), "");
    Career("GetComparisonTypes");
    EXPECT_EQ(ElementMember("r", 0, "label"), "s:Attack");
    EXPECT_EQ(ElementMember("r", 0, "view"), "s:attack");
    EXPECT_EQ(ElementMember("r", 1, "view"), "s:");
    Career("GetComparisonCategories", {"0"});
    EXPECT_EQ(Elements("r"), "s:All");
    // Type 0 and category 0 hold G and S; W belongs to type 1.
    Career("GetComparisonRowCount", {"0", "0"});
    EXPECT_EQ(Root("r"), "i:2");
    // The place comes first, then type and category. Place 2 is "$avg", whose second value, S, is
    // 10.
    Career("GetComparisonStats", {"2", "0", "0"});
    EXPECT_EQ(ElementMember("r", 1, "name"), "s:S");
    EXPECT_EQ(ElementMember("r", 1, "description"), "s:Shots");
    EXPECT_EQ(ElementMember("r", 1, "data"), "s:10");
    // Place 0 and type 1: W is the first stat there, and Alice's value is 3.
    Career("GetComparisonStats", {"0", "1", "0"});
    EXPECT_EQ(ElementMember("r", 0, "data"), "s:3");
    Career("GetRowCount");
    EXPECT_EQ(Root("r"), "i:1");
}

TEST_F(CareerAdaptorTest, TerminatingDuringALoadCancelsItWithoutAnEvent) {
    Career("InitializeAdaptor");
    Career("LoadStatbook", {"\"career\""});
    // Nothing is pumped between the load and this call, so the load is still under way when it is
    // cancelled.
    Career("TerminateAdaptor");
    // Long enough for a late answer of the server to arrive; it must not turn into an event.
    PumpFor(100);
    EXPECT_EQ(TakeEvents(), "");
    // A new load after a new start works.
    Career("InitializeAdaptor");
    Career("LoadStatbook", {"\"career\""});
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_STATS_DOWNLOAD_SUCCESS"));
}

TEST_F(CareerAdaptorTest, ASecondLoadWhileOneRunsIsRefused) {
    Career("InitializeAdaptor");
    Career("LoadStatbook", {"\"career\""});
    // Refused with a report and without a failure event. The script hears of the first load alone,
    // which goes on undisturbed.
    Career("LoadSpreadsheet", {"\"table\""});
    EXPECT_EQ(Reported("Can't start a 2nd operation while the first is in progress..."), 1);
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_STATS_DOWNLOAD_SUCCESS"));
    PumpFor(30);
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(CareerAdaptorTest, ASecondSpreadsheetLoadKeepsTheFirstOneRunning) {
    Career("InitializeAdaptor");
    Career("LoadSpreadsheet", {"\"table\""});
    Career("LoadSpreadsheet", {"\"table\""});
    EXPECT_EQ(Reported("Can't start a 2nd operation while the first is in progress..."), 1);
    // The first load was not dropped with its spreadsheet: it ends, and the
    // service takes new loads afterwards.
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_SPREADSHEET_DOWNLOAD_SUCCESS"));
    Career("LoadSpreadsheet", {"\"table\""});
    EXPECT_EQ(AwaitEvents(), Event("EVENT_CAREER_SPREADSHEET_DOWNLOAD_SUCCESS"));
    // Still 1, so the third load was accepted and not refused like the second.
    EXPECT_EQ(Reported("Can't start a 2nd operation while the first is in progress..."), 1);
}

// The adaptor is initialized but nothing has been loaded. The reports name the step that is
// missing, and each is looked for by its own text, so the calls do not disturb one another's
// counts.
TEST_F(CareerAdaptorTest, ReadingBeforeALoadIsReported) {
    Career("InitializeAdaptor");
    Career("GetMetaData");
    EXPECT_EQ(Reported("This method should not be called if LoadSpreadsheet failed or was not complete"), 1);
    Career("GetStats");
    EXPECT_EQ(Reported("This method should not be called if LoadStatbook failed or was not complete"), 1);
    Career("AddComparison", {"\"Bob\"", "0"});
    EXPECT_EQ(Reported("This method should not be called if LoadComparisonViews failed or was not complete"), 1);
    Career("GetComparisonStats", {"0", "0", "0"});
    EXPECT_EQ(Reported("This method should not be called if ExecuteComparison failed or was not complete"), 1);
    // Has no report to check: a parameter that is not there reads as undefined, and the row count
    // below as 0.
    Career("GetAdminParam", {"\"LAYOUT\""});
    EXPECT_EQ(Root("r"), "undefined");
    Career("GetComparisonRowCount", {"0", "0"});
    EXPECT_EQ(Root("r"), "i:0");
}

TEST_F(CareerAdaptorTest, OutsideFrontEndTheScriptsFindNoAdaptorAndTheServiceIsTerminated) {
    Career("InitializeAdaptor");
    Career("LoadStatbook", {"\"career\""});
    // Lets the load finish, so the change of state meets an idle service that holds loaded stats.
    AwaitEvents();
    sdk->SetQuibState(QUIB_STATE_PASSIVE);
    EXPECT_FALSE(CareerAdaptor::s_pInstance->IsRegistered());
    // The name is gone from the script root, so a script cannot reach the adaptor in this state.
    EXPECT_EQ(Root("QUIB_CareerAdaptor"), "none");
    // The facade itself outlives the change; it is the service inside it that was terminated.
    QuibCareerFacadeConcrete* facade = QuibCareerFacadeConcrete::GetInstance();
    EXPECT_FALSE(facade->GetService().IsInitialized());
    // Coming back registers the adaptor again without a new call of RegisterAdaptors.
    sdk->SetQuibState(QUIB_STATE_FRONT_END);
    EXPECT_TRUE(CareerAdaptor::s_pInstance->IsRegistered());
}

}  // namespace
