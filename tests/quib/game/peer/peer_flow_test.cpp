// Peer connections through the SDK: the local user (Alice) joins a game
// that Bob hosts straight on pellnet; the game connections come up over UDP
// on the loopback interface, the connection's game user is Bob, and Bob's
// leaving ends the connection.
#include <atomic>
#include <cstdlib>

#include "pellnet/netgamedist.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/netlib/network_library.h"
#include "quib/game/peer/peer_connection_streamed.h"
#include "quib/game/session/game_links.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_manager.h"
#include "pellnet/voip.h"
#include "tests/quib/game/peer/peer_fixture.h"

namespace QuibTest {
namespace {

TEST_F(PeerFlowTest, JoiningAGameConnectsThePeersAndTheHostsLeavingEndsTheConnection) {
    Keeper keeper;
    HostBobsGame(keeper);
    ASSERT_NE(keeper.kept, nullptr);

    RefPtr<Operation> join = keeper.kept->Join(JoinGameParams{}, &progress);
    ASSERT_TRUE(PumpUntil([&] { return progress.Saw("joined") && progress.Saw("all"); }));
    EXPECT_TRUE(progress.Saw("started"));
    EXPECT_TRUE(progress.Saw("game Bob"));
    EXPECT_TRUE(peers->IsGameConnectionActive());
    EXPECT_TRUE(peers->AreAllPeersConnected());
    ASSERT_EQ(peers->GetPeerConnections()->GetNumberOfElements(), 1u);
    EXPECT_NE(peers->GetPeerConnection("bob"), nullptr);
    EXPECT_NE(PeerConnectionManagerConcrete::GetRecentPeerValue("Bob"), nullptr);
    // The first voice connection brings the local voice user first.
    ASSERT_EQ(peers->GetVoiceUsers()->GetNumberOfElements(), 2u);
    EXPECT_STREQ(peers->GetVoiceUsers()->GetElementAt(0)->GetName(), "Alice");

    // Bob leaves: his link goes, and with the host gone Alice's game ends.
    int32_t code = -1;
    ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", OnReply, &code), 0);
    ASSERT_TRUE(PumpUntil([&] { return progress.Saw("lost Bob 0") || progress.Saw("lost Bob 1"); }));
    EXPECT_EQ(peers->GetPeerConnections()->GetNumberOfElements(), 0u);
    keeper.kept = nullptr;
}

TEST_F(PeerFlowTest, AMatchOutlivesTheSessionManagerAndItsReportCarriesTheSessionsKeys) {
    JoinBobsGame();
    ASSERT_EQ(peers->GetCurrentGameSession(), nullptr);
    // The session manager goes during the match: its game becomes the
    // persistent session, and the connection now leads to its copy of Bob.
    GameUser* before = peers->GetPeerConnection("Bob")->GetGameUser();
    facade->DestroyGameSessionManager();
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    ASSERT_NE(match, nullptr);
    EXPECT_STREQ(match->GetName(), "Final");
    ASSERT_NE(match->GetHostUser(), nullptr);
    EXPECT_STREQ(match->GetHostUser()->GetName(), "Bob");
    ASSERT_NE(match->GetLocalUser(), nullptr);
    EXPECT_STREQ(match->GetLocalUser()->GetName(), "Alice");
    GameUser* after = peers->GetPeerConnection("Bob")->GetGameUser();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, match->GetHostUser());

