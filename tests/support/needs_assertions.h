// Tests that exist to see an assertion fire. Assertions are compiled only into
// builds with ZQ_DEBUG; elsewhere such a test is skipped and says why, so a
// release tree runs every other test and reports these as skipped.
#pragma once

#include <gtest/gtest.h>

#if defined(ZQ_DEBUG)
#define ZQ_NEEDS_ASSERTIONS() ((void)0)
#else
#define ZQ_NEEDS_ASSERTIONS() GTEST_SKIP() << "checks an assertion, and this build compiles assertions out"
#endif

namespace zqtest {

// For a test that checks a result in every build and, where the checks and
// diagnostic texts of the debug configuration are compiled in, also what
// they report (and that nothing is reported where they are not):
//   EXPECT_EQ(Printed("..."), zqtest::kDebugChecksCompiled);
//   EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(2u));
#if defined(ZQ_DEBUG)
inline constexpr bool kDebugChecksCompiled = true;
#else
inline constexpr bool kDebugChecksCompiled = false;
#endif

// A count of reports: `n` where the checks are compiled in, else none.
template <class Count>
constexpr Count WhereChecked(Count n) {
  return kDebugChecksCompiled ? n : Count(0);
}

}  // namespace zqtest
