// Chat streams against the lobby server: the lobby-message stream follows
// the room's chat, the game-setup stream the chat of the current game.
#include <string>
#include <vector>

#include "pellnet/gamemanager.h"
#include "pellnet/tagfield.h"
#include "quib/game/setup/game_setup.h"
#include "quib/social/chat_stream.h"
#include "quib/social/message_chat.h"
#include "quib/social/messenger.h"
#include "tests/quib/lobby/games/games_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Both kinds of event go into one list as "name:text" or "name:cleared", so comparing the whole
// list checks the order, the stream's name and the absence of extra events in one step.
struct StreamLog final : ChatStreamObserver {
    void ChatStreamMessageReceived(const char* name, MessageChat* message) override {
        events.push_back(std::string(name) + ":" + message->GetText());
    }
    void ChatStreamCleared(const char* name) override { events.push_back(std::string(name) + ":cleared"); }
    std::vector<std::string> events;
};

// Results pile up instead of overwriting each other, so a test can tell a send answered twice from
// one answered once.
struct SendLog final : ChatStreamSendCallback {
    void ChatStreamSent() override { results.push_back("sent"); }
    void ChatStreamSendFailed(int32_t code) override { results.push_back("failed " + std::to_string(code)); }
    std::vector<std::string> results;
};

// One flag serves rooms and games, and a failure sets it as well as a success, so that a wait on
// it ends either way. A test that needs the room or the game must check for it separately.
struct Created final : LobbyCreateRoomCallback, LobbyCreateGameCallback {
    void LobbyCreateRoomSuccess(LobbyRoom*) override { done = true; }
    void LobbyCreateRoomFailure(int32_t) override { done = true; }
    void LobbyCreateGameSuccess(GameSession*) override { done = true; }
    void LobbyCreateGameFailure(int32_t) override { done = true; }
    bool done = false;
};

struct StepLog final : LobbySetupCallback {
    void LobbySetupStrategyComplete(Operation*, bool) override { done = true; }
    bool done = false;
};

class ChatStreamTest : public LobbyGamesTest {
  protected:
    // The base SetUp calls this before it starts the login, so the social and game-setup factories
    // are in place when Alice signs in.
    void InstallMoreModules() override {
        InstallSocialModules();
        InstallGameSetupModules();
    }
    // The stream manager is fetched after the base SetUp, which returns normally once Alice has
    // reached the front end.
    void SetUp() override {
        LobbyGamesTest::SetUp();
        streams = GetChatStreamManager();
        ASSERT_NE(streams, nullptr);
    }
    void TearDown() override {
        streams = nullptr;
        LobbyGamesTest::TearDown();
    }
    // Wraps a message of the given type as a PUSH/BODY record for Script, then runs 20 frames so
    // it can arrive. Tests that expect silence rely on those frames; tests that expect an event go
    // on pumping until it shows up. The whole record has to fit in 512 bytes.
    void Push(const std::string& type, const std::string& body) {
        char text[512] = {};
        TagFieldSetString(text, sizeof text, "PUSH", type.c_str());
        TagFieldSetString(text, sizeof text, "BODY", body.c_str());
        Script(text);
        for (int i = 0; i < 20; ++i) Frame();
    }
    // Takes Alice into a room of her own. The setup participant's download is finished first, then
    // the room is created. The callback objects live on this stack frame, so both steps are waited
    // for before the function returns.
    void EnterRoom() {
        StepLog step;
        RefPtr<Operation> download = GetLobby()->GetSetupParticipant()->Start(&step);
        ASSERT_TRUE(PumpUntil([&] { return step.done; }));
        Created created;
        CreateRoomParameters parameters;
        parameters.strName = "Friday";
        RefPtr<Operation> operation = GetLobby()->CreateRoom(&parameters, &created);
        // The done flag is also set by a failed creation, so the wait asks for a valid current
        // room too.
        ASSERT_TRUE(PumpUntil([&] {
            RefPtr<LobbyRoom> room = GetLobby()->GetCurrentRoom();
            return created.done && room != nullptr && room->IsValid();
        }));
    }