    DictionaryConcrete report(512, &game.defaultHeap);
    report.SetInteger("SCORE", 3);
    match->SubmitReport(&report);
    EXPECT_TRUE(match->IsEnded());
    char reporter[16] = {};
    report.GetString("REPT", "", reporter, sizeof(reporter));
    EXPECT_STREQ(reporter, "Alice");
    EXPECT_TRUE(report.KeyExists("WHEN"));
    EXPECT_TRUE(report.KeyExists("AUTH"));
    EXPECT_EQ(report.GetInteger("SCORE", 0), 3);
}

// The lobby's 'play' message of the match's game refreshes the whole
// record, once; a 'play' of another game changes nothing.
TEST_F(PeerFlowTest, ThePlayMessageOfTheMatchRefreshesItsWholeRecordOnce) {
    JoinBobsGame();
    facade->DestroyGameSessionManager();
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    ASSERT_NE(match, nullptr);
    const std::string id = std::to_string(match->GetId());
    const auto push = [&](const std::string& body) {
        char text[1024] = {};
        TagFieldSetString(text, sizeof text, "PUSH", "play");
        TagFieldSetString(text, sizeof text, "TO", "Alice");
        TagFieldSetString(text, sizeof text, "BODY", body.c_str());
        Script(text);
        PumpUntil([] { return false; }, 200);
    };
    const auto record = [&] {
        const LobbyApiPlayT& r = match->GetRecord();
        return std::string(r.strName) + " max " + std::to_string(r.iMaxsize) + " when " + std::to_string(r.uWhen) +
               " auth " + r.strAuth + " host " + r.strHost;
    };
    const std::string before = record();
    push("IDENT=" + std::to_string(match->GetId() + 1) + " NAME=Other MAXSIZE=1 WHEN=99 AUTH=other HOST=Carol");
    EXPECT_EQ(record(), before);
    push("IDENT=" + id + " NAME=Final MAXSIZE=4 WHEN=1234 AUTH=started HOST=Bob PERS_0=Bob PERS_1=Alice COUNT=2");
    EXPECT_EQ(record(), "Final max 4 when 1234 auth started host Bob");
    push("IDENT=" + id + " NAME=Final MAXSIZE=3 WHEN=5678 AUTH=again HOST=Bob");
    EXPECT_EQ(record(), "Final max 4 when 1234 auth started host Bob");
}

TEST_F(PeerFlowTest, AGameWithOnlyTheLocalUserHasNoPeersToWaitFor) {
    int32_t code = -1;
    ASSERT_GT(GameManagerHostCb(facade->GetGameManagerApi(), "NAME=Solo MINSIZE=1 MAXSIZE=2", OnReply, &code), 0);
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    ASSERT_TRUE(PumpUntil([&] { return code == 0 && sessions->GetCurrentGameSession() != nullptr; }));
    EXPECT_TRUE(peers->IsGameConnectionActive());
    EXPECT_EQ(ConnApiGetClientList(peers->GetConnApi())->iNumClients, 1);
    EXPECT_FALSE(peers->AreAllPeersConnected());
    EXPECT_TRUE(peers->IsIdle());
    EXPECT_TRUE(sessions->GetCurrentGameSessionConcrete()->IsLocalUserHost());
}

TEST_F(PeerFlowTest, ANullReportOnlyEndsTheMatch) {
    JoinBobsGame();
    facade->DestroyGameSessionManager();
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    ASSERT_NE(match, nullptr);
    match->SubmitReport(nullptr);
    EXPECT_TRUE(match->IsEnded());
    // Bob's record is unlocked: unlocking it again sends nothing.
    match->Unlock();
    EXPECT_FALSE(match->IsLocked());
}

// A host that installs its own HUD over the SDK's, as an application does
// after the SDK's modules.
class PeerFlowHudTest : public PeerFlowTest {
  protected:
    void InstallHostModules() override { SetGroupModuleFactory(GroupModuleId::Hud, GroupModuleFactory{&CreateHud}); }
};

// The overlay opens on the host's HUD, for the lobby's login slot, on the
// other player of two.
TEST_F(PeerFlowHudTest, TheOverlayOpensOnTheHudForTheOtherOfTwoPlayers) {
    JoinBobsGame();
    facade->DestroyGameSessionManager();
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    ASSERT_NE(match, nullptr);
    ASSERT_NE(gHud, nullptr);
    match->ShowOpponentOverlay("title", "list");
    ASSERT_EQ(gHud->overlaysShown.size(), 1u);
    EXPECT_NE(gHud->overlaysShown[0].first, nullptr);
    EXPECT_EQ(gHud->overlaysShown[0].first, facade->GetLobbyLoginSlot());
    EXPECT_EQ(gHud->overlaysShown[0].second, "Bob");
}

// This platform's HUD opens nothing and reports nothing.
TEST_F(PeerFlowTest, ThisPlatformsHudOpensNoOverlay) {
    JoinBobsGame();
    facade->DestroyGameSessionManager();
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    ASSERT_NE(match, nullptr);
    game.debug.Clear();
    match->ShowOpponentOverlay("title", "list");
    EXPECT_TRUE(game.debug.reports.empty());
    EXPECT_TRUE(game.debug.prints.empty());
}

// A lobby link that keeps the rematch it is handed.
struct RematchKeeper final : GameLobbyLink {
    bool AddMessageObserver(uint32_t, GameLobbyMessageObserver*) override { return true; }
    void RemoveMessageObserver(uint32_t, GameLobbyMessageObserver*) override {}
    bool HasCurrentRoom() override { return false; }
    Base* FindRoom(int32_t) override { return nullptr; }
    const char* GetRegionText() override { return ""; }
    void SetRematchParameters(const GameRematchParameters& parameters) override {
        rematch = parameters;
        text = parameters.pParameters != nullptr ? parameters.pParameters->GetData() : "";
    }
    GameRematchParameters rematch;
    std::string text;
};

TEST_F(PeerFlowTest, TheMatchOffersARematch) {
    JoinBobsGame();
    facade->DestroyGameSessionManager();
    GameSessionPersistentConcrete* match = peers->GetPersistentSession();
    ASSERT_NE(match, nullptr);

    RematchKeeper keeper;
    SetGameLobbyLink(&keeper);
    match->CreateRematchParameters(2);
    SetGameLobbyLink(nullptr);
    const std::string id = std::to_string(match->GetId());
    EXPECT_NE(keeper.text.find("GS2=" + id), std::string::npos) << keeper.text;
    EXPECT_NE(keeper.text.find("GS3=" + id), std::string::npos) << keeper.text;
    EXPECT_EQ(keeper.rematch.uMinimumUsers, 2u);
    EXPECT_EQ(keeper.rematch.uMaximumUsers, 2u);
    EXPECT_EQ(keeper.rematch.uPrivateSlots, 0u);
    EXPECT_EQ(keeper.rematch.iRankedFilter, 1);  // not a ranked game
    EXPECT_FALSE(keeper.rematch.bGameServer);

    // No buddy tickers here: the first failure is an error, later ones warnings.
    match->SetBuddyTickerScore(1, 0, 0, 0, 0, 0);
    match->SetBuddyTickerScore(2, 0, 0, 0, 0, 0);
    std::vector<int> severities;
    for (const Report& r : game.debug.reports)
        if (r.message.find("LobbyGlueSetBuddyTickerScore: Error [-1]") != std::string::npos) severities.push_back(r.severity);
    ASSERT_EQ(severities.size(), 2u);
    EXPECT_NE(severities[0], severities[1]);
}

// The names of the actions the pop-up of a user offers, each marked "-"
// when it is shown but not available.
std::vector<std::string> OfferedActions(User* user) {
    std::vector<std::string> names;
    RefPtr<List<Action>> actions = user->GetActions();
    for (uint32_t i = 0; i < actions->GetNumberOfElements(); ++i) {
        Action* action = actions->GetElementAt(i);
        names.push_back(std::string(action->IsAvailable() ? "" : "-") + action->GetName());
    }
    return names;
}

// The voice users are the ones the peer connections make: the users' voice
// status, the voice module and the user actions all read that one list.
TEST_F(PeerFlowTest, TheOtherPlayersVoiceStatusAndActionsComeFromThePeersVoiceUsers) {
    User* bobUser = GetUserManager()->GetUser("Bob");
    User* self = GetUserManager()->GetUser("Alice");
    // Before any game: no session, no voice chat.
    EXPECT_EQ(OfferedActions(bobUser), (std::vector<std::string>{"-QUIB_JOIN_SESSION", "QUIB_INVITE"}));
    EXPECT_EQ(bobUser->GetVoiceStatus(), VOICE_STATUS_NONE);

    // Bob hosts: his game is listed, and Alice may join it.
    Keeper keeper;
    HostBobsGame(keeper);
    ASSERT_NE(keeper.kept, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        static_cast<UserConcrete*>(bobUser)->Uncache();
        return bobUser->GetGame() == keeper.kept->GetId();
    }));
    EXPECT_EQ(OfferedActions(bobUser), (std::vector<std::string>{"QUIB_JOIN_SESSION", "QUIB_INVITE"}));

    RefPtr<Operation> join = keeper.kept->Join(JoinGameParams{}, &progress);
    ASSERT_TRUE(PumpUntil([&] { return progress.Saw("joined") && progress.Saw("all"); }));
    ASSERT_TRUE(PumpUntil([&] { return peers->GetVoiceUsers()->GetNumberOfElements() == 2; }));
    auto* voip = static_cast<VoipModule*>(facade->GetVoip());
    ASSERT_NE(voip, nullptr);
    EXPECT_EQ(voip->GetVoiceUsers(), peers->GetVoiceUsers());
    EXPECT_EQ(voip->GetLocalVoiceUser(), peers->GetVoiceUser("Alice"));
    auto* bobVoice = static_cast<VoiceUserConcrete*>(peers->GetVoiceUser("Bob"));
    ASSERT_NE(bobVoice, nullptr);
    // Bob's voice is up: the local user's mask is his channel.
    EXPECT_EQ(voip->GetLocalVoiceUser()->GetVoiceUserMask(), bobVoice->GetChannelBit());
    EXPECT_EQ(self->GetVoiceStatus(), VOICE_STATUS_INCHAT);
    EXPECT_EQ(bobUser->GetVoiceStatus(), VOICE_STATUS_INCHAT);

    // Bob hosts the game Alice is in: he may be muted, not kicked by her,
    // and his game is hers, so neither joined nor invited to.
    EXPECT_EQ(OfferedActions(bobUser), (std::vector<std::string>{"QUIB_MUTE", "-QUIB_AP_KICK", "-QUIB_JOIN_SESSION"}));
    bobVoice->Mute(MUTE_DEFAULT);
    EXPECT_EQ(bobUser->GetVoiceStatus(), VOICE_STATUS_INCHAT_MUTED);
    EXPECT_EQ(OfferedActions(bobUser), (std::vector<std::string>{"QUIB_UNMUTE", "-QUIB_AP_KICK", "-QUIB_JOIN_SESSION"}));
    bobVoice->Unmute(MUTE_DEFAULT);
    VoipControl(VoipGetRef(), PELL_FOURCC('f', 'r', 'o', 'm'), int32_t(bobVoice->GetChannelBit()), 0);
    EXPECT_EQ(bobUser->GetVoiceStatus(), VOICE_STATUS_INCHAT_TALKING);
    VoipControl(VoipGetRef(), PELL_FOURCC('f', 'r', 'o', 'm'), 0, 0);
    // Her own pop-up: she is in the session, and is no one to mute or kick.
    EXPECT_EQ(OfferedActions(self), (std::vector<std::string>{"-QUIB_MUTE", "-QUIB_AP_KICK", "-QUIB_JOIN_SESSION"}));

    // Bob leaves: his voice user goes with his connection, and nobody is in
    // voice chat.
    int32_t code = -1;
    ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", OnReply, &code), 0);
    ASSERT_TRUE(PumpUntil([&] { return peers->GetPeerConnections()->GetNumberOfElements() == 0; }));
    EXPECT_EQ(peers->GetVoiceUser("Bob"), nullptr);
    EXPECT_NE(bobUser->GetVoiceStatus(), VOICE_STATUS_INCHAT);
    EXPECT_NE(self->GetVoiceStatus(), VOICE_STATUS_INCHAT);
    keeper.kept = nullptr;
}

