// Room lists, categories and the room requests against a real lobby server:
// what is sent, what the client decides on its own, and the codes and
// telemetry each outcome gives.
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/operation/operation_concrete.h"
#include "tests/quib/lobby/lobby_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class RoomTelemetryLog final : public TelemetrySink {
  public:
    RoomTelemetryLog() { SetTelemetrySink(this); }
    ~RoomTelemetryLog() { SetTelemetrySink(nullptr); }
    void LogEvent(uint32_t, uint32_t, const char* text) override { texts.push_back(text); }
    bool Saw(const std::string& text) const {
        for (const std::string& t : texts)
            if (t == text) return true;
        return false;
    }
    std::vector<std::string> texts;
};

class Outcome final : public LobbyEnterRoomCallback, public LobbyCreateRoomCallback, public LobbyRoomLeaveCallback {
  public:
    void LobbyEnterRoomSuccess(LobbyRoom* room) override { text = "joined:" + std::string(room->GetName()); }
    void LobbyEnterRoomFailure(int32_t code) override { text = "failed:" + std::to_string(code); }
    void LobbyCreateRoomSuccess(LobbyRoom* room) override { text = "created:" + std::to_string(room->GetId()); }
    void LobbyCreateRoomFailure(int32_t code) override { text = "failed:" + std::to_string(code); }
    void LobbyRoomLeaveSuccess() override { text = "left"; }
    void LobbyRoomLeaveFailure(int32_t code) override { text = "failed:" + std::to_string(code); }
    std::string text;
};

class RoomsTest : public LobbyTest {
  protected:
    void SetUp() override {
        LobbyTest::SetUp();
        ASSERT_TRUE(DownloadCategories());
    }
    std::string Create(const CreateRoomParameters& parameters) {
        Outcome outcome;
        RefPtr<Operation> operation = lobby->CreateRoom(&parameters, &outcome);
        return PumpUntil([&] { return !outcome.text.empty(); }) ? outcome.text : "none";
    }
    std::string Join(int32_t category, int32_t id, const char* password) {
        Outcome outcome;
        RefPtr<Operation> operation = lobby->JoinRoom(category, id, password, &outcome);
        return PumpUntil([&] { return !outcome.text.empty(); }) ? outcome.text : "none";
    }
    // An operator room; its identifier once the lobby's room list has it.
    int32_t AddRoom(const std::string& text) {
        if (Admin(text) != 0) return -1;
        const int32_t id = TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "IDENT"), -1);
        return PumpUntil([&] { return lobby->FindRoomRecord(id) != nullptr; }) ? id : -1;
    }
    int32_t AddCategory(const std::string& text) {
        char body[512] = {};
        TagFieldSetString(body, sizeof body, "CAT", text.c_str());
        if (Admin(body) != 0) return -1;
        const int32_t index = TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "CAT"), -1);
        return DownloadCategories() ? index : -1;
    }
    void SetConfiguration(const char* key, const char* value) {
        RefPtr<DictionaryConcrete> configuration = DictionaryConcrete::Create(256, nullptr);
        configuration->SetString(key, value);
        static_cast<DictionaryCollection*>(facade->GetDictionaryCollection())
            ->SetDictionary(PELL_FOURCC('t', 'e', 's', 't'), configuration);
    }
    void TearDown() override {
        if (facade != nullptr && facade->GetDictionaryCollection() != nullptr)
            static_cast<DictionaryCollection*>(facade->GetDictionaryCollection())
                ->RemoveDictionary(PELL_FOURCC('t', 'e', 's', 't'));
        LobbyTest::TearDown();
    }
    std::string CurrentRoomName() {
        LobbyRoomStatusT status = {};
        LobbyApiStatus(facade->GetLobbyApi(), PELL_FOURCC('r', 'o', 'o', 'm'), &status, sizeof status);
        return status.strName;
    }
};

TEST(LobbyRoomFilter, CountryAndLevelRoomsShowOnlyToTheirUsers) {
    struct Case {
        const char* room;
        const char* country;
        int32_t level;
        bool shown;
    };
    const Case cases[] = {
        {"CNT.DE", "DE", 0, true},  {"CNT.DE", "US", 0, false}, {"CNT.", "US", 0, false},
        {"CNT.", "", 0, true},      {"LVL.3", "US", 3, true},   {"LVL.3", "US", 2, false},
        {"LVL.x", "US", 0, true},   {"LVL.x", "US", 1, false},  {"PUB.Main", "US", 7, true},
    };
    for (const Case& c : cases) {
        LobbyRoomListFilter filter;
        filter.iLevel = c.level;
        snprintf(filter.strCountry, sizeof filter.strCountry, "%s", c.country);
        LobbyRoomT room = {};
        snprintf(room.strName, sizeof room.strName, "%s", c.room);
        EXPECT_EQ(LobbyConcrete::FilterRoomList(&filter, nullptr, &room) != 0, c.shown) << c.room << " " << c.country;
    }
}

