// pelld run as the README runs it: SIGTERM ends it at once whatever a
// client of its update's file server does, and a --matches file that is
// not one number it can go on from stops it with exit code 2.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"

namespace {

using pelld_test::ConnectFrom;
using pelld_test::SendText;

std::string ReadFile(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// A folder of its own under /tmp, removed with what it holds.
struct Folder {
    Folder() {
        char pattern[] = "/tmp/pelld-program-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        path = pattern;
    }
    ~Folder() { EXPECT_EQ(system(("rm -rf " + path).c_str()), 0); }
    std::string path;
};

// pelld with `arguments`, its output in `log`.
class Pelld {
  public:
    Pelld(const std::vector<std::string>& arguments, std::string log) : m_Log(std::move(log)) {
        m_Pid = fork();
        if (m_Pid != 0) return;
        const int out = open(m_Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(ZQ_PELLD)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~Pelld() {
        if (m_Status < 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    // The exit code once it ended, -1 when it still runs after `seconds`.
    int Wait(int seconds) {
        for (int i = 0; i < seconds * 100 && m_Status < 0; ++i) {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
                m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_Status;
    }
    std::string Output() const { return ReadFile(m_Log); }
    // The number after `prefix` in its output, once it is there (0 after ten seconds).
    unsigned Await(const std::string& prefix) {
        for (int i = 0; i < 1000; ++i) {
            const std::string log = Output();
            const size_t at = log.find(prefix);
            if (at != std::string::npos) return unsigned(std::stoul(log.substr(at + prefix.size())));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    void Signal(int signal) const { kill(m_Pid, signal); }
    pid_t Pid() const { return m_Pid; }

  private:
    pid_t m_Pid = -1;
    int m_Status = -1;
    std::string m_Log;
};

// A client that sent half a request and went silent, and one that reads
// its download a byte at a time: SIGTERM still ends pelld at once, exit 0.
TEST(PelldProgram, SigtermEndsPelldWhateverAClientOfTheFileServerDoes) {
    Folder folder;
    mkdir((folder.path + "/files").c_str(), 0755);
    std::ofstream(folder.path + "/files/big.bin", std::ios::binary) << std::string(8u << 20, 'b');
    Pelld pelld({"--quiet", "--files", folder.path + "/files", "--update", "2.0", "--update-file", "big.bin"},
                folder.path + "/pelld.log");
    const unsigned port = pelld.Await("its files on http://127.0.0.1:");
    ASSERT_NE(port, 0u) << pelld.Output();
    ASSERT_NE(pelld.Await("pelld listening on 127.0.0.1:"), 0u) << pelld.Output();
    const int silent = ConnectFrom(2, uint16_t(port));
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(SendText(silent, "GET /big.bin HTTP/1.0\r\n"));
    const int reader = ConnectFrom(3, uint16_t(port), 4096);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(SendText(reader, "GET /big.bin HTTP/1.0\r\n\r\n"));
    char byte;
    ASSERT_EQ(recv(reader, &byte, 1, 0), 1);
    std::atomic<bool> reading{true};
    std::thread slow([&] {
        while (reading && recv(reader, &byte, 1, 0) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    pelld.Signal(SIGTERM);
    // Within its poll of 0.2 s; three seconds leave room for a loaded machine.
    EXPECT_EQ(pelld.Wait(3), 0) << pelld.Output();
    EXPECT_NE(pelld.Output().find("pelld: stopped on SIGTERM"), std::string::npos) << pelld.Output();
    reading = false;
    shutdown(reader, SHUT_RDWR);
    slow.join();
    close(reader);
    close(silent);
}

// Each --matches file that is not exactly "NEXT n" with a number pelld can
// go on from ends pelld before it starts, exit code 2, saying why.
TEST(PelldProgram, AMatchesFileThatIsNotOneNumberStopsPelldWithExitCode2) {
    for (const char* text : {"NEXT 18446744073709551615\n", "NEXT -5\n", "NEXT 12 13\n", "NEXT 0\n", "NEXT 7\nJUNK\n"}) {
        SCOPED_TRACE(text);
        Folder folder;
        std::ofstream(folder.path + "/matches") << text;
        Pelld pelld({"--matches", folder.path + "/matches"}, folder.path + "/pelld.log");
        EXPECT_EQ(pelld.Wait(10), 2) << pelld.Output();
        EXPECT_NE(pelld.Output().find("pelld: --matches: " + folder.path + "/matches: not a file of match numbers"),
                  std::string::npos)
            << pelld.Output();
        EXPECT_EQ(ReadFile(folder.path + "/matches"), text);
    }
}

// A data folder pelld cannot go on from ends pelld before it starts, exit
// code 2, naming what is wrong; the folder is left as it was. One that is
// missing is made, and what pelld keeps is there after SIGTERM.
TEST(PelldProgram, ADataFolderPelldCannotReadStopsItWithExitCode2) {
    const std::string account = "ACCOUNT ann@x Ann " + std::string(32, 'a') + " " + std::string(64, 'b') + " 0\n";
    const struct {
        std::string text;
        std::vector<std::string> more;
        std::string why;
    } cases[] = {
        {"PELLD DATA 1 ROUNDS 10\nRESULT Ann 1 1\n", {}, "pelld.data: line 2: "},
        {"PELLD DATA 1 ROUNDS 10\n" + account, {"--iterations", "11"}, "made with 10 rounds, not 11 (--iterations)"},
        {"", {}, "pelld.data: line 1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Folder folder;
        const std::string data = folder.path + "/data";
        mkdir(data.c_str(), 0700);
        std::ofstream(data + "/pelld.data", std::ios::binary) << c.text;
        std::vector<std::string> arguments{"--data", data, "--iterations", "10"};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        Pelld pelld(arguments, folder.path + "/pelld.log");
        EXPECT_EQ(pelld.Wait(10), 2) << pelld.Output();
        EXPECT_NE(pelld.Output().find("pelld: --data: " + data + "/"), std::string::npos) << pelld.Output();
        EXPECT_NE(pelld.Output().find(c.why), std::string::npos) << pelld.Output();
        EXPECT_EQ(ReadFile(data + "/pelld.data"), c.text);
    }
    Folder folder;
    std::ofstream(folder.path + "/file") << "not a folder";
    Pelld onAFile({"--data", folder.path + "/file"}, folder.path + "/pelld.log");
    EXPECT_EQ(onAFile.Wait(10), 2) << onAFile.Output();
    EXPECT_NE(onAFile.Output().find("not a folder"), std::string::npos) << onAFile.Output();

    Pelld fresh({"--data", folder.path + "/new", "--iterations", "10"}, folder.path + "/fresh.log");
    ASSERT_NE(fresh.Await("pelld listening on 127.0.0.1:"), 0u) << fresh.Output();
    fresh.Signal(SIGTERM);
    EXPECT_EQ(fresh.Wait(10), 0) << fresh.Output();
    EXPECT_EQ(ReadFile(folder.path + "/new/pelld.data"), "PELLD DATA 1 ROUNDS 10\nNEXTMATCH 1025\n");
    EXPECT_EQ(ReadFile(folder.path + "/new/matches"), "NEXT 1025\n") << "the match numbers go on in the same folder";
}

// One pelld a data folder: a second one on it exits 2 at once, naming the
// first; the first goes on, and what it keeps is whole after its stop.
TEST(PelldProgram, ASecondPelldOnTheDataFolderExits2NamingTheFirst) {
    Folder folder;
    const std::string data = folder.path + "/data";
    Pelld first({"--data", data, "--iterations", "10"}, folder.path + "/first.log");
    ASSERT_NE(first.Await("pelld listening on 127.0.0.1:"), 0u) << first.Output();
    const std::string numbers = ReadFile(data + "/matches");
    Pelld second({"--data", data, "--iterations", "10"}, folder.path + "/second.log");
    EXPECT_EQ(second.Wait(10), 2) << second.Output();
    EXPECT_NE(second.Output().find("pelld: --data: " + data + ": in use by another pelld (pid " +
                                   std::to_string(first.Pid()) + "); one pelld a data folder"),
              std::string::npos)
        << second.Output();
    EXPECT_EQ(ReadFile(data + "/matches"), numbers);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(10), 0) << first.Output();
    Pelld third({"--data", data, "--iterations", "10"}, folder.path + "/third.log");
    EXPECT_NE(third.Await("pelld listening on 127.0.0.1:"), 0u) << third.Output();
}

// A data folder pelld cannot write to: each failed write is logged and
// tried again, and SIGTERM says what is lost and exits 1, not 0.
TEST(PelldProgram, AStopWhoseLastWriteFailedSaysWhatIsLostAndExits1) {
    Folder folder;
    const std::string data = folder.path + "/data";
    mkdir(data.c_str(), 0700);
    mkdir((data + "/pelld.data.new").c_str(), 0700);  // each write goes there first
    Pelld pelld({"--data", data, "--iterations", "10"}, folder.path + "/pelld.log");
    ASSERT_NE(pelld.Await("pelld listening on 127.0.0.1:"), 0u) << pelld.Output();
    for (int i = 0; i < 1000 && pelld.Output().find("what pelld keeps is not kept: ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pelld.Signal(SIGTERM);
    EXPECT_EQ(pelld.Wait(10), 1) << pelld.Output();
    EXPECT_NE(pelld.Output().find("what pelld keeps is not kept: " + data + "/pelld.data: cannot be written: "),
              std::string::npos)
        << pelld.Output();
    const std::string lost = "/pelld.data: cannot be written: Is a directory; what changed since the start is lost";
    EXPECT_NE(pelld.Output().find("pelld: --data: not kept at the stop: " + data + lost), std::string::npos)
        << pelld.Output();
}

}  // namespace
