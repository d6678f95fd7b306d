// The lobby list service against a real lobby server: what the screens read
// of categories and rooms, the enter and create requests and their events,
// the room-creation values, and the throttled change event.
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quibinterface/common/adaptors/lobby_list_adaptor.h"
#include "quibinterface/common/c_lobby_list.h"
#include "tests/quibinterface/common/lobby/lobby_service_fixture.h"

namespace bindtest {
namespace {

// Leaves Initialize to the tests, so that they can add categories and rooms on the server first.
class LobbyListServiceTest : public LobbyServiceTest {
  protected:
    void SetUp() override {
        LobbyServiceTest::SetUp();
        adaptor = new LobbyListAdaptor();
        adaptor->SetServiceInterface(&service);
    }
    void TearDown() override {
        // Some tests have already terminated the service by now; a second call is allowed, as the
        // cancelling test shows.
        service.Terminate();
        adaptor->ClearServiceInterface();
        LobbyServiceTest::TearDown();
    }
    // Asks the lobby connection which room the user is in, independently of the service. The
    // status starts zeroed, so the name is empty if nothing is filled in.
    std::string RoomName() {
        LobbyRoomStatusT status = {};
        LobbyApiStatus(facade->GetLobbyApi(), PELL_FOURCC('r', 'o', 'o', 'm'), &status, sizeof status);
        return status.strName;
    }

    CLobbyList service;
    LobbyListAdaptor* adaptor = nullptr;
};

TEST_F(LobbyListServiceTest, CategoriesAndRoomsAreDescribedAndHiddenCategoriesLeftOut) {
    // The bar in each resource separates folder and file, so "flags|de.png" must come out as the
    // path "flags/de.png".
    const int32_t countries = AddCategory("NAME=Europe PREF=EUR RES0=flags|de.png RES1=plain|a.png");
    // The leading dollar sign marks the category as hidden. It gets a room as well, so being empty
    // cannot be the reason it is left out.
    const int32_t hidden = AddCategory("NAME=$Hidden PREF=HID");
    ASSERT_GT(countries, 0);
    ASSERT_GT(hidden, 0);
    ASSERT_GT(AddRoom("NAME=HID.Back ROOMCAT=" + std::to_string(hidden)), 0);
    const int32_t room = AddRoom("NAME=EUR.DE PASS=x FLAGS=0x40 HOST=Bob DESC=\"Deutsch\" CRIT=0,0,2,7,9 ROOMCAT=" +
                                 std::to_string(countries));
    ASSERT_GT(room, 0);
    service.Initialize();

    RecordingObjects categories;
    service.GetLobbyListMeta(&categories);
    // The count announced to the scripts has to match the number of entries filled in afterwards.
    ASSERT_EQ(categories.count, static_cast<int32_t>(categories.entries.size()));
    const Record* german = nullptr;
    // The server may have categories of its own, so the one added here is found by its identifier,
    // not by its position.
    for (const Record& r : categories.entries) {
        EXPECT_NE(r.at("categoryName"), "s:$Hidden");
        if (r.at("categoryId") == Int(countries)) german = &r;
    }
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(german->at("categoryImage0"), "s:flags/de.png");
    EXPECT_EQ(german->at("categoryImage1"), "s:plain/a.png");
    EXPECT_EQ(categories.faults, 0);

    RecordingObjects rooms;
    service.GetCategoryMeta(countries, &rooms);
    ASSERT_EQ(rooms.count, 1);
    // The name loses its category prefix, "EUR.DE" becoming "DE", and the password appears only as
    // the locked flag. The whole record is compared, so an additional field would fail as well.
    const Record expected = {
        {"iRoomId", Int(room)},        {"roomName", "s:DE"},  {"roomDescription", "s:Deutsch"},
        {"bIsLocked", Bool(true)},     {"iDNF", Int(0)},      {"iPopulation", Int(0)},
        {"iMinLvl", Int(1)},           {"iMaxLvl", Int(2)},   {"iMinRep", Int(0)},
        {"bIsFriendOnly", Bool(true)},
    };
    EXPECT_EQ(rooms.entries[0], expected);
    EXPECT_STREQ(service.GetRoomHost(countries, room), "Bob");

    // Unknown categories and rooms give nothing.
    RecordingObjects none;
    service.GetCategoryMeta(99, &none);
    // An unknown category reads -1 and not 0, so it does not look like a list that was delivered
    // empty.
    EXPECT_EQ(none.count, -1);
    EXPECT_STREQ(service.GetRoomHost(99, room), "");
    EXPECT_STREQ(service.GetRoomHost(countries, 4242), "");
}

TEST_F(LobbyListServiceTest, PopulationsAreTheLobbysUserAndServerCounts) {
    service.Initialize();
    RecordingInts populations;
    service.GetPopulations(&populations);
    ASSERT_EQ(populations.values.size(), 2u);
    // The order is part of the interface: lobby users first, the whole server second.
    EXPECT_EQ(populations.values[0], lobby->GetLobbyUserCount());
    EXPECT_EQ(populations.values[1], lobby->GetServerPopulation());
}

TEST_F(LobbyListServiceTest, EnteringReportsSuccessOrTheWholeFailureCode) {
    const int32_t open = AddRoom("NAME=PUB.Open");
    const int32_t locked = AddRoom("NAME=PUB.Locked PASS=secret");
    ASSERT_GT(open, 0);
    ASSERT_GT(locked, 0);
    service.Initialize();

    // The wrong password is tried first, which also shows that a failed request does not block the
    // next one.
    service.EnterRoom(0, locked, "wrong");
    ASSERT_TRUE(PumpUntilEvent("EVENT_LOBBY_ENTER_ROOM_FAILURE|7"));
    // A second request while one runs is dropped.
    service.EnterRoom(0, open, nullptr);
    // The password is right this time, so the request can only be lost because the one before it
    // is still running.
    service.EnterRoom(0, locked, "secret");
    ASSERT_TRUE(PumpUntilEvent("EVENT_LOBBY_ENTER_ROOM_SUCCESS|"));
    // More frames let a second success arrive if the dropped request had been sent after all; the
    // count and the room name then rule it out.
    Settle();
    EXPECT_EQ(log.Count("EVENT_LOBBY_ENTER_ROOM_SUCCESS|"), 1);
    EXPECT_EQ(RoomName(), "PUB.Open");

    // Codes of three digits arrive whole, not cut to two.
    service.LobbyEnterRoomFailure(123);
    EXPECT_TRUE(log.Saw("EVENT_LOBBY_ENTER_ROOM_FAILURE|123"));
    // Events carry the adaptor's name and the identifier -1.
    EXPECT_EQ(log.full.back(), "QUIB_LobbyListAdaptor|EVENT_LOBBY_ENTER_ROOM_FAILURE|123|-1");
}

TEST_F(LobbyListServiceTest, TerminateCancelsARunningEnterSoNoEventFollows) {
    const int32_t open = AddRoom("NAME=PUB.Open");
    ASSERT_GT(open, 0);
    service.Initialize();
    service.EnterRoom(0, open, nullptr);
    // No frame has run since the request, so the answer is still to come when the service stops.
    // The second call must do nothing.
    service.Terminate();
    service.Terminate();
    // Leaves time for the server's answer, which must no longer become an event.
    Settle(200);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(service.IsInitialized());
}

TEST_F(LobbyListServiceTest, CreationValuesGoToTheRequestAndReputationStaysOutOfTheDictionary) {
    service.Initialize();
    GivenValue reputation = GivenValue::Of(40);
    service.SetCreateRoomValue("REP", &reputation);
    EXPECT_EQ(service.GetReputation(), 40);
    // The dictionary is created by the first value that belongs in it. Reputation is kept in a
    // field of its own, so there is none yet.
    EXPECT_EQ(service.GetRoomParameters(), nullptr);

    GivenValue mode = GivenValue::Of(3);
    GivenValue flag = GivenValue::Of("yes");
    // Integers and strings are stored; a boolean is passed over without an error and leaves no key
    // behind.
    GivenValue ignored = GivenValue::Of(true);
    service.SetCreateRoomValue("MODE", &mode);
    service.SetCreateRoomValue("FLAG", &flag);
    service.SetCreateRoomValue("BOOL", &ignored);
    Quib::DictionaryConcrete* parameters = service.GetRoomParameters();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->GetInteger("MODE", -1), 3);
    char text[16] = {};
    parameters->GetString("FLAG", "", text, sizeof text);
    EXPECT_STREQ(text, "yes");
    EXPECT_FALSE(parameters->KeyExists("BOOL"));