// A peer whose link goes while the game goes on leaves the voice chat with
// it: its voice user leaves the list, so neither it nor the local user is
// in chat any more, and the local voice user stays for the next peer.
TEST_F(PeerFlowTest, APeerThatSaysGoodbyeLeavesTheVoiceChat) {
    JoinBobsGame();
    ASSERT_TRUE(PumpUntil([&] { return peers->GetVoiceUsers()->GetNumberOfElements() == 2; }));
    User* bobUser = GetUserManager()->GetUser("Bob");
    User* self = GetUserManager()->GetUser("Alice");
    EXPECT_EQ(bobUser->GetVoiceStatus(), VOICE_STATUS_INCHAT);
    EXPECT_EQ(self->GetVoiceStatus(), VOICE_STATUS_INCHAT);

    ConnApiDisconnect(bobLinks);  // Bob's links say goodbye; he stays in the lobby's game
    ASSERT_TRUE(PumpUntil([&] { return progress.Saw("lost Bob 0"); }));
    EXPECT_TRUE(peers->IsGameConnectionActive());
    EXPECT_EQ(peers->GetVoiceUser("Bob"), nullptr);
    ASSERT_EQ(peers->GetVoiceUsers()->GetNumberOfElements(), 1u);
    EXPECT_STREQ(peers->GetVoiceUsers()->GetElementAt(0)->GetName(), "Alice");
    EXPECT_NE(bobUser->GetVoiceStatus(), VOICE_STATUS_INCHAT);
    EXPECT_NE(self->GetVoiceStatus(), VOICE_STATUS_INCHAT);
    EXPECT_FALSE(progress.Saw("voice lost"));  // the game's connections are still on
}

