/*
 * Makes chosen steps of saving, renaming, reading and writing fail, then checks both the reported
 * error and what is left on disk. A ScopedNativeFileFault arms one fault for its own scope, so the
 * tests put it in an inner block wherever later calls have to succeed. The hit count shows how
 * many calls the fault really failed, which proves that the intended step was reached. File
 * contents are planted and inspected through standard streams, not through the layer being tested.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file/native_file.h"
#include "platform/file/faults/native_file_faults.h"

namespace {

using platform::NativeFileFault;

class NativeFileFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's
        // directory; remove_all clears what an earlier run with the same id left.
        dir_ = std::filesystem::temp_directory_path() / ("zq-faults-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "settings.bin").string();
    }
    void TearDown() override {
        // The armed fault is not part of the fixture, so it is cleared here to keep it from
        // reaching the next test.
        platform::DisarmNativeFileFault();
        std::filesystem::remove_all(dir_);
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // this returns. Opening it also discards any earlier contents.
    void Plant(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    // A missing file also reads as an empty string, so a test that expects no bytes has to check
    // that the file exists as well.
    std::string Bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    int OpenForRead() const { return platform::OpenNativeFile(path_.c_str(), platform::NativeOpenRequest{}); }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(NativeFileFaultTest, FailedReplacingSaveLeavesTheOldFileWhole) {
    const std::string old = "the old settings, every byte of them";
    // It differs from `old` in both length and content, so a partly replaced file could not pass
    // for the old one.
    const std::string next(10000, 'n');
    struct Case {
        NativeFileFault fault;
        int error;
    };
    // Pairs each fault with the errno the save must report. A short write ends as ENOSPC: the save
    // may not take a partial write for success.
    const Case cases[] = {{NativeFileFault::kShortWrite, ENOSPC},
                          {NativeFileFault::kNoSpace, ENOSPC},
                          {NativeFileFault::kWriteError, EIO},
                          {NativeFileFault::kFlushError, EIO},
                          {NativeFileFault::kCloseError, EIO},
                          {NativeFileFault::kRenameError, EIO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        Plant(old);
        {
            platform::ScopedNativeFileFault fault(c.fault);
            EXPECT_FALSE(platform::SaveNativeFileReplacing(path_.c_str(), next.data(), next.size()));
            EXPECT_EQ(platform::LastNativeFileError(), c.error);
            // The fault would fail later calls of its kind too, so a single hit means the save did
            // not repeat the failed step.
            EXPECT_EQ(platform::NativeFileFaultHits(), 1u);
        }
        EXPECT_EQ(Bytes(), old);
        EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
    }
    // The same save now succeeds, so none of the failures left anything behind that blocks a later
    // one.
    ASSERT_TRUE(platform::SaveNativeFileReplacing(path_.c_str(), next.data(), next.size()));
    EXPECT_EQ(Bytes(), next);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

// The replacing rename cannot be undone once the old file is gone: a save
// whose directory sync fails reports it, with the new file in place.
TEST_F(NativeFileFaultTest, ASaveWhoseDirectoryCannotBeSyncedFailsWithTheNewFileInPlace) {
    Plant("old");
    {
        platform::ScopedNativeFileFault fault(NativeFileFault::kDirectorySyncError);
        // A false result therefore does not tell a caller that the old bytes are still there; here
        // they have already been replaced.
        EXPECT_FALSE(platform::SaveNativeFileReplacing(path_.c_str(), "new", 3));
        EXPECT_EQ(platform::LastNativeFileError(), EIO);
        EXPECT_EQ(platform::NativeFileFaultHits(), 1u);
    }
    EXPECT_EQ(Bytes(), "new");
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

// A save that cannot make its temporary file says so and touches nothing.
TEST_F(NativeFileFaultTest, ASaveThatCannotStartSaysSo) {
    // Starts as true so that the false expected below must come from the call itself.
    bool created = true;
    const std::string missing = (dir_ / "no" / "folder.bin").string();
    EXPECT_FALSE(platform::SaveNativeFileReplacing(missing.c_str(), "x", 1, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(platform::LastNativeFileError(), ENOENT);
    {
        platform::ScopedNativeFileFault fault(NativeFileFault::kWriteError);
        EXPECT_FALSE(platform::SaveNativeFileReplacing(path_.c_str(), "x", 1, &created));
        // `created` reports that the temporary file was made, not that the save worked: the write
        // failed afterwards.
        EXPECT_TRUE(created);
    }
    EXPECT_FALSE(std::filesystem::exists(path_));
    // Zero bytes are a valid save and leave an empty file, not a missing one.
    EXPECT_TRUE(platform::SaveNativeFileReplacing(path_.c_str(), "", 0, &created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_EQ(Bytes(), "");
}

// A rename is done only once the directory holding the new name is synced;
// when that sync fails the rename is undone and reported.
TEST_F(NativeFileFaultTest, RenameWhoseDirectoryCannotBeSyncedIsUndone) {
    Plant("saved bytes");
    const std::string renamed = (dir_ / "renamed.bin").string();
    {
        platform::ScopedNativeFileFault fault(NativeFileFault::kDirectorySyncError);
        // Unlike a replacing save, a plain rename can be taken back, so false here means the file
        // still has its old name.
        EXPECT_FALSE(platform::RenameNativeFile(path_.c_str(), renamed.c_str()));
        EXPECT_EQ(platform::LastNativeFileError(), EIO);
        EXPECT_EQ(platform::NativeFileFaultHits(), 1u);
    }
    EXPECT_EQ(Bytes(), "saved bytes");
    EXPECT_FALSE(std::filesystem::exists(renamed));
    // Works on the second attempt because the undo left the new name free.
    ASSERT_TRUE(platform::RenameNativeFile(path_.c_str(), renamed.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_TRUE(std::filesystem::exists(renamed));
}

TEST_F(NativeFileFaultTest, CountdownLetsEarlierCallsThroughAndTheLaterOnesFail) {
    Plant("");
    platform::NativeOpenRequest request;
    request.write = true;
    const int file = platform::OpenNativeFile(path_.c_str(), request);
    ASSERT_GE(file, 0);
    // Armed after the open, with the third write as the first to fail. The two before it pass and
    // do not count as hits, and without a limit each later write fails as well.
    platform::ScopedNativeFileFault fault(NativeFileFault::kWriteError, 3);
    EXPECT_EQ(platform::WriteNativeFile(file, "ab", 2), 2);
    EXPECT_EQ(platform::WriteNativeFile(file, "cd", 2), 2);
    EXPECT_EQ(platform::WriteNativeFile(file, "ef", 2), -1);
    EXPECT_EQ(platform::WriteNativeFile(file, "gh", 2), -1);
    EXPECT_EQ(platform::NativeFileFaultHits(), 2u);
    platform::CloseNativeFile(file);
    EXPECT_EQ(Bytes(), "abcd");
}

TEST_F(NativeFileFaultTest, APassingFaultFailsItsCountOfCallsAndThenLetsThemThrough) {
    Plant("");
    platform::NativeOpenRequest request;
    request.write = true;
    const int file = platform::OpenNativeFile(path_.c_str(), request);
    ASSERT_GE(file, 0);
    // The second number limits how many calls fail: write 1 passes, 2 and 3 fail, and 4 passes
    // again. The failed writes do not move the file position, so "gh" follows "ab" directly.
    platform::ScopedNativeFileFault fault(NativeFileFault::kWriteError, 2, 2);
    EXPECT_EQ(platform::WriteNativeFile(file, "ab", 2), 2);
    EXPECT_EQ(platform::WriteNativeFile(file, "cd", 2), -1);
    EXPECT_EQ(platform::WriteNativeFile(file, "ef", 2), -1);
    EXPECT_EQ(platform::WriteNativeFile(file, "gh", 2), 2);
    EXPECT_EQ(platform::NativeFileFaultHits(), 2u);
    platform::CloseNativeFile(file);
    EXPECT_EQ(Bytes(), "abgh");
}

TEST_F(NativeFileFaultTest, ReadFaults) {
    Plant("0123456789");
    char buffer[16] = {};
    {
        const int file = OpenForRead();
        platform::ScopedNativeFileFault fault(NativeFileFault::kShortRead);
        // A short read is not an error: it returns the 5 bytes it got out of 10, and the caller
        // has to compare the count.
        EXPECT_EQ(platform::ReadNativeFileAt(file, buffer, 10, 0), 5);
        EXPECT_EQ(std::string(buffer, 5), "01234");
        platform::CloseNativeFile(file);
    }
    {
        const int file = OpenForRead();
        platform::ScopedNativeFileFault fault(NativeFileFault::kReadError);
        EXPECT_EQ(platform::ReadNativeFile(file, buffer, 10), -1);
        EXPECT_EQ(platform::LastNativeFileError(), EIO);
        platform::CloseNativeFile(file);
    }
    {
        // Armed before the open, unlike the two faults above, because it acts there: the open
        // succeeds, but the name is gone and reads through the handle fail with ESTALE.
        platform::ScopedNativeFileFault fault(NativeFileFault::kVanish);
        const int file = OpenForRead();
        ASSERT_GE(file, 0);
        EXPECT_FALSE(std::filesystem::exists(path_));
        EXPECT_EQ(platform::ReadNativeFileAt(file, buffer, 10, 0), -1);
        EXPECT_EQ(platform::LastNativeFileError(), ESTALE);
        platform::CloseNativeFile(file);
    }
    // Disarmed, the calls work again.
    Plant("0123456789");
    // The file had to be planted again first, since kVanish removed it.
    const int file = OpenForRead();
    EXPECT_EQ(platform::ReadNativeFileAt(file, buffer, 10, 0), 10);
    platform::CloseNativeFile(file);
}

}  // namespace
