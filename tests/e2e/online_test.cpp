// Online end to end: the lobby server pelld and sample hosts as separate
// processes on loopback, each host running the real library with an
// automation script (--script) whose calls go through the main movie's
// runtime into the binding layer, as a movie's scripts would. Nothing
// between the binding layer and pelld is a test double.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/testing/http_fixture.h"
#include "tests/e2e/picture_checks.h"

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process with its output in a file.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::string& output) : m_Output(output) {
        // Emptied before the child starts: a file left by an earlier run
        // must never be read as this child's output (a stale "signed in" or
        // an old port would be believed).
        std::ofstream(output, std::ios::trunc).flush();
        m_Pid = fork();
        if (m_Pid != 0) return;
        FILE* out = std::freopen(output.c_str(), "w", stdout);
        if (out == nullptr || dup2(fileno(stdout), 2) < 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ~Child() {
        if (m_Pid > 0 && !m_Exited) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    bool Running() const { return m_Pid > 0 && !m_Exited && kill(m_Pid, 0) == 0; }
    void Signal(int signal) {
        if (m_Pid > 0 && !m_Exited) kill(m_Pid, signal);
    }
    // The exit code, or -1 when it did not end by itself within the time.
    int Wait(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!m_Exited) {
            int status = 0;
            const pid_t done = waitpid(m_Pid, &status, WNOHANG);
            if (done == m_Pid) {
                m_Exited = true;
                m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return m_Status;
    }
    std::string Output() const { return ReadWholeFile(m_Output); }

  private:
    pid_t m_Pid = -1;
    bool m_Exited = false;
    int m_Status = -1;
    std::string m_Output;
};

class OnlineEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream("online.accounts") << "alice alices-pw Alice\nbob bobs-pw Bob\n";
        std::ofstream("alice.pw") << "alices-pw\n";
        std::ofstream("bob.pw") << "bobs-pw\n";
        std::ofstream("wrong.pw") << "not-her-password\n";
        StartServer();
    }
    void TearDown() override {
        if (m_Server != nullptr) {
            m_Server->Signal(SIGTERM);
            EXPECT_EQ(m_Server->Wait(20), 0) << m_Server->Output();
        }
        std::remove(OptionsFile().c_str());
    }
    static std::string OptionsFile() { return std::string(ZQ_HOST_DIR) + "/voro.ini"; }

    // pelld on `port` (0: any free one, written into the options file).
    void StartServer(unsigned fixedPort = 0) {
        m_Server = std::make_unique<Child>(
            std::vector<std::string>{ZQ_PELLD, "--port", std::to_string(fixedPort), "--iterations", "10", "--accounts",
                                     "online.accounts"},
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pelld" +
                std::to_string(m_Servers++) + ".log");
        unsigned port = 0;
        for (int i = 0; i < 200 && port == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string log = m_Server->Output();
            const size_t at = log.find("pelld listening on 127.0.0.1:");
            if (at != std::string::npos) std::sscanf(log.c_str() + at, "pelld listening on 127.0.0.1:%u", &port);
        }
        ASSERT_NE(port, 0u) << m_Server->Output();
        m_Port = port;
        // The library reads its server from the options file beside the game.
        std::ofstream(OptionsFile()) << "ServerAddress=127.0.0.1 ServerPort=" << port << "\n";
    }
    void StopServer() {
        m_Server->Signal(SIGTERM);
        EXPECT_EQ(m_Server->Wait(20), 0) << m_Server->Output();
        m_ServerLogs += m_Server->Output();
        m_Server.reset();
    }
    // Until the host's output holds `text` (false after `seconds`).
    static bool AwaitOutput(const Child& host, const std::string& text, int seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (host.Output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // A sample host signing in as `user` (password file `passwordFile`) and
    // running `script`, with more host options in `extra`.
    std::unique_ptr<Child> Host(const std::string& user, const std::string& passwordFile, const std::string& script,
                                const std::vector<std::string>& extra = {}) {
        const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
                                 user + "." + std::to_string(m_Hosts++);
        const std::string scriptFile = name + ".zqs";
        std::ofstream(scriptFile) << script;
        const std::string log = name + ".log";
        std::vector<std::string> argv{std::string(ZQ_HOST_DIR) + "/host_sample", "--frames", "6000", "--user", user,
                                      "--password-file", passwordFile, "--script", scriptFile};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<Child>(argv, log);
    }
    // The automation's lines of a host's output.
    static std::string Steps(const Child& host) {
        std::string steps;
        std::istringstream lines(host.Output());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("automation:", 0) == 0 || line.rfind("host:", 0) == 0) steps += line + "\n";
        return steps;
    }
    static void ExpectPassed(Child& host) {
        EXPECT_EQ(host.Wait(240), 0) << Steps(host);
        const std::string steps = Steps(host);
        EXPECT_EQ(steps.find("automation: FAILED"), std::string::npos) << steps;
        EXPECT_NE(steps.find("automation: line"), std::string::npos) << steps;
        EXPECT_NE(steps.find("host: Deinitialize returned 1"), std::string::npos) << steps;
    }

    std::unique_ptr<Child> m_Server;
    std::string m_ServerLogs;  // of the servers stopped before the end
    unsigned m_Port = 0;
    int m_Hosts = 0;
    int m_Servers = 0;
};

// The log-in a person makes on the login screen: start, take the offers
// the server shows, until the lobby says welcome.
const char kLogIn[] =
    "on QUIB_LoginAdaptor EVENT_LOGIN_WEB_OFFER QUIB_LoginAdaptor.LoginWebOfferContinue 0\n"
    "call QUIB_LoginAdaptor.StartLogin 0\n"
    "event 3000 QUIB_LoginAdaptor EVENT_LOGIN_SUCCESS\n"
    "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n";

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
                                        std::string(kLogIn) +
                                            "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
                                            "call QUIB_MatchupAdaptor.SetMatchupValue 104 -1\n"
                                            "call QUIB_MatchupAdaptor.SetMatchupValue 105 -1\n"
                                            "call QUIB_MatchupAdaptor.CreateSession \"\"\n"
                                            "event 1500 QUIB_MatchupAdaptor EVENT_CREATEGAME_SUCCESS\n"
                                            "print game created\n"
                                            "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                            "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n"
                                            "event 1500 QUIB_GameSetupAdaptor EVENT_GAME_PEERS_CONNECTED\n"
                                            "expect QUIB_GameSetupAdaptor.StartGame = true\n" +
                                            startsTheGame +
                                            // Stays in the game a while, as a match would,
                                            // so that Bob starts his side with her in it.
                                            "pause 500\n"
                                            "quit\n");
    // Bob arrives once the game is there, and joins when his lobby knows Alice.
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob = Host("bob", "bob.pw",
                                      std::string(kLogIn) +
                                          "call QUIB_LobbyListAdaptor.InitializeAdaptor\n"
                                          "wait 1500 QUIB_LobbyListAdaptor.GetPopulations @ 0 = 1\n"
                                          "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
                                          "call QUIB_MatchupAdaptor.JoinUsersSession Alice\n"
                                          "event 1500 QUIB_MatchupAdaptor EVENT_JOIN_GAME_SUCCESS\n"
                                          "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                          "expect QUIB_GameSetupAdaptor.GetNumUsers = 2\n" + startsTheGame +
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

}  // namespace