// What arrives on a streamed connection.
struct StreamLog final : PeerConnectionStreamedObserver {
    void StreamMessageReceived(PeerConnectionStreamed*, int32_t, uint32_t identifier, int32_t kind, const void* data,
                               uint32_t length) override {
        char code[5];
        FormatStreamCode(identifier, code);
        heard.push_back(std::string(code) + " " + std::to_string(kind) + " " +
                        std::string(static_cast<const char*>(data), length));
    }
    std::vector<std::string> heard;
};

TEST_F(PeerFlowTest, StreamsOfAPeerConnectionCarryMessagesUntilThePeerGoes) {
    JoinBobsGame();
    PeerConnection* toBob = peers->GetPeerConnection("Bob");
    ASSERT_NE(toBob, nullptr);
    RefPtr<PeerConnectionStreamedConcrete> streamed =
        PeerConnectionStreamedConcrete::Create(toBob, false, &game.defaultHeap);
    StreamLog log;
    streamed->AddObserver(&log);
    const uint32_t quib = PELL_FOURCC('q', 'u', 'i', 'b');
    const uint32_t voice = PELL_FOURCC('v', 'o', 'i', 'c');
    streamed->CreateStream(quib, 4096, 0);
    streamed->CreateStream(voice, 512, 0);
    streamed->CreateStream(PELL_FOURCC('x', 't', 'r', 'a'), 512, 0);  // a third does not fit
    EXPECT_EQ(game.debug.Count("You cannot insert into a list that is full."), 1);
    EXPECT_EQ(streamed->GetStreamCount(), 2u);
    EXPECT_TRUE(streamed->HasStream(quib));
    EXPECT_FALSE(streamed->HasStream(PELL_FOURCC('x', 't', 'r', 'a')));
    streamed->SendStreamMessage(PELL_FOURCC('n', 'o', 'n', 'e'), 1, "x", 1);
    EXPECT_EQ(game.debug.Count("Unable to find stream none"), 1);

    // Bob's end: a stream of the same name over his link to Alice.
    const ConnApiClientListT* list = ConnApiGetClientList(bobLinks);
    NetGameDistRefT* bobDist = nullptr;
    for (int32_t i = 0; i < list->iNumClients; ++i)
        if (list->Clients[i].pGameLinkRef) bobDist = pellnet::testing::CreateDistribution(list->Clients[i].pGameLinkRef);
    ASSERT_NE(bobDist, nullptr);
    NetGameDistStreamT* bobStream = NetGameDistCreateStream(bobDist, 0, quib, 4096, 4096, 0);
    ASSERT_GT(bobStream->Send(bobStream, 0, 3, "hi", 2), 0);
    // Only Process hands the arrived message over.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(log.heard.empty());
    ASSERT_TRUE(PumpUntil([&] {
        streamed->Process();
        return !log.heard.empty();
    }));
    EXPECT_EQ(log.heard, std::vector<std::string>{"quib 3 hi"});

    streamed->PeerDisconnected(toBob);
    EXPECT_FALSE(streamed->HasStream(quib));
    EXPECT_FALSE(streamed->HasStream(voice));
    streamed->RemoveObserver(&log);
    NetGameDistDestroy(bobDist);
}

