// Online end to end, invitations and lobby faults: one host invites the
// other into the game it hosts through the user service's script calls,
// the other accepts and joins through the invite service, and both games
// start; a wrong password and a full game leave every process serving.
#include <memory>
#include <string>

#include "tests/e2e/online_harness.h"

namespace {

using online_e2e::Child;
using online_e2e::kHearsTheJoinersSetUpIsOpen;
using online_e2e::kHostsAGame;
using online_e2e::kLogIn;
using online_e2e::kStartsTheGame;
using online_e2e::kTellsTheHostItsSetUpIsOpen;
using online_e2e::OnlineEndToEnd;

// The developer options menu's "Use Lobby Invites" (the fifth item of
// "Online"), turned off as a developer would on the menu's overlay.
// "Online" is the fifth menu where the debug configuration adds its "Voro"
// menu in front, else the fourth.
#if defined(ZQ_DEBUG)
#define ZQ_ONLINE_MENU "/4/"
#else
#define ZQ_ONLINE_MENU "/3/"
#endif
const char kInvitationManagerOff[] =
    "call RevealAdaptor.InitializeModel\n"
    "keep menus RevealAdaptor.GetDetails \"/\" @ values.*.0\n"
    "expect RevealAdaptor.GetDetails \"/\" @ values.*.0 ~ Online\n"
    "keep item RevealAdaptor.GetDetails \"" ZQ_ONLINE_MENU "\" @ values.4.0\n"
    "expect RevealAdaptor.GetDetails \"" ZQ_ONLINE_MENU "\" @ values.4.0 = \"Use Lobby Invites\"\n"
    "expect RevealAdaptor.GetDetails \"" ZQ_ONLINE_MENU "\" @ values.4.3 = true\n"
    "call RevealAdaptor.Select \"" ZQ_ONLINE_MENU "\" 4\n"
    "expect RevealAdaptor.GetDetails \"" ZQ_ONLINE_MENU "\" @ values.4.3 = false\n";

class OnlineInvitations : public OnlineEndToEnd, public ::testing::WithParamInterface<bool> {
  protected:
    // With the parameter false, invitations go through the game managers.
    bool UsesInvitationManager() const { return GetParam(); }
    std::string Switch() const { return UsesInvitationManager() ? "" : kInvitationManagerOff; }
};

TEST_P(OnlineInvitations, AnInvitedPlayerAcceptsJoinsTheHostsGameAndBothGamesStart) {
    const bool manager = UsesInvitationManager();
    // Bob waits in the lobby; Alice signs in, hosts and invites him.
    std::unique_ptr<Child> bob = Host(
        "bob", "bob.pw",
        Switch() + kLogIn + "print ready for invitations\n" +
            "wait 6000 QUIB_UserAdaptor.IsInvitingMeToGame Alice = true\n" +
            (manager ? "event 10 QUIB_InviteAdaptor EVENT_GAME_INVITE_RECEIVED\n" : "") +
            "print invited by Alice\n"
            // Accepted, the invitation is joined as the invite service joins
            // one (its event may come in the frame of the accept's own).
            "call QUIB_UserAdaptor.AcceptGameInvite Alice\n"
            "event 1500 QUIB_InviteAdaptor EVENT_INVITE_ACCEPT\n"
            "call QUIB_InviteAdaptor.JoinGameSession\n"
            "event 1500 QUIB_InviteAdaptor EVENT_INVITE_GAME_JOIN_SUCCESS\n"
            "print joined\n"
            "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
            "expect QUIB_GameSetupAdaptor.GetNumUsers = 2\n" +
            kTellsTheHostItsSetUpIsOpen + kStartsTheGame +
            "pause 100\n"
            "quit\n");
    ASSERT_TRUE(AwaitOutput(*bob, "ready for invitations", 120)) << Steps(*bob);
    std::unique_ptr<Child> alice = Host(
        "alice", "alice.pw",
        Switch() + kLogIn + "expect QUIB_InviteAdaptor.IsUsingInvitationManager = " + (manager ? "true" : "false") +
            "\n" + kHostsAGame +
            "call QUIB_UserAdaptor.SendGameInvite Bob \"come and play\"\n"
            "event 1500 QUIB_UserAdaptor EVENT_USER_INVITE_SUCCESS\n"
            "print invited Bob\n" +
            (manager ? "event 3000 QUIB_InviteAdaptor EVENT_GAME_INVITE_ACCEPTED\nprint Bob accepted\n" : "") +
            "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n"
            "event 1500 QUIB_GameSetupAdaptor EVENT_GAME_PEERS_CONNECTED\n" +
            kHearsTheJoinersSetUpIsOpen + "expect QUIB_GameSetupAdaptor.StartGame = true\n" +
            kStartsTheGame +
            // Stays in the game a while, as a match would, so that Bob
            // starts his side with her in it.
            "pause 500\n"
            "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    EXPECT_NE(Steps(*alice).find("invited Bob"), std::string::npos) << Steps(*alice);
    EXPECT_NE(Steps(*bob).find("joined"), std::string::npos) << Steps(*bob);
    ExpectToldWhomItPlays(*alice, "Alice", "Bob", true);
    ExpectToldWhomItPlays(*bob, "Bob", "Alice", false);
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

INSTANTIATE_TEST_SUITE_P(Carriers, OnlineInvitations, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InvitationManager" : "GameManager";
                         });


// The server's alert, shown as the login screen shows it, and its button.
const char kWrongPasswordAlert[] =
    "call QUIB_LoginAdaptor.StartLogin 0\n"
    "event 3000 QUIB_LoginAdaptor EVENT_LOGIN_ALERT\n"
    "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n"
    "expect QUIB_LoginAdaptor.GetAlert @ header = QUIB_WARNING\n"
    "expect QUIB_LoginAdaptor.GetAlert @ body = QUIB_EMAIL_PSWD_MISMATCH\n"
    "expect QUIB_LoginAdaptor.GetAlert @ buttonList.*.buttonName = QUIB_OK\n"
    "call QUIB_LoginAdaptor.ProcessAlert 0\n";

// A wrong password brings the server's alert and no more: the host keeps
// running and may try again, and the account's owner signs in meanwhile.
TEST_F(OnlineEndToEnd, AWrongPasswordFailsTheLogInAndLeavesEveryProcessServing) {
    std::unique_ptr<Child> intruder = Host("alice", "wrong.pw",
                                           std::string(kWrongPasswordAlert) +
                                               "print refused once\n"
                                               "wait 6000 QUIB_LoginAdaptor.IsLoginInProgress = false\n"
                                               "pause 300\n" + kWrongPasswordAlert +
                                               "print refused twice\n"
                                               "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n"
                                               "quit\n");
    ASSERT_TRUE(AwaitOutput(*intruder, "refused once", 120)) << Steps(*intruder);
    std::unique_ptr<Child> alice = Host("alice", "alice.pw", std::string(kLogIn) + "print signed in\nquit\n");
    ExpectPassed(*alice);
    ExpectPassed(*intruder);
    EXPECT_NE(Steps(*intruder).find("refused twice"), std::string::npos) << Steps(*intruder);
    // No password is shown anywhere.
    EXPECT_EQ(intruder->Output().find("not-her-password"), std::string::npos);
    EXPECT_EQ(m_Server->Output().find("not-her-password"), std::string::npos);
    EXPECT_TRUE(m_Server->Running());
    EXPECT_NE(m_Server->Output().find("alice logged in as Alice"), std::string::npos) << m_Server->Output();
}

// Alice makes a lobby room for two; Bob enters it, and Carol, the third,
// is refused as the room is full while the two stay in it.
TEST_F(OnlineEndToEnd, AFullRoomRefusesTheExtraPlayerAndKeepsItsMembers) {
    const std::string findRoom = std::string(kLogIn) + online_e2e::kEntersTheRoomCosy;
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        std::string(kLogIn) +
                                            "call QUIB_LobbyListAdaptor.InitializeAdaptor\n"
                                            "call QUIB_LobbyListAdaptor.SetCreateRoomValue CAP 2\n"
                                            "call QUIB_LobbyListAdaptor.CreateRoom Cosy \"\" 0 0 0 \"\"\n"
                                            "event 1500 QUIB_LobbyListAdaptor EVENT_LOBBY_CREATE_ROOM_SUCCESS\n"
                                            "print room made\n"
                                            "wait 600 QUIB_LobbyListAdaptor.GetLobbyListMeta @ length = 2\n"
                                            "keep category QUIB_LobbyListAdaptor.GetLobbyListMeta @ 1.categoryId\n"
                                            "wait 3000 QUIB_LobbyListAdaptor.GetCategoryMeta $category @ 0.iPopulation = 2\n"
                                            "print room full\n"
                                            // Carol tries meanwhile; both are still in.
                                            "pause 800\n"
                                            "wait 600 QUIB_LobbyListAdaptor.GetCategoryMeta $category @ 0.iPopulation = 2\n"
                                            "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
                                            "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "room made", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      findRoom +
                                          "event 1500 QUIB_LobbyListAdaptor EVENT_LOBBY_ENTER_ROOM_SUCCESS\n"
                                          "print in the room\n"
                                          // Stays until Alice has counted the two of them again.
                                          "pause 1200\n"
                                          "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
                                          "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "room full", 120)) << Steps(*alice);
    std::unique_ptr<Child> carol = Host("carol", "carol.pw",
                                        findRoom +
                                            "event 1500 QUIB_LobbyListAdaptor EVENT_LOBBY_ENTER_ROOM_FAILURE\n"
                                            "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
                                            "quit\n");
    ExpectPassed(*carol);
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    // The refusal names the full room (the lobby's failure 5).
    EXPECT_NE(Steps(*carol).find("EVENT_LOBBY_ENTER_ROOM_FAILURE (5)"), std::string::npos) << Steps(*carol);
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

}  // namespace
