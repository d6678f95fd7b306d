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