// A message one stream took and could not read (the set-up's, which the
// match's messages reach first) waits on its peer connection for a stream
// of its name made later: that one reads it first, in the order it came,
// and once; the stream that kept it never gets it back. The newest are
// kept when they fill the store, and one larger than the store is refused.
TEST_F(PeerFlowTest, AMessageAStreamKeptIsReadOnceByAStreamOfItsNameMadeLater) {
    JoinBobsGame();
    PeerConnection* toBob = peers->GetPeerConnection("Bob");
    ASSERT_NE(toBob, nullptr);
    const uint32_t quib = PELL_FOURCC('q', 'u', 'i', 'b');
    const uint32_t voice = PELL_FOURCC('v', 'o', 'i', 'c');
    RefPtr<PeerConnectionStreamedConcrete> first = PeerConnectionStreamedConcrete::Create(toBob, false, &game.defaultHeap);
    StreamLog firstLog;
    first->AddObserver(&firstLog);
    first->CreateStream(quib, 4096, 0);
    first->KeepForALaterStream(quib, 0, 1, "one", 3);
    first->KeepForALaterStream(voice, 0, 2, "elsewhere", 9);
    first->KeepForALaterStream(quib, 0, 3, "two", 3);
    first->KeepForALaterStream(quib, 0, 4, std::string(PeerConnectionConcrete::EARLY_MESSAGE_BYTES, 'x').data(),
                               PeerConnectionConcrete::EARLY_MESSAGE_BYTES);
    first->Process();
    EXPECT_TRUE(firstLog.heard.empty());
    first->DestroyStream(quib);
    first->RemoveObserver(&firstLog);

    RefPtr<PeerConnectionStreamedConcrete> later = PeerConnectionStreamedConcrete::Create(toBob, false, &game.defaultHeap);
    StreamLog laterLog;
    later->AddObserver(&laterLog);
    later->CreateStream(quib, 4096, 0);
    later->Process();
    later->Process();
    EXPECT_EQ(laterLog.heard, (std::vector<std::string>{"quib 1 one", "quib 3 two"}));
    later->DestroyStream(quib);

    // A full store: 200 bytes each, so the last four of ten stay.
    for (int i = 0; i < 10; ++i) {
        const std::string body = std::to_string(i) + std::string(199, '.');
        later->KeepForALaterStream(quib, 0, i, body.data(), uint32_t(body.size()));
    }
    RefPtr<PeerConnectionStreamedConcrete> last = PeerConnectionStreamedConcrete::Create(toBob, false, &game.defaultHeap);
    StreamLog lastLog;
    last->AddObserver(&lastLog);
    last->CreateStream(quib, 4096, 0);
    last->Process();
    std::vector<std::string> kinds;
    for (const std::string& heard : lastLog.heard) kinds.push_back(heard.substr(0, 7));
    EXPECT_EQ(kinds, (std::vector<std::string>{"quib 6 ", "quib 7 ", "quib 8 ", "quib 9 "}));
    last->RemoveObserver(&lastLog);
    later->RemoveObserver(&laterLog);
}

