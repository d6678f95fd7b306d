// What the online end-to-end tests share: child processes with their output
// in a file, and a fixture that runs pelld and sample hosts on loopback, each
// host driven by an automation script (--script) whose calls go through the
// main movie's runtime into the binding layer.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/needs_test_tools.h"

namespace online_e2e {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// In a child between fork and exec: the signals as a terminal's command
// has them, whatever the test was started with (a job in the background of
// a script has SIGINT ignored, and a program that keeps the default then
// never hears a Ctrl-C).
inline void DefaultSignalsForChild() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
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
        DefaultSignalsForChild();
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
    pid_t Pid() const { return m_Pid; }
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

// The port a starting pelld says it listens on; 0 when it says none within
// ten seconds.
inline unsigned ListeningPort(const Child& server) {
    unsigned port = 0;
    for (int i = 0; i < 200 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string log = server.Output();
        const size_t at = log.find("pelld listening on 127.0.0.1:");
        if (at != std::string::npos) std::sscanf(log.c_str() + at, "pelld listening on 127.0.0.1:%u", &port);
    }
    return port;
}

class OnlineEndToEnd : public ::testing::Test {
  protected:
    // The running test's name as a file name (a parameterised test's name
    // holds a '/').
    static std::string TestFileName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '.');
        return name;
    }
    void SetUp() override {
        ZQ_NEEDS_TEST_TOOLS();
        // Tests run side by side: each gets its own host folder (the staged
        // programs linked in, the data shared), since a host reads the
        // options file beside it; the account files, the same for every
        // test, are replaced whole so that a reader never sees one half
        // written.
        m_HostDir = TestFileName() + ".host";
        const std::string shared = ZQ_HOST_DIR;
        // The library finds the network library in its own folder.
        const std::string stage = "rm -rf " + m_HostDir + " && mkdir " + m_HostDir +
                                  " && for f in host_sample libzarnquib.so libpellnet.so; do ln " + shared + "/$f " +
                                  m_HostDir + "/ 2>/dev/null || cp " + shared + "/$f " + m_HostDir +
                                  "/; done && ln -s " + shared + "/quibdata " + m_HostDir + "/quibdata";
        ASSERT_EQ(std::system(stage.c_str()), 0) << stage;
        WriteWhole("online.accounts", "alice alices-pw Alice\nbob bobs-pw Bob\ncarol carols-pw Carol\n");
        WriteWhole("alice.pw", "alices-pw\n");
        WriteWhole("bob.pw", "bobs-pw\n");
        WriteWhole("carol.pw", "carols-pw\n");
        WriteWhole("wrong.pw", "not-her-password\n");
        StartServer();
    }
    static void WriteWhole(const std::string& path, const std::string& text) {
        const std::string temporary = path + "." + std::to_string(getpid()) + ".new";
        std::ofstream(temporary) << text;
        ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0) << path;
    }
    void TearDown() override {
        if (m_Server != nullptr) {
            m_Server->Signal(SIGTERM);
            EXPECT_EQ(m_Server->Wait(20), 0) << m_Server->Output();
        }
        std::remove(OptionsFile().c_str());
    }
    std::string OptionsFile() const { return m_HostDir + "/voro.ini"; }

    std::vector<std::string> ServerArguments(unsigned fixedPort) const {
        std::vector<std::string> argv{ZQ_PELLD,   "--port", std::to_string(fixedPort), "--iterations", "10",
                                      "--accounts", "online.accounts", "--files",
                                      std::string(ZQ_SOURCE_DIR) + "/tests/e2e/server_files"};
        argv.insert(argv.end(), m_ServerOptions.begin(), m_ServerOptions.end());
        return argv;
    }
    // pelld on `port` (0: any free one, written into the options file),
    // serving the clients' configuration files of tests/e2e/server_files (a
    // lobby without a resource server).
    void StartServer(unsigned fixedPort = 0) {
        m_Server = std::make_unique<Child>(
            ServerArguments(fixedPort),
            TestFileName() + ".pelld" +
                std::to_string(m_Servers++) + ".log");
        const unsigned port = ListeningPort(*m_Server);
        ASSERT_NE(port, 0u) << m_Server->Output();
        m_Port = port;
        WriteOptions();
    }
    // The library reads its server and its other options from the options
    // file beside the game.
    void WriteOptions() {
        std::ofstream(OptionsFile()) << "ServerAddress=127.0.0.1 ServerPort=" << m_Port << m_ExtraOptions << "\n";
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
        const std::string name = TestFileName() + "." + user + "." + std::to_string(m_Hosts++);
        const std::string scriptFile = name + ".zqs";
        std::ofstream(scriptFile) << script;
        const std::string log = name + ".log";
        std::vector<std::string> argv{m_HostDir + "/host_sample", "--frames", "6000", "--user", user,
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

    // Each game hears whom it plays: its own user, the opponent's name,
    // statistics and address, and which of the two hosts.
    static void ExpectToldWhomItPlays(const Child& host, const std::string& self, const std::string& opponent,
                                      bool hosts) {
        const char* const hostsLine = "host: the local user hosts the game";
        const char* const joinsLine = "host: the local user joins the game";
        const std::string steps = Steps(host);
        for (const std::string& line :
             {std::string(hosts ? hostsLine : joinsLine), "host: local user " + self, std::string("host: local record "),
              "host: opponent user " + opponent, std::string("host: opponent statistic "),
              std::string("host: opponent rating "), std::string("host: opponent address 127.0.0.1 internal 127.0.0.1")})
            EXPECT_NE(steps.find(line), std::string::npos) << line << "\n" << steps;
        EXPECT_EQ(steps.find(hosts ? joinsLine : hostsLine), std::string::npos) << steps;
        EXPECT_EQ(host.Output().find("GameUser List is not equal to 2"), std::string::npos) << steps;
    }

    std::string m_HostDir;       // this test's host folder
    std::string m_ExtraOptions;  // more options for the hosts (" Key=Value ...")
    std::vector<std::string> m_ServerOptions;  // more options for pelld (its next start)
    std::unique_ptr<Child> m_Server;
    std::string m_ServerLogs;  // of the servers stopped before the end
    unsigned m_Port = 0;
    int m_Hosts = 0;
    int m_Servers = 0;
};

// The log-in a person makes on the login screen: start, take the offers
// the server shows, until the lobby says welcome.
inline const char kLogIn[] =
    "on QUIB_LoginAdaptor EVENT_LOGIN_WEB_OFFER QUIB_LoginAdaptor.LoginWebOfferContinue 0\n"
    "call QUIB_LoginAdaptor.StartLogin 0\n"
    "event 3000 QUIB_LoginAdaptor EVENT_LOGIN_SUCCESS\n"
    "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n";


// A start reaches the game set-up screens open when it comes, so the
// joiner, once its screen is open and its peer link up, tells the host over
// that link...
// A signed-in host finds the players' room "Cosy" (in the lobby's second
// category, "USR") and asks to enter it.
inline const char kEntersTheRoomCosy[] =
    "call QUIB_LobbyListAdaptor.InitializeAdaptor\n"
    "wait 600 QUIB_LobbyListAdaptor.GetLobbyListMeta @ length = 2\n"
    "keep category QUIB_LobbyListAdaptor.GetLobbyListMeta @ 1.categoryId\n"
    "wait 3000 QUIB_LobbyListAdaptor.GetCategoryMeta $category @ 0.roomName = Cosy\n"
    "keep room QUIB_LobbyListAdaptor.GetCategoryMeta $category @ 0.iRoomId\n"
    "call QUIB_LobbyListAdaptor.EnterRoom $category $room \"\"\n";

inline const char kTellsTheHostItsSetUpIsOpen[] =
    "wait 3000 QUIB_GameSetupAdaptor.AreAllPeersConnected = true\n"
    "call QUIB_GameSetupAdaptor.SendToPeers \"set-up open\"\n";

// ... which the host hears before it starts the game.
inline const char kHearsTheJoinersSetUpIsOpen[] = "event 3000 QUIB_GameSetupAdaptor EVENT_NEW_CONTROL_MESSAGE\n";

// What a game's movie does once its match screen is up after the start.
inline const char kStartsTheGame[] =
    "event 1500 QUIB_GameSetupAdaptor EVENT_START_GAME\n"
    "pause 10\n"
    "call GameAdaptor.StartNetworkGame\n";

// Alice hosts a game from the match-up screen.
inline const char kHostsAGame[] =
    "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
    "call QUIB_MatchupAdaptor.SetMatchupValue 104 -1\n"
    "call QUIB_MatchupAdaptor.SetMatchupValue 105 -1\n"
    "call QUIB_MatchupAdaptor.CreateSession \"\"\n"
    "event 1500 QUIB_MatchupAdaptor EVENT_CREATEGAME_SUCCESS\n"
    "print game created\n"
    "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n";


// Alice's way to a game of her own: the match-up screen creates it with
// `settings` (further match-up values), the game set-up screen waits for a
// second user, the connected peers and the joiner's word that its screen
// is open, then starts it.
inline std::string HostsAGame(const std::string& settings = "") {
    return std::string(kLogIn) +
           "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
           "call QUIB_MatchupAdaptor.SetMatchupValue 104 -1\n"
           "call QUIB_MatchupAdaptor.SetMatchupValue 105 -1\n" +
           settings +
           "call QUIB_MatchupAdaptor.CreateSession \"\"\n"
           "event 1500 QUIB_MatchupAdaptor EVENT_CREATEGAME_SUCCESS\n"
           "print game created\n"
           "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
           "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n"
           "event 1500 QUIB_GameSetupAdaptor EVENT_GAME_PEERS_CONNECTED\n" +
           kHearsTheJoinersSetUpIsOpen + "expect QUIB_GameSetupAdaptor.StartGame = true\n";
}

// Bob's way into the game Alice's user is in, once his lobby knows her; his
// set-up screen open, he tells her.
inline std::string JoinsAlicesGame() {
    return std::string(kLogIn) +
           "call QUIB_LobbyListAdaptor.InitializeAdaptor\n"
           "wait 1500 QUIB_LobbyListAdaptor.GetPopulations @ 0 = 1\n"
           "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
           "call QUIB_MatchupAdaptor.JoinUsersSession Alice\n"
           "event 1500 QUIB_MatchupAdaptor EVENT_JOIN_GAME_SUCCESS\n"
           "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
           "expect QUIB_GameSetupAdaptor.GetNumUsers = 2\n" +
           kTellsTheHostItsSetUpIsOpen;
}

}  // namespace online_e2e

// The match tests' short name for the harness.
namespace e2e = online_e2e;
