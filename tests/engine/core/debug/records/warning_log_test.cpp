// The warning log: one replaceable output function; the default writes the
// message cut to 255 characters and a newline, and skips empty messages.
#include "engine/core/debug/records/warning_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using qv::core::debug::WarningRecord;

// What the recording function saw last. It is global because the output is a plain function
// pointer that cannot carry state, and level starts at -1 so that a recorded level of 0 is
// distinguishable.
struct Seen {
    std::string file, text;
    int line = 0, level = -1, calls = 0;
} gSeen;

void Recording(const char* file, int line, int level, const char* format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    // The right side is built in full before the assignment, so the old call count is read before
    // it is replaced.
    gSeen = {file, text, line, level, gSeen.calls + 1};
}

TEST(WarningLog, TheOutputFunctionReceivesRecordAndMessage) {
    gSeen = {};
    qv::core::debug::WarningSink* sink = qv::core::debug::SetWarningOutput(Recording);
    EXPECT_EQ(sink, &qv::core::debug::WarningSink::Instance());
    WarningRecord{"caps.cpp", 77}.Print(0, "pixel shader %d.%d", 2, 0);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.file, "caps.cpp");
    EXPECT_EQ(gSeen.line, 77);
    EXPECT_EQ(gSeen.level, 0);
    EXPECT_EQ(gSeen.text, "pixel shader 2.0");

    // A null output function turns warnings off; the count stays at 1.
    qv::core::debug::SetWarningOutput(nullptr);
    QV_WARNING(0, "silenced");
    EXPECT_EQ(gSeen.calls, 1);
    // The sink is shared by the whole process and the next test expects the default in place.
    qv::core::debug::SetWarningOutput(qv::core::debug::DefaultWarningOutput);
}

TEST(WarningLog, TheDefaultWritesTheCutMessageAndANewline) {
    ASSERT_EQ(qv::core::debug::WarningSink::Instance().GetOutput(), qv::core::debug::DefaultWarningOutput);
    const std::string longText(400, 'w');
    testing::internal::CaptureStderr();
    QV_WARNING(0, "caps file %s missing", "x.caps");
    QV_WARNING(0, "%s", "");
    QV_WARNING(0, "%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStderr();
    // The empty message adds no newline either, and the 400 characters are cut to 255 before
    // theirs is added.
    EXPECT_EQ(out, "caps file x.caps missing\n" + std::string(255, 'w') + "\n");
}

}  // namespace