// A peer that goes while no match hears it stays with the manager, once,
// for the match made next; when this side ends the game's connections
// first, it is forgotten.
TEST_F(PeerFlowTest, APeerGoneWhileNoMatchHeardItIsKeptForTheNextOneUntilTheConnectionsEnd) {
    JoinBobsGame();
    ConnApiDisconnect(bobLinks);
    ASSERT_TRUE(PumpUntil([&] { return progress.Saw("lost Bob 0"); }));
    RefPtr<PeerConnection> departed = peers->TakeDepartedConnection();
    ASSERT_NE(departed, nullptr);
    EXPECT_STREQ(departed->GetGameUser()->GetName(), "Bob");
    EXPECT_EQ(peers->TakeDepartedConnection(), nullptr);
    departed->DestroyNetGameDist();
}

TEST_F(PeerFlowTest, APeerGoneWhileNoMatchHeardItIsForgottenWhenThisSideEndsTheConnections) {
    JoinBobsGame();
    ConnApiDisconnect(bobLinks);
    ASSERT_TRUE(PumpUntil([&] { return progress.Saw("lost Bob 0"); }));
    peers->Disconnect(0);
    EXPECT_EQ(peers->TakeDepartedConnection(), nullptr);
}

// An observer of the departure that ends the game's connections itself
// leaves nothing kept for a match of a game that is over.
struct EndsTheConnectionsOnALoss final : PeerConnectSessionObserver {
    void PeerConnectGameSuccess(PeerConnection*) override {}
    void PeerConnectGameFailed() override {}
    void PeerConnectGameDisconnected(PeerConnection*, int32_t) override {
        if (PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete()) peers->Disconnect(0);
    }
    void PeerConnectVoiceSuccess() override {}
    void PeerConnectVoiceFailed() override {}
    void PeerConnectVoiceDisconnected() override {}
    void PeerConnectAllPeersConnected() override {}
    void PeerConnectConnectionStarted() override {}
    void PeerConnectGameSessionStarted() override {}
    void PeerConnectGameSessionEnded() override {}
};

