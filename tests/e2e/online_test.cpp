// Online end to end: two sample hosts and pelld on loopback sign in, meet in
// the lobby, start a game, and survive a wrong password and a lost server.
#include <string>

#include "online_harness.h"

namespace {

using e2e::Child;
using e2e::kLogIn;
using e2e::OnlineEndToEnd;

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
    // What a game's movie does once its match screen is up after the start.
    const std::string startsTheGame =
        "event 1500 QUIB_GameSetupAdaptor EVENT_START_GAME\n"
        "pause 10\n"
        "call GameAdaptor.StartNetworkGame\n";
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        e2e::HostsAGame() + startsTheGame +
                                            // Stays in the game a while, as a match would,
                                            // so that Bob starts his side with her in it.
                                            "pause 500\n"
                                            "quit\n");
    // Bob arrives once the game is there, and joins when his lobby knows Alice.
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      e2e::JoinsAlicesGame() + startsTheGame +
                                          "pause 100\n"
                                          "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    // Each game hears whom it plays: its own user, the opponent's name,
    // statistics and address, and which of the two hosts.
    const auto expectTold = [](const Child& host, const std::string& self, const std::string& opponent,
                               const char* role, const char* otherRole) {
        const std::string steps = Steps(host);
        for (const std::string& line :
             {std::string(role), "host: local user " + self, std::string("host: local record "),
              "host: opponent user " + opponent, std::string("host: opponent statistic "),
              std::string("host: opponent rating "), std::string("host: opponent address 127.0.0.1 internal 127.0.0.1")})
            EXPECT_NE(steps.find(line), std::string::npos) << line << "\n" << steps;
        EXPECT_EQ(steps.find(otherRole), std::string::npos) << steps;
        EXPECT_EQ(host.Output().find("GameUser List is not equal to 2"), std::string::npos) << steps;
    };
    const char* const hosts = "host: the local user hosts the game";
    const char* const joins = "host: the local user joins the game";
    expectTold(*alice, "Alice", "Bob", hosts, joins);
    expectTold(*bob, "Bob", "Alice", joins, hosts);
    EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
}

TEST_F(OnlineEndToEnd, AWrongPasswordFailsTheLogInAndLeavesBothSidesServing) {
    std::unique_ptr<Child> intruder = Host("alice", "wrong.pw",
                                           "call QUIB_LoginAdaptor.StartLogin 0\n"
                                           "event 3000 QUIB_LoginAdaptor EVENT_LOGIN_ALERT\n"
                                           "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n"
                                           "expect QUIB_LoginAdaptor.GetAlert @ header = QUIB_WARNING\n"
                                           "expect QUIB_LoginAdaptor.GetAlert @ body = QUIB_EMAIL_PSWD_MISMATCH\n"
                                           "expect QUIB_LoginAdaptor.GetAlert @ buttonList.*.buttonName = QUIB_OK\n"
                                           "call QUIB_LoginAdaptor.ProcessAlert 0\n"
                                           "at 100\n"
                                           "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n"
                                           "quit\n");
    ExpectPassed(*intruder);
    // The person sees the server's alert with its buttons; no password is shown anywhere.
    EXPECT_EQ(intruder->Output().find("not-her-password"), std::string::npos);
    EXPECT_EQ(m_Server->Output().find("not-her-password"), std::string::npos);
    // The server goes on: the right password logs in afterwards.
    ASSERT_TRUE(m_Server->Running());
    std::unique_ptr<Child> alice = Host("alice", "alice.pw", std::string(kLogIn) + "quit\n");
    ExpectPassed(*alice);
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
    // (and the host still shuts down in order).
    std::unique_ptr<Child> alice =
        Host("alice", "alice.pw", std::string(kLogIn) + "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\nquit\n");
    EXPECT_EQ(alice->Wait(240), 0);
    const std::string steps = Steps(*alice);
    EXPECT_NE(steps.find("automation: FAILED at line 5: QUIB_LoginAdaptor.IsLoggedIntoVy reads \"true\""),
              std::string::npos)
        << steps;
    EXPECT_NE(steps.find("host: Deinitialize returned 1"), std::string::npos) << steps;
}

}  // namespace
