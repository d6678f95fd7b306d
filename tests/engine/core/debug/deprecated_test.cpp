// The deprecation notice reaches the default channel (null channel) with
// its exact text, at every call.
#include "engine/core/debug/deprecated.h"

#include <gtest/gtest.h>

#include "tests/support/dispatch_capture.h"

namespace {

// Sends notices through the message hook and compares the complete text, then repeats a notice
// with the hook removed. The capture object collects messages and traces separately, which shows
// that a notice is not a trace.
TEST(ReportDeprecated, PrintsTheNoticeOnTheDefaultChannelEveryTime) {
    zqtest::DispatchCapture capture;
    qv::core::debug::ReportDeprecated("old.cpp", 12, "OldCall", "Use NewCall");
    // Same place and function as before, so a once-only filter would show up as a missing message.
    // The null hint leaves its place empty, while the full stop, space and newline stay.
    qv::core::debug::ReportDeprecated("old.cpp", 12, "OldCall", nullptr);
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_EQ(capture.messages[0], "old.cpp(12): Deprecated function OldCall. Use NewCall\n");
    EXPECT_EQ(capture.messages[1], "old.cpp(12): Deprecated function OldCall. \n");
    EXPECT_TRUE(capture.traces.empty());
}

TEST(ReportDeprecated, WithoutAManagerNothingIsPrinted) {
    // With the hook removed, a notice must not fall back to stdout or stderr.
    qv::core::debug::SetMessageHook(nullptr);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    QV_REPORT_DEPRECATED("gone quietly");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