    ChatStreamManagerConcrete* streams = nullptr;
};

// Two streams may share a name. The lookup is case-sensitive and gives the one created first;
// destroying by name removes that one alone, after which the second is found. The type value 2 is
// refused with a report and a null stream.
TEST_F(ChatStreamTest, StreamsAreFoundAndDestroyedByTheirFirstName) {
    EXPECT_EQ(streams->CreateChatStream("ODD", 2), nullptr);
    EXPECT_EQ(game.debug.Count("Invalid ChatStreamType."), 1);
    ChatStream* first = streams->CreateChatStream("GSETUP", CHAT_STREAM_GAME_SETUP);
    ChatStream* second = streams->CreateChatStream("GSETUP", CHAT_STREAM_GAME_SETUP);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetType(), CHAT_STREAM_GAME_SETUP);
    EXPECT_EQ(streams->GetChatStream("GSETUP"), first);
    EXPECT_EQ(streams->GetChatStream("gsetup"), nullptr);
    streams->DestroyChatStream("GSETUP");
    EXPECT_EQ(streams->GetChatStream("GSETUP"), second);
}

TEST_F(ChatStreamTest, TheLobbyStreamCarriesTheRoomsChat) {
    EnterRoom();
    ChatStream* stream = streams->CreateChatStream("LOBBY", CHAT_STREAM_LOBBY_MESSAGE);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetType(), CHAT_STREAM_LOBBY_MESSAGE);
    StreamLog log;
    stream->AddObserver(&log);
    Push("chat", "N=Bob T=hello");
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"LOBBY:hello"});

    SendLog first, second;
    RefPtr<Operation> sent = stream->SendMessage("hi all", &first);
    ASSERT_NE(sent, nullptr);
    // This send starts before the first is answered. The report does not stop it from taking over
    // as the pending callback, which is why the answer lands in second and first stays empty.
    stream->SendPrivateMessage("again", &second);
    EXPECT_EQ(game.debug.Count("Trying to send while another operation is in progress?"), 1);
    // The room's answer reaches the callback that is pending by then, once.
    ASSERT_TRUE(PumpUntil([&] { return !second.results.empty(); }));
    // Extra frames give a duplicate answer the chance to appear before the count is checked.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(second.results.size(), 1u);
    EXPECT_TRUE(first.results.empty());
    // The log is a local of the test while the stream belongs to the manager, so it is taken off
    // the stream before it goes out of scope.
    stream->RemoveObserver(&log);
}

// The fixture leaves Alice in the front end and EnterRoom is not called, so a send gives a null
// operation and a report.
TEST_F(ChatStreamTest, OutsideARoomTheLobbyStreamSendsNothing) {
    ChatStream* stream = streams->CreateChatStream("LOBBY", CHAT_STREAM_LOBBY_MESSAGE);
    SendLog log;
    EXPECT_EQ(stream->SendMessage("hello?", &log), nullptr);
    EXPECT_EQ(game.debug.Count("Attempt to use this class when the local user isn't in a lobby room."), 1);
    // Idle again: the next send reports only the missing room.
    stream->SendMessage("hello?", &log);
    EXPECT_EQ(game.debug.Count("Trying to send while another operation is in progress?"), 0);
}