TEST_F(PeerFlowTest, APeerGoneWhileNoMatchHeardItIsNotKeptWhenItsObserverEndsTheConnections) {
    JoinBobsGame();
    EndsTheConnectionsOnALoss ender;
    peers->AddObserver(&ender);
    ConnApiDisconnect(bobLinks);
    ASSERT_TRUE(PumpUntil([&] { return progress.Saw("lost Bob 0"); }));
    peers->RemoveObserver(&ender);
    EXPECT_FALSE(peers->IsGameConnectionActive());
    EXPECT_EQ(peers->TakeDepartedConnection(), nullptr);
}

// The bytes charged to 'mper' while the test binds it.
std::atomic<int64_t> gPersistentBytes{0};
void* PersistentAlloc(void*, size_t size, uint32_t) {
    gPersistentBytes += int64_t(size);
    return std::malloc(size);
}
void PersistentFree(void*, void* block, uint32_t) { std::free(block); }

// The connection's distribution handle takes the sizes of its two buffers
// from the server's core game parameters and comes from the persistent
// memory group; one that cannot be made is reported and tried again at the
// next use.
TEST_F(PeerFlowTest, TheDistributionHandleTakesItsBufferSizesFromTheServerParameters) {
    JoinBobsGame();
    PeerConnection* toBob = peers->GetPeerConnection("Bob");
    ASSERT_NE(toBob, nullptr);
    toBob->DestroyNetGameDist();
    CoreGameParametersServer& server = facade->GetCoreGameParameters()->m_Server;
    server.m_uGameParametersNetGameDistBufferSizeIn = 100;  // not one message
    EXPECT_EQ(toBob->GetNetGameDist(), nullptr);
    EXPECT_EQ(game.debug.Count("Unable to create GameDist"), 1);

    ASSERT_EQ(PellMemGroupRegister(kNetMemGroupPersistent, PersistentAlloc, PersistentFree, nullptr), 0);
    gPersistentBytes = 0;
    server.m_uGameParametersNetGameDistBufferSizeIn = 20000;
    server.m_uGameParametersNetGameDistBufferSizeOut = 9000;
    NetGameDistRefT* dist = toBob->GetNetGameDist();
    EXPECT_NE(dist, nullptr);
    EXPECT_GE(gPersistentBytes.load(), 29000);
    EXPECT_LT(gPersistentBytes.load(), 29000 + 4096);
    EXPECT_EQ(toBob->GetNetGameDist(), dist);
    toBob->DestroyNetGameDist();
    EXPECT_EQ(PellMemGroupRegister(kNetMemGroupPersistent, nullptr, nullptr, nullptr), 0);
}

