// Ctrl-C of the two commands a newcomer runs, scripts/run.sh and
// scripts/online-demo.sh, in each of their phases: the terminal's SIGINT
// reaches the script's whole process group, and every program stops, the
// script says so and exits with 130, and nothing is left running or half
// written. The scripts run from a tree of the test's own (the scripts
// copied, the build's programs linked in), never the checkout's build
// folders that other tests use; the install check and the build's cmake are
// stand-ins that say when they run and take their time, so that a phase can
// be interrupted without a real build's cost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "online_harness.h"

namespace {

using online_e2e::ReadWholeFile;

// A script run in a process group of its own, as a terminal runs a command.
class ScriptRun {
  public:
    ScriptRun(const std::vector<std::string>& argv, const std::string& output, const std::string& path)
        : m_Output(output) {
        std::ofstream(output, std::ios::trunc).flush();
        m_Pid = fork();
        // Both sides make the group, so that it is there when fork returns
        // in either: a Ctrl-C sent at once is never sent to no group.
        if (m_Pid != 0) {
            if (m_Pid > 0) setpgid(m_Pid, m_Pid);
            return;
        }
        setpgid(0, 0);
        online_e2e::DefaultSignalsForChild();
        const int out = open(output.c_str(), O_WRONLY | O_TRUNC);
        if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
        setenv("PATH", path.c_str(), 1);
        // Headless, whatever display the test itself has.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ~ScriptRun() {
        if (m_Pid > 0) kill(-m_Pid, SIGKILL);
        if (m_Pid > 0 && m_Status < 0) waitpid(m_Pid, nullptr, 0);
    }
    // Ctrl-C: SIGINT to the whole group; false when there is no group to hear it.
    bool Interrupt() { return kill(-m_Pid, SIGINT) == 0; }
    // The exit code (128 + the signal that killed it), -1 after `seconds`.
    int Wait(int seconds) {
        for (int i = 0; i < seconds * 20 && m_Status < 0; ++i) {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
                m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return m_Status;
    }
    // Whether any process of the group is left, after a moment for the last
    // to be reaped by its parent.
    bool AnythingLeftRunning() const {
        for (int i = 0; i < 100; ++i) {
            if (kill(-m_Pid, 0) != 0 && errno == ESRCH) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    std::string Output() const { return ReadWholeFile(m_Output); }

  private:
    pid_t m_Pid = -1;
    int m_Status = -1;
    std::string m_Output;
};

bool Await(const std::function<bool()>& condition, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool Contains(const std::string& path, const std::string& text) {
    return ReadWholeFile(path).find(text) != std::string::npos;
}

// Whether a folder holds an entry whose name starts with `prefix`.
bool HasEntry(const std::string& folder, const std::string& prefix) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) found = found || std::string(entry->d_name).rfind(prefix, 0) == 0;
    closedir(dir);
    return found;
}

class Interrupted : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Top = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".top";
        const std::string source = ZQ_SOURCE_DIR, host = ZQ_HOST_DIR, pelld = ZQ_PELLD;
        const std::string tools = std::string(ZQ_ZQBIG).substr(0, std::string(ZQ_ZQBIG).rfind('/'));
        const std::string bin = m_Top + "/build/release/bin";
        // Programs are linked or copied, never symbolic links: each finds
        // its library and data beside its own real path.
        std::string stage = "rm -rf " + m_Top + " && mkdir -p " + bin + " " + m_Top + "/shims " + m_Top +
                            "/tests/e2e && cp -R " + source + "/scripts " + m_Top + "/scripts && ln -s " + source +
                            "/tools " + m_Top + "/tools && ln -s " + source + "/tests/e2e/server_files " + m_Top +
                            "/tests/e2e/server_files";
        for (const std::string& file :
             {host + "/host_sample", host + "/libzarnquib.so", host + "/libpellnet.so", pelld, tools + "/kivsample",
              tools + "/zqbig", tools + "/locsample", tools + "/soundsample"})
            stage += " && (ln " + file + " " + bin + "/ 2>/dev/null || cp " + file + " " + bin + "/)";
        ASSERT_EQ(std::system(stage.c_str()), 0) << stage;
        // The stand-ins: the package check and cmake say what they do in
        // the phase log and take their time.
        const std::string phases = Absolute(m_Top + "/phases.log");
        std::ofstream(m_Top + "/shims/dpkg-query")
            << "#!/usr/bin/env bash\necho install >> " << phases << "\nsleep 0.05\nprintf 'install ok installed'\n";
        std::ofstream(m_Top + "/shims/cmake")
            << "#!/usr/bin/env bash\nif [[ \" $* \" == *\" --build \"* ]]; then echo build >> " << phases
            << "; else echo configure >> " << phases << "; fi\nsleep 2\n";
        ASSERT_EQ(std::system(("chmod +x " + m_Top + "/shims/*").c_str()), 0);
        m_Path = Absolute(m_Top + "/shims") + ":" + std::getenv("PATH");
    }
    static std::string Absolute(const std::string& path) {
        char here[4096] = {};
        return std::string(getcwd(here, sizeof here)) + "/" + path;
    }
    std::string Phases() const { return m_Top + "/phases.log"; }
    std::string Bin() const { return m_Top + "/build/release/bin"; }
    std::string Demo() const { return m_Top + "/demo"; }