    // The room appears as "USR.Mine": the name passed in does not include the prefix for user
    // rooms.
    service.CreateRoom("Mine", "", 5, 100, false, "");
    ASSERT_TRUE(PumpUntilEvent("EVENT_LOBBY_CREATE_ROOM_SUCCESS|"));
    EXPECT_EQ(RoomName(), "USR.Mine");
    // The same name again: the server's duplicate code.
    service.CreateRoom("Mine", "", 5, 100, false, "");
    ASSERT_TRUE(PumpUntilEvent("EVENT_LOBBY_CREATE_ROOM_FAILURE|3"));
    // Initialising again starts without a reputation.
    service.Terminate();
    service.Initialize();
    // The dictionary is gone too, so values from one creation screen cannot leak into the next.
    EXPECT_EQ(service.GetReputation(), -1);
    EXPECT_EQ(service.GetRoomParameters(), nullptr);
}

TEST_F(LobbyListServiceTest, ChangesReachTheScriptsAtMostOnceInThreeFrames) {
    service.Initialize();
    // Two different changes are flagged in separate frames. Calls one and two of ProcessComplete
    // stay quiet and call three sends a single event for both.
    service.LobbyPopulationChanged(1, 1);
    service.ProcessComplete();
    service.LobbyCategoryRoomListChanged();
    service.ProcessComplete();
    EXPECT_TRUE(log.events.empty());
    service.ProcessComplete();
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_LOBBY_CHANGED|"});
    // Quiet frames send nothing; a change waits for the third frame again.
    for (int i = 0; i < 5; ++i) service.ProcessComplete();
    EXPECT_EQ(log.events.size(), 1u);
    log.Clear();
    // Quiet calls four to eight sent nothing but still counted, so a change flagged before call
    // nine goes out on that very call.
    service.LobbyPopulationChanged(1, 1);
    service.ProcessComplete();
    EXPECT_EQ(log.events.size(), 1u) << "the counter kept running while nothing changed";
}

}  // namespace
}  // namespace bindtest
