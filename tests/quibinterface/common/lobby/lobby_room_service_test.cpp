// The lobby room service against a real lobby server: the current room's
// metadata and players, room chat, leaving, the sort order, and the room's
// games and population events.
#include "quib/core/base/game_facade.h"
#include "quib/game/session/game_session_summary.h"
#include "pellnet/tagfield.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/social/invitation_game.h"
#include "quib/social/invitation_manager.h"
#include "quib/social/message_chat.h"
#include "quib/social/social_links.h"
#include "quib/users/user_manager.h"
#include "quibinterface/common/adaptors/lobby_room_adaptor.h"
#include "quibinterface/common/c_lobby_room.h"
#include "tests/quibinterface/common/lobby/lobby_service_fixture.h"

namespace bindtest {
namespace {

using Quib::RefPtr;

// Drives the room service on two routes and checks what reaches the scripts. Rooms, chat and
// invitations go through the real server, so those tests pump frames until an answer shows; games,
// population changes and the long message are handed straight to the service's callbacks. Getters
// write into recording collections, and events land in the log. The fixture enters rooms through
// the lobby module, not the service, so a test can have its room ready before it calls Initialize.
// The second fixture adds the invitation manager and a pretended current game on top of the same
// set-up.
class LobbyRoomServiceTest : public LobbyServiceTest {
  protected:
    void SetUp() override {
        // The base set-up goes first because it creates the script runtime's allocator and logs
        // the user in; the adaptor is made after that.
        LobbyServiceTest::SetUp();
        adaptor = new LobbyRoomAdaptor();
        adaptor->SetServiceInterface(&service);
    }
    void TearDown() override {
        // The service ends and the adaptor lets go of it before the base flushes the delayed
        // releases and shuts the allocator down.
        service.Terminate();
        adaptor->ClearServiceInterface();
        LobbyServiceTest::TearDown();
    }
    // Waits on a result with three states: -1 while pending, 0 for a refusal, 1 for success. The
    // pump stops at either answer, so a refused join returns false without waiting for the time
    // limit.
    bool Enter(int32_t room) {
        struct Done final : Quib::LobbyEnterRoomCallback {
            void LobbyEnterRoomSuccess(Quib::LobbyRoom*) override { result = 1; }
            void LobbyEnterRoomFailure(int32_t) override { result = 0; }
            int result = -1;
        } done;
        RefPtr<Quib::Operation> operation = lobby->JoinRoom(0, room, nullptr, &done);
        return PumpUntil([&] { return done.result >= 0; }) && done.result == 1;
    }
    // Makes a summary from tag text without the server, so a test can hand the service a game with
    // a chosen host and privacy.
    static RefPtr<Quib::GameSessionSummary> Game(const char* text) {
        Quib::MemoryStrategy* memory = Quib::GetDefaultMemoryStrategy();
        return Quib::AutoRelease(new (__FILE__, __LINE__, 0, memory) Quib::GameSessionSummaryConcrete(text));
    }
    // Names are compared in recorded form, "s:Bob" for Bob. The result points into `list`, so it
    // must not be used after that list is assigned anew; null means the player is not listed.
    const Record* Player(const RecordingObjects& list, const std::string& name) {
        for (const Record& r : list.entries)
            if (r.at("name") == Text(name.c_str())) return &r;
        return nullptr;
    }

