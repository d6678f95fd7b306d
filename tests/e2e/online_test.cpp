// Online end to end: the lobby server pelld and sample hosts as separate
// processes on loopback, each host running the real library with an
// automation script (--script) whose calls go through the main movie's
// runtime into the binding layer, as a movie's scripts would. Nothing
// between the binding layer and pelld is a test double.
#include <memory>
#include <string>
#include <vector>

#include "pellnet/testing/http_fixture.h"
#include "tests/e2e/online_harness.h"
#include "tests/e2e/picture_checks.h"

namespace {

using online_e2e::Child;
using online_e2e::kLogIn;
using online_e2e::kStartsTheGame;
using online_e2e::OnlineEndToEnd;

TEST_F(OnlineEndToEnd, TwoHostsLogInTogetherEachAsItsOwnUser) {
    // Each stays signed in a while, so that the server holds both at once.
    const std::string stay = std::string(kLogIn) +
                             "keep me QUIB_LoginAdaptor.GetLoginUserName 0\n"
                             "print signed in as $me\n"
                             "expect QUIB_LoginAdaptor.IsAnyLoggedIntoVy = true\n"
                             "at 600\n"
                             "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
                             "quit\n";
    std::unique_ptr<Child> alice = Host("alice", "alice.pw", stay);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw", stay);
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    EXPECT_NE(Steps(*alice).find("signed in as Alice"), std::string::npos) << Steps(*alice);
    EXPECT_NE(Steps(*bob).find("signed in as Bob"), std::string::npos) << Steps(*bob);
    const std::string server = m_Server->Output();
    const size_t aliceIn = server.find("alice logged in as Alice");
    const size_t bobIn = server.find("bob logged in as Bob");
    ASSERT_NE(aliceIn, std::string::npos) << server;
    ASSERT_NE(bobIn, std::string::npos) << server;
    // Both were in before either left for good.
    const size_t firstLeft = std::min(server.rfind("Alice left"), server.rfind("Bob left"));
    EXPECT_LT(std::max(aliceIn, bobIn), firstLeft) << server;
    EXPECT_EQ(server.find("unknown command"), std::string::npos) << server;
}

TEST_F(OnlineEndToEnd, TwoHostsInTheLobbySeeEachOther) {
    // The lobby list screen: the other user as the lobby announced it, and
    // the server population. Bob, signing in second, learns the population
    // with his log-in; Alice only from a keep-alive's answer (on its
    // interval, about 20 s), so Bob stays until she has seen it and left.
    const std::string watch = std::string(kLogIn) +
                              "call QUIB_LobbyListAdaptor.InitializeAdaptor\n"
                              "wait 1500 QUIB_LobbyListAdaptor.GetPopulations @ 0 = 1\n"
                              "print sees the other user\n";
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        watch +
                                            "wait 6000 QUIB_LobbyListAdaptor.GetPopulations @ 1 = 2\n"
                                            "print server population 2\n"
                                            "call QUIB_LobbyListAdaptor.TerminateAdaptor\n"
                                            "quit\n");
    ASSERT_TRUE(AwaitOutput(*m_Server, "alice logged in as Alice", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      watch +
                                          "expect QUIB_LobbyListAdaptor.GetPopulations @ 1 = 2\n"
                                          "print server population 2\n"
                                          "wait 6000 QUIB_LobbyListAdaptor.GetPopulations @ 0 = 0\n"
                                          "print the other user left\n"
                                          "call QUIB_LobbyListAdaptor.TerminateAdaptor\n"
                                          "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    for (Child* host : {alice.get(), bob.get()}) {
        EXPECT_NE(Steps(*host).find("sees the other user"), std::string::npos) << Steps(*host);
        EXPECT_NE(Steps(*host).find("server population 2"), std::string::npos) << Steps(*host);
    }
    EXPECT_NE(Steps(*bob).find("the other user left"), std::string::npos) << Steps(*bob);
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

// The match-up screen creates a game; the other host joins the game its
// user is in; once the peers are connected the host starts it, and on the
// start each game, as a movie would, asks the library to start the network
// game: the game's callback object hears whom it plays.
TEST_F(OnlineEndToEnd, AHostedGameIsJoinedAndItsStartTellsEachGameWhomItPlays) {
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        e2e::HostsAGame() + kStartsTheGame +
                                            // Stays in the game a while, as a match would,
                                            // so that Bob starts his side with her in it.
                                            "pause 500\n"
                                            "quit\n");
    // Bob arrives once the game is there, and joins when his lobby knows Alice.
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      e2e::JoinsAlicesGame() + kStartsTheGame +
                                          "pause 100\n"
                                          "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    ExpectToldWhomItPlays(*alice, "Alice", "Bob", true);
    ExpectToldWhomItPlays(*bob, "Bob", "Alice", false);
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

// The host starts the game, and once both set-up screens are open again it
// starts it a second time: each start reaches both games as a start (the
// screen closes on a start, so both open it again in between). Whichever
// side opens first, a word of the other reaches it: Bob tells Alice when he
// is back and answers her word.
TEST_F(OnlineEndToEnd, AGameStartedTwiceIsAnnouncedTwiceOnBothSides) {
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        e2e::HostsAGame() +
                                            "event 1500 QUIB_GameSetupAdaptor EVENT_START_GAME\n"
                                            "print started once\n"
                                            "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                            "call QUIB_GameSetupAdaptor.SendToPeers \"open again\"\n" +
                                            e2e::kHearsTheJoinersSetUpIsOpen +
                                            "expect QUIB_GameSetupAdaptor.StartGame = true\n" + kStartsTheGame +
                                            "print started twice\n"
                                            "pause 500\n"
                                            "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      e2e::JoinsAlicesGame() +
                                          "event 1500 QUIB_GameSetupAdaptor EVENT_START_GAME\n"
                                          "print started once\n"
                                          "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                          "on QUIB_GameSetupAdaptor EVENT_NEW_CONTROL_MESSAGE "
                                          "QUIB_GameSetupAdaptor.SendToPeers \"set-up open\"\n"
                                          "call QUIB_GameSetupAdaptor.SendToPeers \"set-up open\"\n" +
                                          kStartsTheGame +
                                          "print started twice\n"
                                          "pause 100\n"
                                          "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    for (Child* host : {alice.get(), bob.get()}) {
        const std::string steps = Steps(*host);
        const size_t once = steps.find(": started once\n");
        ASSERT_NE(once, std::string::npos) << steps;
        EXPECT_NE(steps.find("event QUIB_GameSetupAdaptor EVENT_START_GAME", once), std::string::npos) << steps;
        EXPECT_NE(steps.find(": started twice\n", once), std::string::npos) << steps;
    }
    ExpectToldWhomItPlays(*alice, "Alice", "Bob", true);
    ExpectToldWhomItPlays(*bob, "Bob", "Alice", false);
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

// The two players of a game chat on their set-up screens through pelld:
// each text reaches the other as a chat message from its sender, and each
// sender hears that its text went out.
TEST_F(OnlineEndToEnd, TwoPlayersChatOnTheirSetUpScreens) {
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        std::string(kLogIn) + e2e::kHostsAGame +
                                            "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n" +
                                            e2e::kHearsTheJoinersSetUpIsOpen +
                                            "call QUIB_GameSetupAdaptor.SendChatToPeers \"good luck, Bob\"\n"
                                            // Her own text comes back before the answer to
                                            // her send; Bob's answer comes after it.
                                            "event 1500 QUIB_GameSetupAdaptor EVENT_BROADCAST_SUCCESS\n"
                                            "event 3000 QUIB_GameSetupAdaptor EVENT_NEW_CHAT_MESSAGE\n"
                                            "print chatted\n"
                                            "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      e2e::JoinsAlicesGame() +
                                          "event 3000 QUIB_GameSetupAdaptor EVENT_NEW_CHAT_MESSAGE\n"
                                          "call QUIB_GameSetupAdaptor.SendPrivateMessageToPeers \"thanks\"\n"
                                          "event 1500 QUIB_GameSetupAdaptor EVENT_BROADCAST_SUCCESS\n"
                                          "print chatted\n"
                                          "pause 100\n"
                                          "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    const std::string aliceSteps = Steps(*alice), bobSteps = Steps(*bob);
    // The chat event's parameter: sender|own|index|text.
    EXPECT_NE(bobSteps.find("EVENT_NEW_CHAT_MESSAGE (Alice|0|"), std::string::npos) << bobSteps;
    EXPECT_NE(bobSteps.find("|good luck, Bob)"), std::string::npos) << bobSteps;
    EXPECT_NE(aliceSteps.find("EVENT_NEW_CHAT_MESSAGE (Bob|0|"), std::string::npos) << aliceSteps;
    EXPECT_NE(aliceSteps.find("|thanks)"), std::string::npos) << aliceSteps;
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

// Two hosts in one lobby room chat on the room's screen: each hears the
// other's words under the other's name (and its own under its own); Carol,
// signed in but in no room, hears nothing of it.
TEST_F(OnlineEndToEnd, TwoPlayersInARoomChatOnTheRoomsScreen) {
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        std::string(kLogIn) +
                                            "call QUIB_LobbyListAdaptor.InitializeAdaptor\n"
                                            "call QUIB_LobbyListAdaptor.CreateRoom Cosy \"\" 0 0 0 \"\"\n"
                                            "event 1500 QUIB_LobbyListAdaptor EVENT_LOBBY_CREATE_ROOM_SUCCESS\n"
                                            "call QUIB_LobbyRoomAdaptor.InitializeAdaptor\n"
                                            "print room made\n"
                                            "event 3000 QUIB_LobbyRoomAdaptor EVENT_LOBBY_ROOM_CHATMESSAGE\n"
                                            "call QUIB_LobbyRoomAdaptor.SendChatMessage \"hello Bob\"\n"
                                            "event 1500 QUIB_LobbyRoomAdaptor EVENT_LOBBY_ROOM_CHATMESSAGE\n"
                                            "event 1500 QUIB_LobbyRoomAdaptor EVENT_LOBBY_ROOM_CHATMESSAGE_SEND_SUCCESS\n"
                                            "print chatted\n"
                                            "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "room made", 120)) << Steps(*alice);
    std::unique_ptr<Child> carol = Host("carol", "carol.pw",
                                        std::string(kLogIn) +
                                            "call QUIB_LobbyRoomAdaptor.InitializeAdaptor\n"
                                            "print listening\n"
                                            "wait 6000 QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n");
    ASSERT_TRUE(AwaitOutput(*carol, "listening", 120)) << Steps(*carol);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      std::string(kLogIn) + online_e2e::kEntersTheRoomCosy +
                                          "event 1500 QUIB_LobbyListAdaptor EVENT_LOBBY_ENTER_ROOM_SUCCESS\n"
                                          "call QUIB_LobbyRoomAdaptor.InitializeAdaptor\n"
                                          "call QUIB_LobbyRoomAdaptor.SendChatMessage \"hi Alice\"\n"
                                          "event 1500 QUIB_LobbyRoomAdaptor EVENT_LOBBY_ROOM_CHATMESSAGE\n"
                                          "event 1500 QUIB_LobbyRoomAdaptor EVENT_LOBBY_ROOM_CHATMESSAGE_SEND_SUCCESS\n"
                                          "event 3000 QUIB_LobbyRoomAdaptor EVENT_LOBBY_ROOM_CHATMESSAGE\n"
                                          "print chatted\n"
                                          "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    // The chat event's parameter: sender|text.
    const std::string aliceSteps = Steps(*alice), bobSteps = Steps(*bob);
    EXPECT_NE(aliceSteps.find("EVENT_LOBBY_ROOM_CHATMESSAGE (Bob|hi Alice)"), std::string::npos) << aliceSteps;
    EXPECT_NE(aliceSteps.find("EVENT_LOBBY_ROOM_CHATMESSAGE (Alice|hello Bob)"), std::string::npos) << aliceSteps;
    EXPECT_NE(bobSteps.find("EVENT_LOBBY_ROOM_CHATMESSAGE (Bob|hi Alice)"), std::string::npos) << bobSteps;
    EXPECT_NE(bobSteps.find("EVENT_LOBBY_ROOM_CHATMESSAGE (Alice|hello Bob)"), std::string::npos) << bobSteps;
    EXPECT_TRUE(carol->Running()) << "she listened all along";
    carol->Signal(SIGKILL);
    carol->Wait(20);
    EXPECT_EQ(Steps(*carol).find("EVENT_LOBBY_ROOM_CHATMESSAGE"), std::string::npos) << Steps(*carol);
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

TEST_F(OnlineEndToEnd, TheServerStoppingIsReportedAndTheHostSignsInAgainWhenItIsBack) {
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        std::string(kLogIn) +
                                            "print signed in\n"
                                            "event 3000 QUIB_GeneralAdaptor EVENT_DISCONNECTED_LOBBY\n"
                                            "wait 600 QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n"
                                            "print server gone\n"
                                            "pause 200\n"
                                            "call QUIB_LoginAdaptor.StartLogin 0\n"
                                            "event 3000 QUIB_LoginAdaptor EVENT_LOGIN_SUCCESS\n"
                                            "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
                                            "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "automation: line 5: signed in", 120)) << Steps(*alice);
    const unsigned port = m_Port;
    StopServer();
    // The host notices, keeps running, and signs in again on the server's return.
    ASSERT_TRUE(AwaitOutput(*alice, "server gone", 120)) << Steps(*alice);
    EXPECT_TRUE(alice->Running());
    StartServer(port);
    ExpectPassed(*alice);
    EXPECT_NE(m_Server->Output().find("alice logged in as Alice"), std::string::npos) << m_Server->Output();
}

TEST_F(OnlineEndToEnd, AFailingStepIsReportedAndEndsTheRun) {
    // The harness itself: a step that cannot hold fails the run by name
    // (and the host still shuts down in order, then exits with 1).
    std::unique_ptr<Child> alice =
        Host("alice", "alice.pw", std::string(kLogIn) + "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\nquit\n");
    EXPECT_EQ(alice->Wait(240), 1);
    const std::string steps = Steps(*alice);
    EXPECT_NE(steps.find("automation: FAILED at line 5: QUIB_LoginAdaptor.IsLoggedIntoVy reads \"true\""),
              std::string::npos)
        << steps;
    EXPECT_NE(steps.find("host: Deinitialize returned 1"), std::string::npos) << steps;
}

// The load screen with the editorial server's texts: signed in to the
// lobby, the host takes its main menu's "play" option (as the movie's key
// does), its load state asks the editorial server (the options file's
// "EditorialServer", here a small HTTP server of the test) for the feed, and
// the movie shows the feed's headline, synopsis and body, the body wrapped in
// its field.
TEST_F(OnlineEndToEnd, TheLoadScreenShowsTheEditorialFeedsTexts) {
    const std::string feedPath = "/kelo/editorial/Qalmex/2007/xml/voro_loadscreen.jsp?game=voro&param1=loadtext";
    pellnet::testing::HttpTestServer editorial;
    ASSERT_TRUE(editorial.Started());
    editorial.Serve(feedPath,
                    "<?xml version=\"1.0\"?>\n<loadscreen>"
                    "<headline>Derby day at the Old Quarry</headline>"
                    "<synopsis>City meet United in the league's oldest fixture</synopsis>"
                    "<body>Kick-off is at three. Both sides come into the game unbeaten in five matches, and the "
                    "winner goes top of the table for the first time this season. The ground is sold out, and "
                    "the match is shown live.</body>"
                    "<image>http://127.0.0.1/derby.png</image></loadscreen>\n");
    std::ofstream(OptionsFile()) << "ServerAddress=127.0.0.1 ServerPort=" << m_Port
                                 << " EditorialServer=" << editorial.Url("") << "\n";
    std::ofstream("load_screen.events") << "1 click " << int((kSampleStartButton.x0 + kSampleStartButton.x1) / 2)
                                        << " " << int((kSampleStartButton.y0 + kSampleStartButton.y1) / 2) << "\n";
    const std::string shot = "load_screen.png";
    std::remove(shot.c_str());
    std::unique_ptr<Child> alice =
        Host("alice", "alice.pw",
             std::string(kLogIn) +
                 // The splash is passed and the main menu is up.
                 "wait 600 StateMachineAdaptor.GetState = external/trell_sports07/screens/misc/empty\n"
                 "call MainMenuAdaptor.SelectOption " + std::to_string(kSamplePlayOption) + " 0\n"
                 "wait 600 LoadGameAdaptor.IsDataReady = true\n"
                 "expect LoadGameAdaptor.GetHeadline = \"Derby day at the Old Quarry\"\n"
                 "expect LoadGameAdaptor.GetSynopsis = \"City meet United in the league's oldest fixture\"\n"
                 "expect StateMachineAdaptor.GetState = " + kSampleLoadState + "\n"
                 // The movie's own poll takes the texts on its next frames.
                 "pause 10\n"
                 "quit\n",
             {"--opengl", "--size", std::to_string(kSampleStageWidth) + "x" + std::to_string(kSampleStageHeight),
              "--events", "load_screen.events", "--screenshot", shot});
    ExpectPassed(*alice);
    EXPECT_EQ(editorial.Requests(), 1) << "one request for the feed";
    const std::string log = alice->Output();
    EXPECT_NE(log.find("LoadGameState: requesting the load screen feed from " + editorial.Url(feedPath)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("LoadGameState: the load screen feed answered"), std::string::npos) << log;
    RgbImage load;
    std::string error;
    ASSERT_TRUE(ReadPng(shot, &load, &error)) << error;
    ASSERT_EQ(load.width, uint32_t(kSampleStageWidth));
    // The offline body is one line; the feed's wraps onto three.
    ExpectLoadScreen(load, 3);
    CompareWithReference("load_screen", load);
}

// In a game, the action pop-up of the other player offers what it offers a
// player of the current session: Mute (the peers' voice is up), Kick, which
// only the host may use, and Join, not for the game both are in; no
// invitation into it. Each side asks while the other is still in the game,
// and each knows its own user by the persona it signed in with.
TEST_F(OnlineEndToEnd, TheActionPopUpOfTheOtherPlayerInTheGameOffersMuteKickAndJoin) {
    // The SDK's own actions first (by priority), then those the extensions
    // and the binding layer add.
    static const char kSessionMemberActions[] =
        "QUIB_MUTE,QUIB_AP_KICK,QUIB_JOIN_SESSION,QUIB_OL_INVITEGAME,QUIB_OL_VIEWSTATS,QUIB_VIEW_CAREER,"
        "QUIB_COMPARE_STATS,QUIB_ADD_FRIEND,QUIB_ADD_BLOCK,QUIB_REMOVE_FRIEND,QUIB_REMOVE_BLOCK,QUIB_CANCEL";
    const auto popup = [](const char* other, std::vector<const char*> enabled) {
        return std::string("expect QUIB_GeneralAdaptor.GetLocalUserName = ") + (other[0] == 'B' ? "Alice" : "Bob") +
               "\n" + "call QUIB_ActionPopupAdaptor.InitializeAdaptor " + other + "\n" +
               "wait 600 QUIB_ActionPopupAdaptor.GetActions @ *.ID = " + kSessionMemberActions + "\n" +
               "expect QUIB_ActionPopupAdaptor.GetActions @ 0.enabled = " + enabled[0] + "\n" +
               "expect QUIB_ActionPopupAdaptor.GetActions @ 1.enabled = " + enabled[1] + "\n" +
               "expect QUIB_ActionPopupAdaptor.GetActions @ 2.enabled = " + enabled[2] + "\n" +
               "call QUIB_ActionPopupAdaptor.TerminateAdaptor\n" + "print pop-up of " + other + " checked\n";
    };
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        std::string(kLogIn) + e2e::kHostsAGame +
                                            "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n"
                                            "event 1500 QUIB_GameSetupAdaptor EVENT_GAME_PEERS_CONNECTED\n" +
                                            popup("Bob", {"true", "true", "false"}) +
                                            // Bob says when his set-up is open, then checks his
                                            // pop-up; she stays in the game for it.
                                            e2e::kHearsTheJoinersSetUpIsOpen + "pause 300\n" + "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob =
        Host("bob", "bob.pw", e2e::JoinsAlicesGame() + popup("Alice", {"true", "false", "false"}) + "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    EXPECT_NE(Steps(*alice).find("pop-up of Bob checked"), std::string::npos) << Steps(*alice);
    EXPECT_NE(Steps(*bob).find("pop-up of Alice checked"), std::string::npos) << Steps(*bob);
}

}  // namespace
