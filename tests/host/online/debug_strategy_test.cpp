// The SDK's diagnostics sinks: message limits and the guard, severities,
// the log file, and the debug manager's configuration text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/online/debug_strategy_concrete.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/temp_path.h"

namespace {

using Voro::DebugManagerStrategyConcrete;
using Voro::DebugStrategyConcrete;

// The host names its files relative to the current directory.
std::string BesideProcess(const char* name) { return name; }

// Binary mode keeps line ends as they were written, so the tests can compare them exactly. A file
// that can't be opened yields an empty string, and the failure then shows in the caller's
// comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DebugStrategyConcrete, LongMessagesAreCutAndTheGuardHolds) {
  zqtest::DispatchCapture capture;
  DebugStrategyConcrete strategy;
  // 800 characters go in and 763 are kept, without the terminator. The message passes through
  // "%s", so the limit applies to the formatted result and not to the format string.
  strategy.DebugSetAssertionMessage("%s", std::string(800, 'x').c_str());
  // The message is kept in the debug configuration only.
  EXPECT_EQ(std::string(strategy.GetMessage()).size(), zqtest::WhereChecked(763u));
  EXPECT_TRUE(capture.asserts.empty()) << "the guard was not touched";
}

TEST(DebugStrategyConcrete, SeveritiesDecideWhetherAnEngineCheckIsRaised) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  {
    // The strategy's life ends with this block, before the log is read below.
    DebugStrategyConcrete strategy;
    strategy.DebugSetAssertionMessage("just a warning %d", 1);
    // A warning returns false and raises no engine check, but it is still written to the log, as
    // the search further down proves.
    EXPECT_FALSE(strategy.DebugAssert(Quib::kSeverityWarning, "a == b", "x.cpp", 12));
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_STREQ(strategy.GetMessage(), "") << "the message is used once";

    strategy.DebugSetAssertionMessage("real trouble");
    // A critical failure raises exactly one engine check. Its expression is the literal "false"
    // and its text is the stored message. The SDK's own expression, 'p != 0', appears only in the
    // log.
    strategy.DebugAssert(Quib::kSeverityCritical, "p != 0", "y.cpp", 7);
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].expression, "false");
    EXPECT_EQ(capture.asserts[0].message, "real trouble");
    strategy.DebugPrintText("printed %s", "line");
  }
  const std::string log = ReadAll(BesideProcess("vorolog.txt"));
  // The whole entry is matched, line breaks included: severity, expression, file and line, then
  // the message with its argument filled in.
  EXPECT_NE(log.find("\nWarning Test failed: 'a == b' failed.\nFile: x.cpp, Line 12\njust a warning 1\n"),
            std::string::npos);
  EXPECT_NE(log.find("Critical Assertion failed: 'p != 0' failed."), std::string::npos);
  EXPECT_NE(log.find("printed line\n"), std::string::npos);
}

TEST(DebugManagerStrategyConcrete, ConfigurationIsReadAtStartAndOnRequest) {
  // "debugmanager.ini" in the debug configuration, "dmanager.ini" in the release one.
  const std::string config = BesideProcess(DebugManagerStrategyConcrete::kConfigurationFile);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the strategy below is constructed and reads it.
  std::ofstream(config) << "QUIB_LOG=1";
  DebugManagerStrategyConcrete strategy;
  EXPECT_STREQ(strategy.GetConfiguration(0), "QUIB_LOG=1");
  // The file now differs from the text held in memory. An argument of 0 returns the held text,
  // while 1 reads the file again and keeps 4096 of the 5000 characters, dropping the last 904.
  std::ofstream(config) << std::string(5000, 'k');
  EXPECT_STREQ(strategy.GetConfiguration(0), "QUIB_LOG=1") << "not reread without asking";
  EXPECT_EQ(std::string(strategy.GetConfiguration(1)), std::string(4096, 'k')) << "the first 4096 bytes";
  // Deleting the file makes the next forced read fail. The text from the previous read must
  // survive that, and the failure is reported only where debug checks are compiled in.
  std::remove(config.c_str());
  {
    zqtest::DispatchCapture capture;
    EXPECT_EQ(std::string(strategy.GetConfiguration(1)).size(), 4096u) << "a missing file keeps the text";
    EXPECT_EQ(!capture.asserts.empty(), zqtest::kDebugChecksCompiled);
  }

  const std::string log = zq_test::ProcessTempPath("debug_manager_log.txt");
  ASSERT_TRUE(strategy.OpenLogFile(log.c_str()));
  // The strategy adds the line end itself. The log is closed before it is read back, so both lines
  // are in the file by then.
  strategy.WriteLogLine("first");
  strategy.WriteLogLine("second");
  strategy.CloseLogFile();
  EXPECT_EQ(ReadAll(log), "first\nsecond\n");
  zqtest::DispatchCapture capture;
  EXPECT_FALSE(strategy.OpenLogFile("/nonexistent-dir/x/log.txt"));
}

}  // namespace
