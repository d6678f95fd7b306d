/*
 * Checks a registry kept as files: a key path becomes directories under a root folder, and its
 * last part a .key file with one value per line. Each test gets an empty root of its own, named to
 * the registry through an environment variable. A key is made with Create, filled with values and
 * stored by Close, then read back through Open. Other tests damage such a file, plant write faults
 * or pass paths that leave the root, and check that what was stored before is still there.
 */
#include "platform/registry/registry.h"

#include "platform/file/faults/native_file_faults.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    root_ = std::filesystem::temp_directory_path() / ("zq-registry-" + std::to_string(::getpid()));
    // A run that ended before TearDown may have left a folder under the same process id.
    std::filesystem::remove_all(root_);
    // This has to come before the first key is created, or the test would work on a root other
    // than its own.
    setenv("ZQ_REGISTRY_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZQ_REGISTRY_ROOT");
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
};

TEST_F(RegistryTest, ValuesSurviveCloseAndReopen) {
  platform::RegistryKey key;
  ASSERT_TRUE(key.Create("Software\\Maker\\Product\\1.0"));
  const uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xff};
  EXPECT_TRUE(key.WriteDword("AdapterIndex", 3));
  EXPECT_TRUE(key.WriteBinary("AdapterGUID", guid, sizeof guid));
  EXPECT_TRUE(key.WriteDword("AdapterIndex", 4));  // overwrite keeps one value
  ASSERT_TRUE(key.Close());

  platform::RegistryKey read;
  ASSERT_TRUE(read.Open("Software\\Maker\\Product\\1.0"));
  uint32_t index = 0;
  uint8_t back[16] = {};
  EXPECT_TRUE(read.ReadDword("AdapterIndex", &index));
  EXPECT_EQ(index, 4u);
  EXPECT_TRUE(read.ReadBinary("AdapterGUID", back, sizeof back));
  EXPECT_EQ(0, std::memcmp(back, guid, sizeof guid));
  EXPECT_FALSE(read.HasValue("Missing"));
  // HasValue and the reads work on a key from Open, but writing needs one from Create.
  EXPECT_FALSE(read.WriteDword("AdapterIndex", 1)) << "a key opened for reading is read-only";
}

TEST_F(RegistryTest, MissingKeyDoesNotOpenAndDeleteRemovesOnlyTheSubkey) {
  platform::RegistryKey key;
  EXPECT_FALSE(key.Open("Software\\Maker\\Nothing"));
  ASSERT_TRUE(key.Create("Software\\Maker\\Sel\\4.0"));
  key.WriteDword("Windowed", 1);
  ASSERT_TRUE(key.Close());
  ASSERT_TRUE(key.Create("Software\\Maker\\Other"));
  key.WriteDword("Keep", 1);
  ASSERT_TRUE(key.Close());

  // The parent key and the path below it are separate arguments. An absent parent makes the call
  // return false.
  EXPECT_FALSE(platform::DeleteRegistryKey("Software\\Absent", "Sel\\4.0"));
  EXPECT_TRUE(platform::DeleteRegistryKey("Software\\Maker", "Sel\\4.0"));
  EXPECT_FALSE(key.Open("Software\\Maker\\Sel\\4.0"));
  EXPECT_TRUE(key.Open("Software\\Maker\\Other"));
}

TEST_F(RegistryTest, KeyPathsThatLeaveTheRootAreRefused) {
  platform::RegistryKey key;
  // Besides paths with a .. part, which could climb out of the root, an empty part, a single dot
  // and an empty path are refused too, even where the result would stay inside.
  for (const char* path : {"..\\outside", "Software\\..\\..\\x", "Software\\\\x", "", "Software\\.\\x"})
    EXPECT_FALSE(key.Create(path)) << path;
  EXPECT_FALSE(platform::DeleteRegistryKey("Software", "..\\..\\etc"));
}

