// Peer connections through the SDK: the local user (Alice) joins a game
// that Bob hosts straight on pellnet; the game connections come up over UDP
// on the loopback interface, the connection's game user is Bob, and Bob's
// leaving ends the connection.
#include "tests/quib/game/peer/peer_fixture.h"

namespace QuibTest {
namespace {

TEST_F(PeerFlowTest, JoiningAGameConnectsThePeersAndTheHostsLeavingEndsTheConnection) {
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    ASSERT_NE(sessions, nullptr);
    Keeper keeper;
    sessions->AddObserver(&keeper);
    int32_t code = -1;
    ASSERT_GT(GameManagerHostCb(bobGames, "NAME=Final MINSIZE=2 MAXSIZE=2", OnReply, &code), 0);
    ASSERT_TRUE(PumpUntil([&] { return keeper.kept != nullptr; }));
    sessions->RemoveObserver(&keeper);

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
    code = -1;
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

}  // namespace
}  // namespace QuibTest