TEST_F(ChatStreamTest, TheGameSetupStreamHearsOnlyTheCurrentGamesChat) {
    ChatStream* stream = streams->CreateChatStream("GSETUP", CHAT_STREAM_GAME_SETUP);
    StreamLog log;
    stream->AddObserver(&log);
    // This message carries the 0x80 flag that is accepted further down, but no game is current
    // yet, so it is dropped.
    Push("chat", "N=Bob T=early F=0x80");
    EXPECT_TRUE(log.events.empty());

    // Joining a game clears the stream.
    LobbyCreateGameParams params;
    params.iGameMode = 1;
    params.strName = "Cup";
    Created created;
    RefPtr<Operation> operation = LobbyGames::CreateGame(&params, &created);
    ASSERT_TRUE(PumpUntil([&] { return created.done; }));
    // The list holds the clearing and nothing else: the early message is not delivered late once
    // the game exists.
    EXPECT_EQ(log.events, std::vector<std::string>{"GSETUP:cleared"});

    // Without this the wait below would end at once on the old "cleared" event.
    log.events.clear();
    // The plain message goes first, so if the stream took it in it would stand ahead of "flagged"
    // in the list and the comparison would fail.
    Push("priv", "N=Bob T=plain");
    Push("chat", "N=Bob T=flagged F=0x80");
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"GSETUP:flagged"});
    stream->RemoveObserver(&log);
}

// With no participant the first send returns null yet still counts as under way, so the second is
// reported as a clash. Null arguments get reports of their own even while a send is pending, and
// no callback is run for any of these calls.
TEST_F(ChatStreamTest, AGameSetupSendWithoutAParticipantStaysPending) {
    ChatStream* stream = streams->CreateChatStream("GSETUP", CHAT_STREAM_GAME_SETUP);
    SendLog first, second;
    EXPECT_EQ(stream->SendMessage("hi", &first), nullptr);
    EXPECT_EQ(stream->SendMessageUnflagged("hi", &second), nullptr);
    EXPECT_EQ(game.debug.Count("Called when we already are sending a message."), 1);
    stream->SendMessage(nullptr, &second);
    EXPECT_EQ(game.debug.Count("Message is null"), 1);
    stream->SendMessage("hi", nullptr);
    EXPECT_EQ(game.debug.Count("Callback is null"), 1);
    EXPECT_TRUE(first.results.empty());
    EXPECT_TRUE(second.results.empty());
}