TEST_F(RoomsTest, CreateSendsOnlyTheKeysItsParametersCallFor) {
    struct Case {
        int32_t dnf;
        const char* prefix;
        bool dnfSent;
    };
    int n = 0;
    for (const Case& c : {Case{0, nullptr, false}, Case{100, "", false}, Case{99, "PUB", true}}) {
        RoomTelemetryLog telemetry;
        const std::string name = "Room" + std::to_string(n++);
        CreateRoomParameters parameters;
        parameters.strName = name.c_str();
        parameters.iMaximumDnf = c.dnf;
        parameters.strPrefix = c.prefix;
        parameters.strPassword = "pw";
        const std::string outcome = Create(parameters);
        ASSERT_EQ(outcome.rfind("created:", 0), 0u) << outcome;
        const std::string full = std::string(c.prefix != nullptr && *c.prefix ? c.prefix : "USR") + "." + name;
        EXPECT_EQ(CurrentRoomName(), full);
        EXPECT_EQ(telemetry.Saw("MaxDNF.99"), c.dnfSent) << c.dnf;
        EXPECT_TRUE(telemetry.Saw("Password.Yes"));
        EXPECT_TRUE(telemetry.Saw("Skill.-1"));
        EXPECT_TRUE(telemetry.Saw("Success"));
        EXPECT_EQ(lobby->GetLastCreatedRoom(), atoi(outcome.c_str() + 8));
    }
}

TEST_F(RoomsTest, CreateFailuresMapTheServersCodes) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    ASSERT_EQ(Ask(bob, "rcre", "NAME=USR.Taken"), 0);
    struct Case {
        const char* script;  // empty: the server's own answer
        const char* telemetry;
        const char* outcome;
    };
    const Case cases[] = {
        {"", "Err.Duplicate", "failed:3"},
        {"CMD=rcre CODE=pass", "Err.Offensive", "failed:4"},
        {"CMD=rcre CODE=full", "Err.TooManyRooms", "failed:5"},
        {"CMD=rcre CODE=maut", "Err.Auth", "failed:0"},
        {"CMD=rcre CODE=zzzz", "Err.Undefined", "failed:0"},
    };
    for (const Case& c : cases) {
        if (*c.script) Script(c.script);
        RoomTelemetryLog telemetry;
        CreateRoomParameters parameters;
        parameters.strName = "Taken";
        EXPECT_EQ(Create(parameters), c.outcome) << c.script;
        EXPECT_TRUE(telemetry.Saw(c.telemetry)) << c.script;
    }
    EXPECT_EQ(game.debug.Count("Create room result error code zzzz unexpected."), 1);
}

TEST_F(RoomsTest, ALockedRoomWantsAPasswordExceptFromItsHost) {
    const int32_t locked = AddRoom("NAME=PUB.Locked PASS=open CAP=10");
    const int32_t hosted = AddRoom("NAME=PUB.Mine PASS=open HOST=Alice");
    ASSERT_GT(locked, 0);
    ASSERT_GT(hosted, 0);
    // Decided on the client: nothing is sent, the user stays where it is.
    EXPECT_EQ(Join(0, locked, nullptr), "failed:16");
    EXPECT_EQ(CurrentRoomName(), "");
    EXPECT_EQ(Join(0, locked, "wrong"), "failed:7");
    EXPECT_EQ(Join(0, locked, "open"), "joined:PUB.Locked");
    EXPECT_EQ(Join(0, hosted, nullptr), "joined:PUB.Mine");
    EXPECT_EQ(CurrentRoomName(), "PUB.Mine");
}

TEST_F(RoomsTest, ARoomOutsideTheGivenCategoryIsJoinedByIdentifierWithoutChecks) {
    // A room that would fail the entry check and wants a password ...
    const int32_t id = AddRoom("NAME=PUB.Strict PASS=open CRIT=0,0,5,0,0,0,0,20");
    ASSERT_GT(id, 0);
    // ... is looked for in category 1, where it is not: the request goes by
    // identifier and the server decides.
    EXPECT_EQ(Join(1, id, nullptr), "failed:7");
    EXPECT_EQ(Join(1, 4242, nullptr), "failed:3");
}

