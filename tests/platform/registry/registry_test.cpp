#include "platform/registry/registry.h"

#include "platform/file/faults/native_file_faults.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zq-registry-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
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

  EXPECT_FALSE(platform::DeleteRegistryKey("Software\\Absent", "Sel\\4.0"));
  EXPECT_TRUE(platform::DeleteRegistryKey("Software\\Maker", "Sel\\4.0"));
  EXPECT_FALSE(key.Open("Software\\Maker\\Sel\\4.0"));
  EXPECT_TRUE(key.Open("Software\\Maker\\Other"));
}

TEST_F(RegistryTest, KeyPathsThatLeaveTheRootAreRefused) {
  platform::RegistryKey key;
  for (const char* path : {"..\\outside", "Software\\..\\..\\x", "Software\\\\x", "", "Software\\.\\x"})
    EXPECT_FALSE(key.Create(path)) << path;
  EXPECT_FALSE(platform::DeleteRegistryKey("Software", "..\\..\\etc"));
}

TEST_F(RegistryTest, DamagedLinesAreSkipped) {
  platform::RegistryKey key;
  ASSERT_TRUE(key.Create("K"));
  key.WriteDword("Good", 7);
  ASSERT_TRUE(key.Close());
  {
    std::ofstream f(root_ / "K.key", std::ios::app);
    f << "NoEquals\nBad=dword:zz\nOdd=binary:abc\nStrange=text:1\n";
  }
  ASSERT_TRUE(key.Open("K"));
  uint32_t v = 0;
  EXPECT_TRUE(key.ReadDword("Good", &v));
  EXPECT_EQ(v, 7u);
  for (const char* name : {"NoEquals", "Bad", "Odd", "Strange"}) EXPECT_FALSE(key.HasValue(name)) << name;
}

TEST_F(RegistryTest, FailedWriteKeepsTheOldKeyAndIsReported) {
  const char* kKey = "Software\\Maker\\Product\\1.0";
  platform::RegistryKey key;
  ASSERT_TRUE(key.Create(kKey));
  ASSERT_TRUE(key.WriteDword("AdapterIndex", 3));
  ASSERT_TRUE(key.Close());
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
      platform::NativeFileFault::kRenameError};
  for (platform::NativeFileFault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    ASSERT_TRUE(key.Create(kKey));
    ASSERT_TRUE(key.WriteDword("AdapterIndex", 7));
    ASSERT_TRUE(key.WriteBinary("AdapterGUID", "0123456789abcdef", 16));
    {
      platform::ScopedNativeFileFault planted(fault);
      EXPECT_FALSE(key.Close());
    }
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