// A key file with a line the key cannot read is refused whole, with a
// report: read in part, the next write would store the part over the rest.
TEST_F(RegistryTest, AKeyWithALineItCannotReadIsRefusedAndLeftAsItIs) {
  // In order: no equals sign, digits that are not hex, nine digits where a 32-bit value has at
  // most eight, no digits, half a byte, a bad second digit, an unknown type and no name.
  const char* damaged[] = {"NoEquals", "Bad=dword:zz", "Long=dword:123456789", "Empty=dword:", "Odd=binary:abc",
                           "Hex=binary:0g", "Strange=text:1", "=dword:1"};
  for (const char* line : damaged) {
    SCOPED_TRACE(line);
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create("K"));
    key.WriteDword("Good", 7);
    ASSERT_TRUE(key.Close());
    {
      std::ofstream f(root_ / "K.key", std::ios::app);
      f << line << "\nAfter=dword:00000001\n";
    }
    const auto before = std::filesystem::file_size(root_ / "K.key");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(key.Open("K"));
    EXPECT_FALSE(key.Create("K")) << "writing it would drop the line and the values after it";
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("line 2 of the registry key file"), std::string::npos) << report;
    EXPECT_EQ(std::filesystem::file_size(root_ / "K.key"), before);
    std::filesystem::remove(root_ / "K.key");
  }
  // Blank lines and Windows line ends hold nothing to lose.
  std::filesystem::create_directories(root_);
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // Open. The text has blank lines, one Windows line end and a last line without any line end.
  std::ofstream(root_ / "K.key") << "\nGood=dword:00000007\r\n\nTail=binary:0aff";
  platform::RegistryKey key;
  ASSERT_TRUE(key.Open("K"));
  uint32_t v = 0;
  uint8_t tail[2] = {};
  EXPECT_TRUE(key.ReadDword("Good", &v));
  EXPECT_EQ(v, 7u);
  EXPECT_TRUE(key.ReadBinary("Tail", tail, sizeof tail));
  EXPECT_EQ(tail[0], 0x0a);
  EXPECT_EQ(tail[1], 0xff);
}

// A binary value is one line of any length; each comes back as written,
// beside a short one, after a close and a second write of the key.
TEST_F(RegistryTest, BinaryValuesOfAnySizeComeBackEqual) {
  // Size 0 stores a value without bytes, which must still be found. At two hex digits a byte,
  // 65536 bytes make 131072 digits on one line.
  for (size_t size : {size_t(0), size_t(1), size_t(2041), size_t(2100), size_t(65536)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> value(size);
    // 131 is odd, so any 256 bytes in a row all differ, and a value that comes back shifted by a
    // few bytes cannot compare equal.
    for (size_t i = 0; i < size; ++i) value[i] = static_cast<uint8_t>(i * 131 + size);
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create("Software\\Maker\\Big"));
    ASSERT_TRUE(key.WriteBinary("Value", value.data(), value.size()));
    ASSERT_TRUE(key.WriteDword("After", 5));
    ASSERT_TRUE(key.Close());
    // Written back unchanged by a key opened for writing.
    ASSERT_TRUE(key.Create("Software\\Maker\\Big"));
    ASSERT_TRUE(key.Close());

    platform::RegistryKey read;
    ASSERT_TRUE(read.Open("Software\\Maker\\Big"));
    // The three extra bytes start as 0xee, so the zero expected at back[size] can only come from
    // ReadBinary.
    std::vector<uint8_t> back(size + 3, 0xee);
    ASSERT_TRUE(read.ReadBinary("Value", back.data(), back.size()));
    EXPECT_TRUE(std::equal(value.begin(), value.end(), back.begin()));
    EXPECT_EQ(back[size], 0) << "padded past the stored bytes";
    uint32_t after = 0;
    EXPECT_TRUE(read.ReadDword("After", &after));
    EXPECT_EQ(after, 5u);
  }
}

TEST_F(RegistryTest, FailedWriteKeepsTheOldKeyAndIsReported) {
  const char* kKey = "Software\\Maker\\Product\\1.0";
  platform::RegistryKey key;
  ASSERT_TRUE(key.Create(kKey));
  ASSERT_TRUE(key.WriteDword("AdapterIndex", 3));
  ASSERT_TRUE(key.Close());
  // The ending is added after the whole last part: key 1.0 is stored in 1.0.key, not 1.key.
  const std::filesystem::path file = root_ / "Software/Maker/Product/1.0.key";
  auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string old = bytes();
  ASSERT_FALSE(old.empty());

  const platform::NativeFileFault faults[] = {
      platform::NativeFileFault::kShortWrite, platform::NativeFileFault::kNoSpace,
      platform::NativeFileFault::kWriteError, platform::NativeFileFault::kFlushError,
      platform::NativeFileFault::kCloseError,  platform::NativeFileFault::kRenameError};
  for (platform::NativeFileFault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    ASSERT_TRUE(key.Create(kKey));
    // The stored index is 3, so a write of 7 that got through despite the fault would change the
    // file.
    ASSERT_TRUE(key.WriteDword("AdapterIndex", 7));
    ASSERT_TRUE(key.WriteBinary("AdapterGUID", "0123456789abcdef", 16));
    {
      // The fault covers Close alone. It ends with this block, before the file is read back and
      // the next round calls Create.
      platform::ScopedNativeFileFault planted(fault);
      EXPECT_FALSE(key.Close());
    }
    // Whichever step failed, the old file must be the same byte for byte and no .tmp file may stay
    // beside it.
    EXPECT_EQ(bytes(), old);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  }
  platform::RegistryKey read;
  ASSERT_TRUE(read.Open(kKey));
  uint32_t index = 0;
  EXPECT_TRUE(read.ReadDword("AdapterIndex", &index));
  EXPECT_EQ(index, 3u);
}

}  // namespace