TEST_F(RoomsTest, TheEntryCheckNamesTheFailingRequirement) {
    struct Case {
        const char* criteria;  // flags, reserved, count, values
        const char* outcome;
        const char* telemetry;
    };
    const Case cases[] = {
        {"0,0,5,0,0,0,0,20", "failed:14", "Err.Skill"},       // value 4: level at least 5
        {"0,0,7,0,0,0,0,0,0,6", "failed:9", "Err.ClubReq"},   // value 6: club equal to 1
        {"0,0,3,0,0,6", "failed:10", "Err.DNF"},              // value 2
        {"0x00800000,0,0", "failed:8", "Err.Criteria"},        // a flag the user lacks
        {"0,0,2,1,1", "joined:PUB.Open", "Success"},           // at most 0: level 0 passes
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = c.outcome[0] == 'j' ? "PUB.Open" : "PUB.Crit" + std::to_string(n++);
        const int32_t id = AddRoom("NAME=" + name + " CRIT=" + c.criteria);
        ASSERT_GT(id, 0) << c.criteria;
        RoomTelemetryLog telemetry;
        EXPECT_EQ(Join(0, id, nullptr), c.outcome) << c.criteria;
        EXPECT_TRUE(telemetry.Saw(c.telemetry)) << c.criteria;
    }
}

TEST_F(RoomsTest, AFriendsOnlyRoomAdmitsNoStranger) {
    const int32_t id = AddRoom("NAME=PUB.Club FLAGS=0x40 HOST=Bob");
    ASSERT_GT(id, 0);
    EXPECT_EQ(Join(0, id, nullptr), "failed:11");
}

TEST_F(RoomsTest, LeavingForgetsTheCreatedRoomEvenWhenTheLeaveFails) {
    CreateRoomParameters parameters;
    parameters.strName = "Short";
    ASSERT_EQ(Create(parameters).rfind("created:", 0), 0u);
    Outcome left;
    RefPtr<Operation> operation = lobby->LeaveRoom(&left);
    ASSERT_TRUE(PumpUntil([&] { return !left.text.empty(); }));
    EXPECT_EQ(left.text, "left");
    // Leaving again: the server knows no room of the user.
    lobby->GetLastCreatedRoomAddress()[0] = 77;
    left.text.clear();
    operation = lobby->LeaveRoom(&left);
    EXPECT_EQ(lobby->GetLastCreatedRoom(), LobbyConcrete::kNoRoom);
    ASSERT_TRUE(PumpUntil([&] { return !left.text.empty(); }));
    EXPECT_EQ(left.text, "failed:2");
}

TEST_F(RoomsTest, ARoomReadsItsRecordEveryTime) {
    const int32_t id = AddRoom("NAME=PUB.Rules PASS=x FLAGS=0x40 DESC=\"house rules\" CRIT=0,0,2,7,9");
    ASSERT_GT(id, 0);
    RefPtr<LobbyRoom> room = lobby->GetRoomById(id);
    ASSERT_NE(room.Get(), nullptr);
    EXPECT_TRUE(room->IsLocked());
    EXPECT_TRUE(room->IsFriendOnly());
    EXPECT_FALSE(room->CanCreateGame());
    EXPECT_STREQ(room->GetDescription(), "house rules");
    int32_t minimum = -1, maximum = -1;
    room->GetLevelRestriction(&minimum, &maximum);
    EXPECT_EQ(minimum, 1);  // stored 7 reads as 1
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(room->GetDnfRestriction(), 0);  // index 2 of two requirements
    EXPECT_EQ(room->GetMinimumReputation(), 0);
    SetConfiguration("ROOMCRIT_RANK", "1");
    room->GetLevelRestriction(&minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);
    room->GetLevelRestriction(nullptr, nullptr);
    EXPECT_EQ(game.debug.Count("Getting room level restriction with all NULL parameters."), 1);
    RefPtr<LobbyCategory> category = room->GetCategory();
    ASSERT_NE(category.Get(), nullptr);
    EXPECT_STREQ(category->GetPrefix(), "PUB");
    EXPECT_EQ(lobby->GetRoomByName("PUB.Rules")->GetId(), id);
    EXPECT_EQ(lobby->GetRoomByName("PUB.None"), nullptr);
    EXPECT_EQ(lobby->GetRoomById(9999), nullptr);
}

