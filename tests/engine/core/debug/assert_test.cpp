// The dispatch layer: hooks decide breaks, missing hooks drop traces, and a
// failed check reports once and lets execution continue.
#include "engine/core/debug/assert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/needs_assertions.h"

namespace {

// Checks what happens between a failed check or a trace and the hook that receives it. Recording
// hooks copy what they are given into globals, and the tests compare those copies with what the
// macros were passed. Hooks are process-wide, so the fixture removes them before each test and a
// test installs its own. The last test leaves the hooks aside and reads what the default handler
// prints.
struct AssertLog {
    int count = 0;
    int lastFlags = 0;
    std::string lastExpression;
    std::string lastMessage;
};
AssertLog gLog;

bool CountingHook(const char* expression, const char*, const char*, int, const char* format, va_list args,
                  int breakFlags) {
    ++gLog.count;
    gLog.lastFlags = breakFlags;
    gLog.lastExpression = expression;
    char text[256] = {};
    // A check without a message passes a null format; the recorded text is then empty. The
    // arguments are valid only during the call, so the text is formatted here and stored.
    if (format != nullptr) vsnprintf(text, sizeof text, format, args);
    gLog.lastMessage = text;
    return false;
}

class AssertDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        gLog = {};
        qv::core::debug::SetAssertHook(nullptr);
        qv::core::debug::SetTraceHook(nullptr);
    }
    void TearDown() override { qv::core::debug::SetAssertHook(nullptr); }
};

bool DispatchWithoutMessage(int flags) {
    // Returns what Report answers: true means that the caller is asked to break.
    return qv::core::debug::AssertRecord{"x", "f.cpp", "fn", 1, flags}.Report();
}

TEST_F(AssertDispatch, WithoutHookEveryCheckAsksForABreak) {
    EXPECT_TRUE(DispatchWithoutMessage(qv::core::debug::kBreakOnFailure));
    // Even kBreakNever gives true here: the flags are handed to a hook, and without one they do
    // not change the answer.
    EXPECT_TRUE(DispatchWithoutMessage(qv::core::debug::kBreakNever));
    // Without a debugger the requested break does not happen: execution goes on.
    bool reached = false;
    QV_ASSERT_MSG(reached, "unhooked check %d", 1);
    reached = true;
    EXPECT_TRUE(reached);
}

TEST_F(AssertDispatch, EachFailedCheckIsReportedOnceAndExecutionContinues) {
    ZQ_NEEDS_ASSERTIONS();
    qv::core::debug::SetAssertHook(CountingHook);
    int reached = 0;
    for (int i = 0; i < 3; ++i) {
        // Fails for i = 0 and i = 2 and passes for i = 1, hence two reports, the last with \"i is
        // 2\".
        QV_ASSERT_MSG(i == 1, "i is %d", i);
        ++reached;
    }
    EXPECT_EQ(reached, 3);
    EXPECT_EQ(gLog.count, 2);
    EXPECT_EQ(gLog.lastExpression, "i == 1");
    EXPECT_EQ(gLog.lastMessage, "i is 2");
    EXPECT_EQ(gLog.lastFlags, qv::core::debug::kBreakOnFailure);
}

TEST_F(AssertDispatch, TheExpressionIsReportedAsWritten) {
    ZQ_NEEDS_ASSERTIONS();
    qv::core::debug::SetAssertHook(CountingHook);
    // Where checks are compiled out the macro may not use p, which would cause a warning.
    [[maybe_unused]] const char* p = nullptr;
    QV_ASSERT(p != NULL);
    // The text keeps NULL as typed, so the macro must turn its argument into a string before NULL
    // is expanded.
    EXPECT_EQ(gLog.lastExpression, "p != NULL");
    EXPECT_EQ(gLog.lastMessage, "");
}

// Keeps the number of traces heard and the channel and text of the latest one.
struct TraceLog {
    int count = 0;
    std::string channel;
    std::string text;
};
TraceLog gTraces;

void RecordingTraceHook(const char* channelName, const char*, int, const char* format, va_list args) {
    ++gTraces.count;
    gTraces.channel = channelName;
    char text[256] = {};
    vsnprintf(text, sizeof text, format, args);
    gTraces.text = text;
}

// A trace reaches the trace hook alone: without one it is dropped, nothing
// printed, and a hook set later hears only what is traced from then on.
TEST_F(AssertDispatch, TracesWithoutHookVanish) {
    gTraces = {};
    // Capture starts before the trace, so anything printed in place of a hook would be seen.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    QV_TRACE("system", "nobody hears %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    qv::core::debug::SetTraceHook(RecordingTraceHook);
    QV_TRACE("audio", "heard %d", 2);
    // The fixture's TearDown resets only the assert hook, so the trace hook is removed here.
    qv::core::debug::SetTraceHook(nullptr);
    QV_TRACE("system", "nobody hears %d", 3);
    // Three traces were sent and one was heard, the one made while the hook was set.
    EXPECT_EQ(gTraces.count, 1);
    EXPECT_EQ(gTraces.channel, "audio");
    EXPECT_EQ(gTraces.text, "heard 2");
}

TEST(VyAssert, DefaultHandlerPrintsPercentLiterally) {
    ZQ_NEEDS_ASSERTIONS();
    testing::internal::CaptureStdout();
    // The percent sign arrives inside an argument. If the finished message were used as a format
    // again, \"% s\" would be read as a conversion.
    VY_ASSERT_MSG(false, "%s", "100% sure");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("VY_ASSERT failed: 'false'"), std::string::npos);
    EXPECT_NE(out.find("message: 100% sure"), std::string::npos);
}

}  // namespace