    // Runs `argv` until `reached` holds, interrupts it, and checks the end:
    // `line` said, the exit code 130, nothing running, no staging left.
    // Each run starts without what an earlier one wrote (the phase log, the
    // demo's folder), so that `reached` sees only this run's.
    void InterruptWhen(const std::vector<std::string>& argv, const std::string& name,
                       const std::function<bool(const ScriptRun&)>& reached, const std::string& line) {
        SCOPED_TRACE(name);
        std::remove(Phases().c_str());
        ASSERT_EQ(std::system(("rm -rf " + Demo()).c_str()), 0);
        ScriptRun run(argv, m_Top + "/" + name + ".log", m_Path);
        ASSERT_TRUE(Await([&] { return reached(run); }, 240)) << run.Output();
        ASSERT_TRUE(run.Interrupt());
        EXPECT_EQ(run.Wait(120), 130) << run.Output();
        EXPECT_NE(run.Output().find(line), std::string::npos) << run.Output();
        EXPECT_FALSE(run.AnythingLeftRunning()) << run.Output();
        EXPECT_FALSE(HasEntry(Bin(), ".sample-data.")) << "the data's staging folder is left";
    }

    std::string m_Top, m_Path;
};

TEST_F(Interrupted, RunStopsInEachPhaseAndSaysSo) {
    ZQ_NEEDS_TEST_TOOLS();
    const std::vector<std::string> run{"/bin/bash", m_Top + "/scripts/run.sh"};
    const std::string said = "run: interrupted";
    InterruptWhen(run, "install", [&](const ScriptRun&) { return Contains(Phases(), "install"); }, said);
    InterruptWhen(run, "configure", [&](const ScriptRun&) { return Contains(Phases(), "configure"); }, said);
    InterruptWhen(run, "build", [&](const ScriptRun&) { return Contains(Phases(), "build"); }, said);
    InterruptWhen(run, "data", [&](const ScriptRun&) { return HasEntry(Bin(), ".sample-data."); }, said);
    // The host itself says it was interrupted.
    InterruptWhen(
        run, "host",
        [&](const ScriptRun& r) { return r.Output().find("host: Initialize returned") != std::string::npos; },
        "host: interrupted by SIGINT (Ctrl-C)");
    // What the data phase wrote before is whole: the host run after it found it.
    EXPECT_TRUE(Contains(m_Top + "/host.log", "host: Initialize returned 1"));
}

TEST_F(Interrupted, TheOnlineDemoStopsInEachPhaseAndSaysSo) {
    ZQ_NEEDS_TEST_TOOLS();
    const std::string said = "online demo: interrupted";
    const std::string script = m_Top + "/scripts/online-demo.sh";
    // Its build, in the test's tree.
    InterruptWhen({"/bin/bash", script}, "demo_build", [&](const ScriptRun&) { return Contains(Phases(), "build"); },
                  said);
    // Then with the programs given: once pelld listens, while the players
    // sign in, during the match, while the board is read.
    ASSERT_EQ(std::system((m_Top + "/scripts/sample-data.sh " + Bin() + " > /dev/null 2>&1").c_str()), 0);
    const std::string demo = Demo();
    const std::vector<std::string> argv{"/bin/bash", script, Bin(), demo};
    const auto printed = [](const std::string& text) {
        return [text](const ScriptRun& r) { return r.Output().find(text) != std::string::npos; };
    };
    InterruptWhen(argv, "demo_server", printed("pelld: listening on"), said);
    InterruptWhen(
        argv, "demo_sign_in", [&](const ScriptRun&) { return Contains(demo + "/alice.log", "automation: line"); },
        said);
    InterruptWhen(
        argv, "demo_match", [&](const ScriptRun&) { return Contains(demo + "/bob.log", ": match on"); }, said);
    InterruptWhen(argv, "demo_board", printed("carol: the results board"), said);
}

}  // namespace
