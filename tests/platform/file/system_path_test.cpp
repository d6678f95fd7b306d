/*
 * A host path with a leading slash comes back with C: in front, while relative, drive-letter and
 * empty paths pass through unchanged.
 */
#include <gtest/gtest.h>

#include "platform/file/native_file.h"

namespace {

TEST(SystemPathFromHostPath, PosixAbsolutePathsAreOnDriveCAndOthersStay) {
  struct Case {
    const char* host;
    const char* system;
  } cases[] = {{"/home/user/a.big", "C:/home/user/a.big"}, {"rel\\b.big", "rel\\b.big"}, {"D:\\x", "D:\\x"}, {"", ""}};
  char out[64];
  for (const Case& c : cases) {
    EXPECT_TRUE(platform::SystemPathFromHostPath(c.host, out, sizeof out)) << c.host;
    EXPECT_STREQ(out, c.system);
  }
  // Five bytes hold C:/a and its terminator, so the rest of C:/abcdef is lost and the call returns
  // false.
  EXPECT_FALSE(platform::SystemPathFromHostPath("/abcdef", out, 5)) << "cut";
  EXPECT_STREQ(out, "C:/a") << "always terminated";
}

}  // namespace
