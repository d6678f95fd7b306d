// The generator, the debug call stack and the profiler's reports.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kiv/script/debug/kiv_debug_call_stack.h"
#include "kiv/script/debug/kiv_profiler.h"
#include "kiv/script/debug/kiv_random.h"
#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

TEST(KivRandom, TheSequenceStartsFromSeed4357OnEveryRun) {
    // The twister seeded by the multiplier 69069 from 4357.
    const uint32_t expected[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
    // Two generators are read in turn to show that each has its own state. With shared state the
    // first round would give 3510405877 to one and 4290933890 to the other.
    KivRandom first;
    KivRandom second;
    for (uint32_t value : expected) {
        EXPECT_EQ(first.GetRandom32(), value);
        EXPECT_EQ(second.GetRandom32(), value);
    }
    // Past one regeneration the two stay in step.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(first.GetRandom32(), second.GetRandom32());
}

// A host file system in memory and a clock the test sets.
struct ProfileFiles {
    // Maps a file name to the text written to it. An open file's handle is the address of its
    // string, which stays valid while other files are added because map nodes do not move.
    static inline std::map<std::string, std::string> files;
    // In host clock units; Tick counts 50 of them as one profiler unit.
    static inline uint32_t now = 0;

    static void Install() {
        KivUserFunctions& host = gKivFuncs;
        host.pfnGetCurrentTime = []() -> int64_t { return now; };
        // The mode is ignored: opening creates the entry or empties an existing one, so a report
        // never follows older text.
        host.pfnFileOpen = [](const char* name, const char*) -> void* {
            files[name].clear();
            return &files[name];
        };
        host.pfnFileWrite = [](void* file, const void* data, int32_t length) {
            static_cast<std::string*>(file)->append(static_cast<const char*>(data), static_cast<size_t>(length));
            return length;
        };
        // Nothing to free, as the map owns the string behind the handle.
        host.pfnFileClose = [](void*) {};
    }
    // Resets just the four entries Install sets, leaving the rest of the host table in place for
    // the base fixture's teardown.
    static void Uninstall() {
        gKivFuncs.pfnGetCurrentTime = nullptr;
        gKivFuncs.pfnFileOpen = nullptr;
        gKivFuncs.pfnFileWrite = nullptr;
        gKivFuncs.pfnFileClose = nullptr;
    }
};

class ProfilerTest : public ValueTest {
  protected:
    void SetUp() override {
        ValueTest::SetUp();
        // The map and the clock are static and outlive a test, so both are reset here. The clock
        // starts at 1000 so that a report's leading 0 proves its times count from the frame start.
        ProfileFiles::files.clear();
        ProfileFiles::now = 1000;
        ProfileFiles::Install();
        profiler.SetThreshold(100);
    }
    void TearDown() override {
        // The profiler is switched off while its clock and file callbacks are still installed.
        profiler.Disable();
        ProfileFiles::Uninstall();
        ValueTest::TearDown();
    }
    // One tick whose only interval lasts `units` profiler units.
    void Tick(uint32_t units, const char* name = "KivFrameActions") {
        profiler.FrameStart();
        profiler.IntervalStart(name);
        ProfileFiles::now += units * 50;
        profiler.IntervalEnd(name);
        profiler.FrameEnd();
    }

    KivScriptProfiler profiler;
};

TEST_F(ProfilerTest, OnlyATickAboveTheThresholdWritesANumberedReport) {
    ASSERT_TRUE(profiler.Enable());
    // A tick exactly at the threshold writes nothing. Tick(101) moves the clock by 5050 and is
    // reported as 101 units. Numbers count reports, not ticks, so this second tick gets file 001.
    Tick(100);
    EXPECT_TRUE(ProfileFiles::files.empty());
    Tick(101);
    Tick(150, "KivClipEvents");
    ASSERT_EQ(ProfileFiles::files.size(), 2u);
    EXPECT_EQ(ProfileFiles::files["ActionScriptProf001.gpftxt"],
              "//--------------------- Frame Start ----------------------\n"
              "        0 start KivFrameActions\n"
              "      101 end\n"
              "//--------------------- Frame End ------------------------\n");
    EXPECT_NE(ProfileFiles::files["ActionScriptProf002.gpftxt"].find("start KivClipEvents"), std::string::npos);
}

TEST_F(ProfilerTest, NestedIntervalsAreIndentedAndAFullBufferIsSaidSo) {
    ASSERT_TRUE(profiler.Enable());
    profiler.FrameStart();
    profiler.IntervalStart("outer");
    profiler.IntervalStart("inner");
    ProfileFiles::now += 200 * 50;
    profiler.IntervalEnd("inner");
    profiler.IntervalEnd("outer");
    profiler.FrameEnd();
    // The inner name is indented by two more spaces, and its time is 0 because the clock has not
    // moved since the frame start.
    EXPECT_NE(ProfileFiles::files["ActionScriptProf001.gpftxt"].find("        0 start   inner\n"), std::string::npos);

    // 13 bytes: the frame start, one interval start named "a" and its end.
    profiler.SetBufferSize(13);  // a different size switches the profiler off
    EXPECT_FALSE(profiler.IsEnabled());
    ASSERT_TRUE(profiler.Enable());
    profiler.FrameStart();
    // A start that does not fit is dropped whole, and the shorter one after it can still use the
    // space.
    profiler.IntervalStart("a name too long to fit");
    profiler.IntervalStart("a");
    ProfileFiles::now += 500 * 50;
    profiler.IntervalEnd("a");
    profiler.FrameEnd();  // no room for the frame end
    // Report numbers carry on across the new buffer size and the second Enable, hence 002.
    const std::string& report = ProfileFiles::files["ActionScriptProf002.gpftxt"];
    EXPECT_EQ(report.find("too long"), std::string::npos);
    EXPECT_NE(report.find("start a\n"), std::string::npos);
    // 33 is the length of the marker line with its newline, so this checks that the marker comes
    // last.
    EXPECT_EQ(report.substr(report.size() - 33), "// !!!! OUT OF BUFFER SPACE !!!!\n");
}

TEST_F(ProfilerTest, ADisabledProfilerRecordsNothing) {
    // Ten times the threshold, so just the missing Enable can explain the absence of a report.
    Tick(1000);
    EXPECT_TRUE(ProfileFiles::files.empty());
    EXPECT_EQ(profiler.GetReportCount(), 0u);
}

TEST_F(ValueTest, TheDebugCallStackNamesItsEntriesFromTheTop) {
    // Two reports are provoked on purpose below: a push beyond the capacity and a name lookup
    // beyond the last entry.
    expectNoReports = false;
    KivDebugCallStack stack;
    ASSERT_TRUE(stack.Create(2));
    KivSetPublishedDebugCallStack(&stack);
    stack.Push(KivDebugRecord{"KivFrameActions", nullptr, 0x200000});
    stack.Push(KivDebugRecord{"onPress", nullptr, 0x8000000});
    stack.Push(KivDebugRecord{"refused", nullptr, 0});
    // The report depends on debug checks being compiled in, but the refusal does not: the size
    // stays 2 in either case.
    EXPECT_EQ(zqtest::KivHost::Reported("m_nElements < m_nCapacity"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(KivGetDebugCallStackSize(), 2);
    EXPECT_STREQ(KivGetDebugCallStackName(0), "onPress");
    EXPECT_STREQ(KivGetDebugCallStackName(1), "KivFrameActions");
    EXPECT_EQ(KivGetDebugCallStackName(2), nullptr);
    EXPECT_EQ(zqtest::KivHost::Reported("0"), zqtest::kDebugChecksCompiled);
    stack.Pop();
    EXPECT_STREQ(KivGetDebugCallStackName(0), "KivFrameActions");
    // The stack is a local, so it is unpublished before it is destroyed; the global pointer would
    // otherwise outlive it.
    KivSetPublishedDebugCallStack(nullptr);
    stack.Destroy();
}

}  // namespace
