// Unbuffered files: transfers bypass the system's cache where the file
// system allows it; aligned or not, every transfer moves the right bytes
// (a refused direct transfer falls back to the cache), on tmpfs as on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/file/native_file.h"

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

class UnbufferedFile : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        path = GetParam() + "/zq_unbuffered_" + std::to_string(getpid()) + ".bin";
        for (int i = 0; i < kSize; ++i) content.push_back(static_cast<char>(i * 7 + i / 256));
        platform::NativeOpenRequest create;
        create.write = true;
        create.mode = platform::NativeCreateMode::kCreateAlways;
        const int file = platform::OpenNativeFile(path.c_str(), create);
        ASSERT_GE(file, 0) << path;
        ASSERT_EQ(platform::WriteNativeFileAt(file, content.data(), content.size(), 0), kSize);
        platform::CloseNativeFile(file);
    }
    void TearDown() override { unlink(path.c_str()); }

    static constexpr int kSize = 10000;
    std::string path;
    std::vector<char> content;
};

TEST_P(UnbufferedFile, AlignedAndUnalignedReadsAndWritesMoveTheRightBytes) {
    platform::NativeOpenRequest request;
    request.write = true;
    request.unbuffered = true;
    const int file = platform::OpenNativeFile(path.c_str(), request);
    ASSERT_GE(file, 0);
    const uint32_t sector = platform::GetNativeBytesPerSector();
    std::unique_ptr<char, FreeDeleter> aligned(static_cast<char*>(std::aligned_alloc(sector, 3 * sector)));
    // Whole sectors into sector-aligned memory; the file ends inside the last.
    const uint64_t wanted = (kSize + sector - 1) / sector * sector;
    ASSERT_LE(wanted, 3u * sector);
    EXPECT_EQ(platform::ReadNativeFileAt(file, aligned.get(), wanted, 0), kSize);
    EXPECT_EQ(std::string(aligned.get(), kSize), std::string(content.data(), kSize));
    // An odd buffer, size and position.
    char odd[101] = {};
    EXPECT_EQ(platform::ReadNativeFileAt(file, odd + 1, 99, 3), 99);
    EXPECT_EQ(std::string(odd + 1, 99), std::string(content.data() + 3, 99));
    EXPECT_EQ(platform::WriteNativeFileAt(file, "patch", 5, 11), 5);
    EXPECT_EQ(platform::ReadNativeFileAt(file, odd, 7, 10), 7);
    EXPECT_EQ(std::string(odd, 7), content[10] + std::string("patch") + content[16]);
    platform::CloseNativeFile(file);
}

// The working directory of the test lies on disk; /dev/shm is tmpfs, which
// refuses direct transfers at the open.
INSTANTIATE_TEST_SUITE_P(FileSystems, UnbufferedFile, ::testing::Values(std::string("."), std::string("/dev/shm")));

}  // namespace
