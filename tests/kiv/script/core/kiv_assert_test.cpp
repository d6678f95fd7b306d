// Runtime reports go to the host's pfnAssertFailed when it is set, and to the
// engine's assertion dispatch otherwise; execution continues either way.
#include "kiv/script/core/kiv_assert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/script/core/kiv_user_functions.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

std::vector<std::string> gHostReports;

void HostReport(const char* expression, const char*, int) { gHostReports.push_back(expression); }

TEST(KivAssert, ReportsGoToTheHostOrTheEngine) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture engine;
    // An empty table leaves pfnAssertFailed null, which sends the first report to the engine.
    gKivFuncs = {};
    gHostReports.clear();
    bool continued = false;
    // The report carries the text given as second argument, not the condition as written.
    KIV_ASSERT_AS(1 + 1 == 3, "nSum == 3");
    continued = true;
    EXPECT_TRUE(continued);
    EXPECT_TRUE(engine.Reported("nSum == 3"));
    EXPECT_EQ(engine.asserts.back().breakFlags, qv::core::debug::kBreakNever);

    gKivFuncs.pfnAssertFailed = HostReport;
    const int two = 2;
    KIV_ASSERT(two == 3);
    // The message is joined to the condition as a quoted literal, which is how it reaches a host
    // that receives a single expression string.
    KIV_ASSERT_MSG(two == 4, "Two is not four");
    KIV_ASSERT(two == 2);
    ASSERT_EQ(gHostReports.size(), 2u);
    EXPECT_EQ(gHostReports[0], "two == 3");
    EXPECT_EQ(gHostReports[1], "two == 4 && \"Two is not four\"");
    // Still one: the host callback replaces the engine's report and does not add to it.
    EXPECT_EQ(engine.asserts.size(), 1u);
    // The table is global, so HostReport would otherwise stay installed for later tests.
    gKivFuncs = {};
}

TEST(KivUserFunctions, SizedFreeFallsBackToPlainFree) {
    // Static, because lambdas turned into plain function pointers cannot capture locals.
    static int plainFrees = 0;
    static size_t sizedFree = 0;
    KivUserFunctions functions = {};
    functions.pfnMemFree = [](void*) { ++plainFrees; };
    int block = 0;
    KivHostFreeSize(functions, &block, 4);
    EXPECT_EQ(plainFrees, 1);
    functions.pfnMemFreeSize = [](void*, size_t size) { sizedFree = size; };
    KivHostFreeSize(functions, &block, 12);
    EXPECT_EQ(plainFrees, 1);
    EXPECT_EQ(sizedFree, 12u);
}

}  // namespace