// The game-setup stream sends through the game setup's local participant:
// the other player of the game hears the text from Alice, and the result
// comes back once, leaving the stream free for the next send; a setup shut
// down after the lobby took a send reports it sent.
TEST_F(ChatStreamTest, TheGameSetupStreamsChatReachesTheOtherPlayer) {
    LobbyCreateGameParams params = TwoPlayerGame("Cup");
    Created created;
    RefPtr<Operation> hosting = LobbyGames::CreateGame(&params, &created);
    // A failed creation sets the flag too, so the current session is awaited as well; its
    // identifier is needed for Bob's join.
    ASSERT_TRUE(PumpUntil([&] { return created.done && sessions->GetCurrentGameSession() != nullptr; }));
    Player bob;
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    ASSERT_TRUE(bob.client.ConnectAndLogin(server.Port(), "bob", "pw"));
    bob.games = GameManagerCreate(bob.client.Lobby());
    std::vector<std::string> heard;
    // The lambda captures nothing because the C interface takes a plain function pointer; the
    // vector travels through the context argument. Messages of other kinds are skipped, so the
    // positions in heard count chat messages alone.
    LobbyApiSetCallback(
        bob.client.Lobby(), LOBBYAPI_KIND_LOBBY,
        [](LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* c) {
            if (m->uKind == PELL_FOURCC('c', 'h', 'a', 't')) static_cast<std::vector<std::string>*>(c)->push_back(m->pData);
        },
        &heard);
    bool joined = false;
    // For a game with identifier 7 the request reads "IDENT=7".
    const std::string join = "IDENT=" + std::to_string(sessions->GetCurrentGameSession()->GetId());
    ASSERT_GT(GameManagerJoinCb(
                  bob.games, join.c_str(),
                  [](GameManagerRefT*, const LobbyMsgT* m, void* c) { *static_cast<bool*>(c) = m->iCode == 0; }, &joined),
              0);
    ASSERT_TRUE(PumpUntil([&] { return joined; }));
    GameSetupConcrete* setup = GetGameSetupConcrete();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->Startup());

    ChatStream* stream = streams->CreateChatStream("GSETUP", CHAT_STREAM_GAME_SETUP);
    SendLog log;
    RefPtr<Operation> sent = stream->SendMessage("good luck", &log);
    EXPECT_NE(sent, nullptr);
    // Alice's result and Bob's copy travel separately and may come in either order, so both are
    // awaited.
    ASSERT_TRUE(PumpUntil([&] { return !log.results.empty() && !heard.empty(); }));
    EXPECT_EQ(log.results, std::vector<std::string>{"sent"});
    char text[64] = {}, sender[16] = {};
    TagFieldGetString(TagFieldFind(heard[0].c_str(), "T"), text, sizeof text, "");
    TagFieldGetString(TagFieldFind(heard[0].c_str(), "N"), sender, sizeof sender, "");
    EXPECT_STREQ(text, "good luck");
    EXPECT_STREQ(sender, "Alice");
    EXPECT_EQ(TagFieldGetFlags(TagFieldFind(heard[0].c_str(), "F"), 0), 0x88u);

    // The private kind goes out unflagged; then a setup that shuts down
    // under a send the lobby already took reports it sent (the players hear
    // it), and the stream sends again.
    EXPECT_EQ(stream->SendPrivateMessage("psst", &log), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.results.size() == 2 && heard.size() == 2; }));
    EXPECT_EQ(log.results[1], "sent");
    // Against the first message's 0x88, the 0x08 bit is gone, 0x80 stays, and 0x4000 and 0x10000
    // are added: 0x10000 + 0x4000 + 0x80 = 0x14080.
    EXPECT_EQ(TagFieldGetFlags(TagFieldFind(heard[1].c_str(), "F"), 0), 0x14080u);
    sent = stream->SendMessageUnflagged("bye", &log);
    // No frame runs between the send and the checks below, so the third result has to be delivered
    // before Shutdown returns, without waiting for the server.
    setup->Shutdown();
    EXPECT_EQ(log.results.size(), 3u);
    EXPECT_EQ(log.results.back(), "sent");
    ASSERT_TRUE(PumpUntil([&] {
        TagFieldGetString(TagFieldFind(heard.back().c_str(), "T"), text, sizeof text, "");
        return std::string(text) == "bye";
    }));
    ASSERT_TRUE(setup->Startup());
    sent = stream->SendMessage("back", &log);
    ASSERT_TRUE(PumpUntil([&] { return log.results.size() == 4; }));
    // A late answer to "bye", already reported at the shutdown, would show up here as a fifth
    // result.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(log.results.size(), 4u);
    EXPECT_EQ(log.results.back(), "sent");
    // Zero reports over all the sends so far shows that each one, including the one ended by the
    // shutdown, left the stream idle for the next.
    EXPECT_EQ(game.debug.Count("Called when we already are sending a message."), 0);

    // A result's callback may send again at once, and a stream destroyed
    // while its send is under way hears nothing of it.
    struct Again final : ChatStreamSendCallback {
        void ChatStreamSent() override {
            if (++sent == 1) stream->SendMessage("once more", this);
        }
        void ChatStreamSendFailed(int32_t) override { ++failed; }
        ChatStream* stream = nullptr;
        int sent = 0, failed = 0;
    } again;
    again.stream = stream;
    sent = stream->SendMessage("again", &again);
    ASSERT_TRUE(PumpUntil([&] { return again.sent == 2; }));
    EXPECT_EQ(again.failed, 0);
    // Bob's copy is awaited separately, because the second result on Alice's side does not prove
    // that he has heard it.
    ASSERT_TRUE(PumpUntil([&] {
        TagFieldGetString(TagFieldFind(heard.back().c_str(), "T"), text, sizeof text, "");
        return std::string(text) == "once more";
    }));
    SendLog gone;
    sent = stream->SendMessage("into the void", &gone);
    // The test lets go of its operation before the stream is destroyed, so it holds nothing of the
    // send while the frames below give an answer time to arrive.
    sent = nullptr;
    streams->DestroyChatStream("GSETUP");
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(gone.results.empty());
    setup->Shutdown();
}

}  // namespace
}  // namespace QuibTest