    CLobbyRoom service;
    LobbyRoomAdaptor* adaptor = nullptr;
};

TEST_F(LobbyRoomServiceTest, OutsideARoomNothingIsWrittenAndThePlayerListReportsAFailedEntry) {
    service.Initialize();
    RecordingObject meta;
    // Outside a room the metadata getter writes no field at all, while the name getter below does
    // write, an empty text: "s:" differs from the "" of an untouched recorder.
    service.GetCurrentRoomMeta(&meta);
    EXPECT_TRUE(meta.fields.empty());
    RecordingValue name;
    service.GetCurrentRoomName(&name);
    EXPECT_EQ(name.value, "s:");
    RecordingObjects players;
    service.GetPlayerList(&players);
    EXPECT_EQ(players.count, -1);
    // The whole log is compared, so this also shows that Initialize and the two getters before the
    // player list sent no event.
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_LOBBY_ENTER_ROOM_FAILURE|"});
    // No room to leave or chat in: no request, no event.
    service.LeaveChatRoom();
    service.SendChatMessage("hello");
    // A late answer from the server would need frames to arrive; without them the count below
    // would prove little.
    Settle();
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(LobbyRoomServiceTest, TheCurrentRoomAndItsPlayersAreDescribed) {
    const int32_t room = AddRoom("NAME=PUB.Hall DESC=\"main room\" CRIT=0,0,2,7,9");
    ASSERT_GT(room, 0);
    ASSERT_TRUE(Enter(room));
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    ASSERT_EQ(Ask(bob, "move", "NAME=PUB.Hall"), 0);
    service.Initialize();

    RecordingObject meta;
    service.GetCurrentRoomMeta(&meta);
    EXPECT_EQ(meta.fields["roomDescription"], "s:main room");
    EXPECT_EQ(meta.fields["iRoomID"], Int(room));
    EXPECT_EQ(meta.fields["iCategoryID"], Int(0));
    // The prefix is the part of PUB.Hall before the dot.
    EXPECT_EQ(meta.fields["sPrefix"], "s:PUB");
    EXPECT_EQ(meta.fields["iMinLvl"], Int(1));
    EXPECT_EQ(meta.fields["iMaxLvl"], Int(2));
    // Pins the number of fields, so a field added to the metadata has to be added here too.
    EXPECT_EQ(meta.fields.size(), 11u);
    RecordingValue name;
    service.GetCurrentRoomName(&name);
    EXPECT_EQ(name.value, meta.fields["roomName"]);

    RecordingObjects players;
    // Bob's move was answered to Bob, but Alice's side may hear of it some frames later, so the
    // list is polled until both are in it. A new recorder for each try keeps out what an earlier
    // one wrote.
    ASSERT_TRUE(PumpUntil([&] {
        players = RecordingObjects();
        service.GetPlayerList(&players);
        return players.count == 2;
    }));
    const Record* alice = Player(players, "Alice");
    const Record* other = Player(players, "Bob");
    ASSERT_NE(alice, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(alice->size(), 9u);
    EXPECT_EQ(other->at("ishost"), Int(0));
    EXPECT_EQ(other->at("challenge"), Int(0));

    // A game of the room hosted by Bob marks him: 2 for a private game.
    RefPtr<Quib::GameSessionSummary> game = Game("IDENT=5 HOST=Bob PRIV=1 MAXSIZE=2");
    // Calls the service's own listener; no such game exists on the server. The mark comes from the
    // summary's host name matching the player's.
    service.GameSessionAdded(game);
    players = RecordingObjects();
    service.GetPlayerList(&players);
    EXPECT_EQ(Player(players, "Bob")->at("ishost"), Int(2));
    EXPECT_EQ(Player(players, "Alice")->at("ishost"), Int(0));
    // The private game goes before the open one comes, so the 1 expected below can come from the
    // second game alone.
    service.GameSessionDeleted(game);
    RefPtr<Quib::GameSessionSummary> open = Game("IDENT=6 HOST=Bob MAXSIZE=2");
    service.GameSessionAdded(open);
    players = RecordingObjects();
    service.GetPlayerList(&players);
    EXPECT_EQ(Player(players, "Bob")->at("ishost"), Int(1));
}

TEST_F(LobbyRoomServiceTest, ChatGoesBothWaysAndLeavingIsReported) {
    const int32_t room = AddRoom("NAME=PUB.Talk");
    ASSERT_GT(room, 0);
    ASSERT_TRUE(Enter(room));
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    ASSERT_EQ(Ask(bob, "move", "NAME=PUB.Talk"), 0);
    service.Initialize();

    // The server relays the room's chat to its members: the send's result
    // reaches the scripts, and so does Bob's answer, under his name.
    service.SendChatMessage("hi all");
    // The wait searches the whole log, so an event logged earlier in the test would satisfy it at
    // once; the events awaited here are all new to it.
    ASSERT_TRUE(PumpUntilEvent("EVENT_LOBBY_ROOM_CHATMESSAGE_SEND_SUCCESS|"));
    ASSERT_EQ(Ask(bob, "mesg", "ATTR=8 TEXT=hello"), 0);
    ASSERT_TRUE(PumpUntilEvent("EVENT_LOBBY_ROOM_CHATMESSAGE|Bob|hello"));
    // Called directly, with no frame pumped afterwards, so the failure event must be the last in
    // the log.
    service.LobbyRoomSendMessageFailure();
    EXPECT_EQ(log.events.back(), "EVENT_LOBBY_ROOM_CHATMESSAGE_SEND_FAILURE|");

    service.LeaveChatRoom();
    ASSERT_TRUE(PumpUntilEvent("EVENT_LOBBY_ROOM_LEAVE_SUCCESS|"));
    RecordingValue name;
    // After leaving, the name reads as it does outside a room.
    service.GetCurrentRoomName(&name);
    EXPECT_EQ(name.value, "s:");
}

TEST_F(LobbyRoomServiceTest, ALongChatMessageIsCutToTheEventsBuffer) {
    const std::string text(400, 'x');
    Quib::MemoryStrategy* memory = Quib::GetDefaultMemoryStrategy();
    RefPtr<Quib::MessageChat> message =
        Quib::AutoRelease(new (__FILE__, __LINE__, 0, memory) Quib::MessageChatConcrete("Bob", text.c_str(), 0, memory));
    service.Initialize();
    // The room may be null here: the event is built from the message alone.
    service.LobbyRoomMessageReceived(nullptr, message);
    ASSERT_EQ(log.events.size(), 1u);
    // Five characters of the buffer are taken: four by "Bob|" and one by the terminator. A size of
    // 100 would leave 95 for the text. The 400 characters sent must stay above that remainder, or
    // nothing would be cut.
    const std::string expected = "EVENT_LOBBY_ROOM_CHATMESSAGE|Bob|" + std::string(CLobbyRoom::kChatParameterSize - 5, 'x');
    EXPECT_EQ(log.events[0], expected);
}

TEST_F(LobbyRoomServiceTest, PopulationEventsComeEveryThirdFrameAtMost) {
    service.Initialize();
    int sent = 0;
    for (int frame = 1; frame <= 9; ++frame) {
        // A change is reported in each frame, yet the events come in frames 3, 6 and 9; the
        // changes between are folded into the next event.
        service.LobbyRoomPopulationChanged(nullptr);
        service.ProcessComplete();
        const int now = log.Count("EVENT_LOBBY_ROOM_POPULATION_CHANGED|");
        EXPECT_EQ(now - sent, frame % 3 == 0 ? 1 : 0) << frame;
        sent = now;
    }
    // Games joining and leaving the room count as population changes.
    RefPtr<Quib::GameSessionSummary> game = Game("IDENT=5 HOST=Bob MAXSIZE=2");
    service.GameSessionAdded(game);
    EXPECT_EQ(service.GetRoomGames()->GetNumberOfElements(), 1u);
    for (int i = 0; i < 3; ++i) service.ProcessComplete();
    // Three events from the loop and one for the added game, whose single change was enough to
    // send it within three frames.
    EXPECT_EQ(log.Count("EVENT_LOBBY_ROOM_POPULATION_CHANGED|"), 4);
    // Terminate drops the games.
    service.Terminate();
    // The list itself is gone, not merely empty. TearDown calls Terminate again, so a second call
    // has to be harmless.
    EXPECT_EQ(service.GetRoomGames(), nullptr);
}

TEST_F(LobbyRoomServiceTest, SortCriteriaCycleBothWays) {
    service.Initialize();
    const std::string first = service.GetSortLabel();
    service.CycleSortCriteria(true);
    const std::string second = service.GetSortLabel();
    service.CycleSortCriteria(false);
    EXPECT_EQ(service.GetSortLabel(), first);
    service.CycleSortCriteria(false);
    // Stepping back from the first criterion wraps to the last. With one criterion that is the
    // same label, so the check applies only when the step forward changed it.
    if (second != first) {
        EXPECT_NE(std::string(service.GetSortLabel()), first);
    }
}

}  // namespace

namespace {

// Invitations to games through the SDK's invitation manager mark the
// players of the room: 1 for one who invites the user (whatever else holds),
// 2 for one the user invites.
class LobbyRoomChallengeTest : public LobbyRoomServiceTest {
  protected:
    // The base set-up calls this before the login, so the manager is there when the user comes
    // online.
    void InstallMoreModules() override { Quib::InstallInvitationManager(); }
    // Only a player in a game session invites: the user is in game 42.
    void SetUp() override {
        // Set before the base set-up, so the modules find the answer from their start. The query
        // is global to the SDK, which is why TearDown takes it back, after everything that may ask
        // has ended.
        Quib::SetCurrentGameSessionQuery([](int32_t* id) {
            *id = 42;
            return true;
        });
        LobbyRoomServiceTest::SetUp();
    }
    void TearDown() override {
        LobbyRoomServiceTest::TearDown();
        Quib::SetCurrentGameSessionQuery(nullptr);
    }
    // The player logged in on `client` invites Alice to a game.
    void InvitesAlice(pellnet::testing::TestClient& client) {
        // The invitation is tag text nested in tag text: `inner` is completed first and then
        // becomes the TEXT field of `outer`. Both buffers start zeroed because the setters add to
        // the text already there.
        char inner[256] = {};
        TagFieldSetNumber(inner, sizeof inner, "TYPE", int32_t(Quib::kInvitationTypeGame));
        TagFieldSetString(inner, sizeof inner, "MESG", Quib::InvitationMessageText(Quib::INVITATION_MESSAGE_SEND));
        char outer[512] = {};
        TagFieldSetFlags(outer, sizeof outer, "ATTR", 0x01004020);
        TagFieldSetString(outer, sizeof outer, "PRIV", "Alice");
        TagFieldSetString(outer, sizeof outer, "TEXT", inner);
        ASSERT_EQ(Ask(client, "mesg", outer), 0);
    }
    // Alice invites the room's player `name`.
    void AliceInvites(const char* name) {
        Quib::User* user = Quib::GetUserManager()->GetUser(name);
        ASSERT_NE(user, nullptr) << name;
        char text[64] = "MAP=3";
        Quib::DictionaryConcrete parameters(text, nullptr);
        // A non-null result shows that the invitation was started, not that it arrived; the test
        // waits for the mark in the player list.
        EXPECT_NE(user->SendGameInvite(&parameters, nullptr), nullptr) << name;
    }
    // Cuts the "i:" off the recorded text, so "i:2" gives 2. A player not in the list gives -1,
    // which keeps "not here yet" apart from 0, "here without an invitation".
    int32_t ChallengeOf(const char* name) {
        RecordingObjects players;
        service.GetPlayerList(&players);
        const Record* player = Player(players, name);
        return player != nullptr ? std::stoi(player->at("challenge").substr(2)) : -1;
    }
};

TEST_F(LobbyRoomChallengeTest, PlayersWhoInviteTheUserOrWhomTheUserInvitesAreChallenges) {
    ASSERT_TRUE(server.AddAccount("carol", "carols-pw", "Carol"));
    ASSERT_TRUE(server.AddAccount("dave", "daves-pw", "Dave"));
    const int32_t room = AddRoom("NAME=PUB.Arena");
    ASSERT_GT(room, 0);
    ASSERT_TRUE(Enter(room));
    pellnet::testing::TestClient bob, carol, dave;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    ASSERT_TRUE(carol.ConnectAndLogin(server.Port(), "carol", "carols-pw"));
    ASSERT_TRUE(dave.ConnectAndLogin(server.Port(), "dave", "daves-pw"));
    for (pellnet::testing::TestClient* client : {&bob, &carol, &dave}) {
        ASSERT_EQ(Ask(*client, "move", "NAME=PUB.Arena"), 0);
    }
    service.Initialize();
    // Dave moves in last, and 0 instead of -1 means he is listed, so the invitations start with
    // the room filled.
    ASSERT_TRUE(PumpUntil([&] { return ChallengeOf("Dave") == 0; }));

    AliceInvites("Bob");
    ASSERT_TRUE(PumpUntil([&] { return ChallengeOf("Bob") == 2; })) << "invited by the user";
    InvitesAlice(bob);
    InvitesAlice(dave);
    ASSERT_TRUE(PumpUntil([&] { return ChallengeOf("Dave") == 1; })) << "inviting the user";
    // Bob's invitation was sent and answered before Dave's, so it is checked without a wait of its
    // own. His mark went from 2 to 1: inviting the user outranks being invited.
    EXPECT_EQ(ChallengeOf("Bob"), 1) << "both invited and inviting";
    EXPECT_EQ(ChallengeOf("Carol"), 0);
    EXPECT_EQ(ChallengeOf("Alice"), 0);
}

}  // namespace

}  // namespace bindtest
