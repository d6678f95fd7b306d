// The double-buffered log writer: halves of the caller's buffer, cut texts,
// full halves written in order, everything written at the end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/framework/file_buffer.h"
#include "tests/support/temp_path.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempPath(const char* name) { return zq_test::ProcessTempPath(name); }

TEST(FileBuffer, TextsLongerThanAHalfAreCutAndFullHalvesAreWrittenInOrder) {
  const std::string path = TempPath("file_buffer_cut.txt");
  char memory[1024];
  {
    FileBuffer buffer(path.c_str(), memory, sizeof memory);
    ASSERT_TRUE(buffer.IsOpen());
    buffer.Append(std::string(600, 'a').c_str());  // an empty half takes 511
    buffer.Flush(false);
    EXPECT_EQ(ReadAll(path), "") << "nothing is full yet";
    buffer.Append(std::string(10, 'b').c_str());  // no room: that half is full and written, the other takes it
    EXPECT_EQ(ReadAll(path), std::string(511, 'a'));
    buffer.Append("c");
  }
  EXPECT_EQ(ReadAll(path), std::string(511, 'a') + std::string(10, 'b') + "c");
}

TEST(FileBuffer, AppendsJoinInOneHalfUntilItFills) {
  const std::string path = TempPath("file_buffer_join.txt");
  char memory[64];  // halves of 32: 31 characters each
  {
    FileBuffer buffer(path.c_str(), memory, sizeof memory);
    for (char c = 'a'; c < 'k'; ++c) buffer.Append(std::string(10, c).c_str());
    buffer.Flush(true);
  }
  std::string expected;
  for (char c = 'a'; c < 'k'; ++c) expected += std::string(10, c);
  EXPECT_EQ(ReadAll(path), expected) << "nothing lost, split or reordered";
}

TEST(FileBuffer, NullTextAndUnopenableFileAreIgnored) {
  char memory[64];
  FileBuffer missing("/nonexistent-dir/x/log.txt", memory, sizeof memory);
  EXPECT_FALSE(missing.IsOpen());
  missing.Append("text");
  missing.Append(nullptr);
  missing.Flush(true);
}

}  // namespace