TEST_F(RoomsTest, CategoriesListOnlyWhatTheUserMaySee) {
    const int32_t countries = AddCategory("NAME=Countries PREF=CNT RES0=~rooms|flag.png RES1=plain|a.png");
    ASSERT_GT(countries, 1);
    const int32_t hidden = AddCategory("NAME=Hidden PREF=$HID");
    ASSERT_GT(AddRoom("NAME=CNT.DE ROOMCAT=" + std::to_string(countries)), 0);
    const int32_t secret = AddRoom("NAME=$HID.Back ROOMCAT=" + std::to_string(hidden));
    ASSERT_GT(secret, 0);

    // Bob walks into the German room; its population still counts for the
    // category whose only room the user cannot see.
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    ASSERT_EQ(Ask(bob, "move", "NAME=CNT.DE"), 0);
    RefPtr<LobbyCategory> category = lobby->GetCategory(countries);
    ASSERT_NE(category.Get(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return category->GetPopulation() == 1; }));
    EXPECT_EQ(RefPtr<List<LobbyRoom>>(category->GetRooms())->GetNumberOfElements(), 0u);
    RefPtr<List<LobbyCategory>> categories = lobby->GetCategories();
    for (uint32_t i = 0; i < categories->GetNumberOfElements(); ++i)
        EXPECT_NE(categories->GetElementAt(i)->GetId(), countries);
    EXPECT_EQ(lobby->GetCategory(99), nullptr);
    EXPECT_EQ(lobby->GetCategory(-1), nullptr);

    // Pictures: a "~" resource hangs below the configured root.
    char picture[128];
    EXPECT_EQ(category->GetResource(0, picture, sizeof picture), 15);
    EXPECT_STREQ(picture, "~rooms/flag.png");
    SetConfiguration("QUIB_LOBBYIMGROOT", "http://img/");
    category->GetResource(0, picture, sizeof picture);
    EXPECT_STREQ(picture, "http://img/rooms/flag.png");
    category->GetResource(1, picture, sizeof picture);
    EXPECT_STREQ(picture, "plain/a.png");
    category->GetResource(4, picture, sizeof picture);
    EXPECT_EQ(game.debug.Count("Resource index out of range"), 1);

    // A room of a hidden category is not the user's current room.
    EXPECT_EQ(Join(hidden, secret, nullptr), "joined:$HID.Back");
    EXPECT_EQ(CurrentRoomName(), "$HID.Back");
    EXPECT_EQ(lobby->GetCurrentRoom(), nullptr);
}

TEST_F(RoomsTest, TheCategoryDownloadRunsOnceAtATime) {
    StepRecorder first, second;
    RefPtr<Operation> running = lobby->GetSetupParticipant()->Start(&first);
    RefPtr<Operation> again = lobby->GetSetupParticipant()->Start(&second);
    EXPECT_EQ(game.debug.Count("Lobby category download already started."), 1);
    EXPECT_EQ(game.debug.Count("Operation already in progress or this flag was not cleared"), 1);
    ASSERT_TRUE(PumpUntil([&] { return !second.results.empty() || !first.results.empty(); }));
    PumpUntil([] { return false; }, 100);
    // The second start took over the callback; the first hears nothing.
    EXPECT_TRUE(first.results.empty());
    EXPECT_EQ(second.results.size(), 1u);

    // A cancelled download reports failure, and its late answer changes nothing.
    StepRecorder cancelled;
    RefPtr<Operation> operation = lobby->GetSetupParticipant()->Start(&cancelled);
    operation->Cancel();
    EXPECT_EQ(cancelled.results, std::vector<bool>{false});
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(cancelled.results.size(), 1u);
    EXPECT_TRUE(lobby->AreRoomsDownloaded());
}

TEST_F(RoomsTest, ALobbyThatGoesWhileItsCategoryDownloadRunsFailsTheStepOnceAndEndsIt) {
    StepRecorder step;
    RefPtr<Operation> running = lobby->GetSetupParticipant()->Start(&step);
    ASSERT_NE(running, nullptr);
    lobby = nullptr;
    facade->SetQuibState(Quib::QUIB_STATE_DISCONNECTED);
    ASSERT_EQ(Quib::GetLobby(), nullptr);
    auto* ended = static_cast<Quib::OperationConcrete*>(running.Get());
    ASSERT_TRUE(PumpUntil([&] { return ended->IsCancelled(); }));
    // The late answer, if any, reaches nobody: the going lobby told the step.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(step.results, std::vector<bool>{false});
}

}  // namespace
}  // namespace QuibTest
