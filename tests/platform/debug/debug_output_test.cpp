// Debug output reaches stderr and the optional log file; debugger detection
// follows a real tracer, and the break fires only while one is attached.
#include "platform/debug/debug_output.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DebugOutput, GoesToStderrAndTheLogFileUntilClosed) {
    const auto path = std::filesystem::temp_directory_path() / ("zq_debug_output_" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(path);
    ASSERT_TRUE(platform::SetDebugLogFile(path.c_str()));
    testing::internal::CaptureStderr();
    platform::DebugOutput("abc");
    platform::DebugOutput("de\0f", 4);
    platform::DebugOutput(nullptr);
    ASSERT_TRUE(platform::SetDebugLogFile(nullptr));
    platform::DebugOutput("after");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("abcde\0fafter", 12));
    EXPECT_EQ(ReadFile(path), std::string("abcde\0f", 7));
    std::filesystem::remove(path);
}

// Notes go to the log file only, and to stderr too from the notes
// verbosity on; warnings and errors go to both.
TEST(DebugOutput, NotesGoToTheLogFileAndToStderrOnlyWhenAskedFor) {
    const auto path = std::filesystem::temp_directory_path() / ("zq_debug_notes_" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(path);
    ASSERT_TRUE(platform::SetDebugLogFile(path.c_str()));
    for (const char* verbosity : {"0", "1"}) {
        setenv("ZQ_VERBOSITY", verbosity, 1);
        testing::internal::CaptureStderr();
        platform::DebugNote("note ");
        platform::DebugOutput("warning ");
        platform::DebugNote(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(verbosity) == "0" ? "warning " : "note warning ")
            << verbosity;
    }
    unsetenv("ZQ_VERBOSITY");
    ASSERT_TRUE(platform::SetDebugLogFile(nullptr));
    EXPECT_EQ(ReadFile(path), "note warning note warning ");
    std::filesystem::remove(path);
}

// ZQ_LOG_FILE names the log file, which the first output empties and opens:
// in a fresh process (the death test's own run of this program), whose
// first output this is.
TEST(DebugOutput, TheEnvironmentNamesTheLogFileThatTheFirstOutputOpensEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One name for this process and the death test's (whose pid differs).
    const auto path = std::filesystem::temp_directory_path() / "zq_debug_output_environment_test.log";
    std::ofstream(path) << "an earlier run's notes\n";
    EXPECT_EXIT(
        {
            setenv("ZQ_LOG_FILE", path.c_str(), 1);
            unsetenv("ZQ_VERBOSITY");
            platform::DebugNote("first note\n");
            platform::DebugOutput("a warning\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "a warning");
    EXPECT_EQ(ReadFile(path), "first note\na warning\n");
    std::filesystem::remove(path);
}

TEST(DebugOutput, AnUnopenableLogFileIsRefused) {
    EXPECT_FALSE(platform::SetDebugLogFile("/nonexistent-dir/zq/debug.log"));
}

TEST(DebugVerbosity, ReadsTheEnvironmentAndTakesNothingElseForALevel) {
    const struct {
        const char* setting;
        int level;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"1", platform::kVerbosityNotes}, {"2", platform::kVerbosityDebug},
                 {"9", platform::kVerbosityDebug}, {"-1", 0}, {"", 0}, {"1x", 0}, {"loud", 0}};
    for (const auto& c : cases) {
        if (c.setting != nullptr) setenv("ZQ_VERBOSITY", c.setting, 1);
        else unsetenv("ZQ_VERBOSITY");
        EXPECT_EQ(platform::DebugVerbosity(), c.level) << (c.setting != nullptr ? c.setting : "(unset)");
    }
    unsetenv("ZQ_VERBOSITY");
}

// Runs `body` in a child that asked its parent to trace it; the parent lets
// every stop continue, passing SIGTRAP on when told to (as strace does, unlike
// a debugger), and counts SIGTRAP stops. Exit code 77: no tracing here.
struct TracedRun {
    int exitCode = -1;
    int trapStops = 0;
};

template <typename Body>
TracedRun RunTraced(Body body, bool passTrapOn = false) {
    TracedRun run;
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
        raise(SIGSTOP);  // wait until the parent is tracing
        _exit(body());
    }
    int status = 0;
    while (waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status)) break;
        if (WIFSTOPPED(status)) {
            const bool trap = WSTOPSIG(status) == SIGTRAP;
            if (trap) ++run.trapStops;
            const long deliver = trap && passTrapOn ? SIGTRAP : 0;
            ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(deliver));
        }
    }
    return run;
}

TEST(DebuggerDetection, FollowsARealTracer) {
    EXPECT_FALSE(platform::IsDebuggerAttached()) << "tests run without a debugger";
    const TracedRun run = RunTraced([] { return platform::IsDebuggerAttached() ? 0 : 1; });
    if (run.exitCode == 77) GTEST_SKIP() << "ptrace is not permitted here";
    EXPECT_EQ(run.exitCode, 0);
}

TEST(DebuggerDetection, TheBreakFiresOnlyUnderATracer) {
    platform::DebugBreakIfAttached();  // no debugger: returns at once
    const TracedRun run = RunTraced([] {
        platform::DebugBreakIfAttached();
        return 0;
    });
    if (run.exitCode == 77) GTEST_SKIP() << "ptrace is not permitted here";
    EXPECT_EQ(run.exitCode, 0) << "execution continues after the break";
    EXPECT_EQ(run.trapStops, 1);
}

TEST(DebuggerDetection, ATracerThatPassesTheTrapOnDoesNotEndTheProgram) {
    const TracedRun run = RunTraced(
        [] {
            platform::DebugBreakIfAttached();
            platform::DebugBreakIfAttached();
            return 0;
        },
        true);
    if (run.exitCode == 77) GTEST_SKIP() << "ptrace is not permitted here";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.trapStops, 2);
}

}  // namespace