// Bob's game is relayed by the server: Alice's ConnApi talks only to the
// rebroadcaster, which becomes her one peer connection whatever name is asked.
TEST_F(PeerFlowTest, ThroughTheRebroadcasterTheServerIsTheOnePeerAndCarriesTheStreams) {
    rebroadcast = true;
    JoinBobsGame();
    EXPECT_TRUE(progress.Saw("game Rebroadcaster"));
    EXPECT_TRUE(peers->AreAllPeersConnected());
    ASSERT_EQ(peers->GetPeerConnections()->GetNumberOfElements(), 1u);
    PeerConnection* relay = peers->GetPeerConnections()->GetElementAt(0);
    ASSERT_NE(relay->GetGameUser(), nullptr);
    EXPECT_STREQ(relay->GetGameUser()->GetName(), "Rebroadcaster");
    EXPECT_EQ(peers->GetPeerConnection("Bob"), relay);
    EXPECT_EQ(peers->GetPeerConnection("anyone"), relay);
    EXPECT_NE(relay->GetNetGameLink(), nullptr);

    // Alice's stream reaches Bob through the server.
    RefPtr<PeerConnectionStreamedConcrete> streamed =
        PeerConnectionStreamedConcrete::Create(relay, false, &game.defaultHeap);
    const uint32_t quib = PELL_FOURCC('q', 'u', 'i', 'b');
    streamed->CreateStream(quib, 4096, 0);
    NetGameDistRefT* bobDist = pellnet::testing::CreateDistribution(ConnApiGetClientList(bobLinks)->Clients[0].pGameLinkRef);
    ASSERT_NE(bobDist, nullptr);
    NetGameDistStreamT* bobStream = NetGameDistCreateStream(bobDist, 0, quib, 4096, 4096, 0);
    std::vector<std::string> heard;
    bobStream->pUserData = &heard;
    bobStream->Recv = [](NetGameDistStreamT* stream, int32_t, int32_t kind, const void* data, uint32_t size) {
        static_cast<std::vector<std::string>*>(stream->pUserData)
            ->push_back(std::to_string(kind) + " " + std::string(static_cast<const char*>(data), size));
    };
    streamed->SendStreamMessage(quib, 4, "pass", 4);
    ASSERT_TRUE(PumpUntil([&] {
        NetGameDistUpdate(bobDist);
        return !heard.empty();
    }));
    EXPECT_EQ(heard, std::vector<std::string>{"4 pass"});

    // The match keeps the mode: its rematch asks for the rebroadcaster again.
    facade->DestroyGameSessionManager();
    ASSERT_NE(peers->GetPersistentSession(), nullptr);
    EXPECT_TRUE(peers->GetPersistentSession()->IsRebroadcasterMode());
    streamed->PeerDisconnected(relay);
    NetGameDistDestroy(bobDist);
}

TEST(StreamCodes, PrintableBytesShowAndOthersAreQuestionMarks) {
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {{PELL_FOURCC('q', 'u', 'i', 'b'), "quib"},
                 {0x71000A62u, "q??b"},
                 {PELL_FOURCC(' ', 'z', '{', '~'), " z??"}};
    for (const auto& c : cases) {
        char text[5];
        FormatStreamCode(c.code, text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
}  // namespace QuibTest
