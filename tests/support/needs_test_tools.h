// Tests that drive the sample host through the library's test tools (an
// automation script, the dialogs' text form). A library built without them
// (ZQ_TEST_TOOLS off, as the release revision always is) has none to offer;
// such a test is then skipped and says why. The program defines
// ZQ_TEST_TOOLS from the build's setting.
#pragma once

#include <gtest/gtest.h>

#if ZQ_TEST_TOOLS
#define ZQ_NEEDS_TEST_TOOLS() ((void)0)
#else
#define ZQ_NEEDS_TEST_TOOLS() \
  GTEST_SKIP() << "drives the sample host through the library's test tools, and this build has none"
#endif
