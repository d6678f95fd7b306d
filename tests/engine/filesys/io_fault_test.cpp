// Failing disks under the file system: reads that fail, come back short or
// find their file gone end as failures or as whole data, never as a crash,
// a leak or data passed off as complete.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/file_stream.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/scatter_load.h"
#include "engine/thread/thread_time.h"
#include "platform/file/faults/native_file_faults.h"
#include "tests/engine/filesys/filesys_fixture.h"

namespace {

namespace fs = qv::core::filesys;
using platform::NativeFileFault;

// Failed transfers are asserted on in debug builds; here they are expected.
class QuietAsserts {
  public:
    QuietAsserts() { qv::core::debug::SetAssertHook(&Hook); }
    // Clears the hook and does not restore an earlier one, so the lifetimes of two such objects
    // must not overlap.
    ~QuietAsserts() { qv::core::debug::SetAssertHook(nullptr); }

  private:
    static bool Hook(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
};

// Each test writes its files first, then plants a fault and reads, so the fault meets the read
// path and not the preparation.
class IoFaultTest : public zqtest::FileSysTest {
  protected:
    // Disarms before the base class destroys the manager and removes the directory, so no armed
    // fault can reach that work.
    void TearDown() override {
        platform::DisarmNativeFileFault();
        zqtest::FileSysTest::TearDown();
    }
    // Length and letter both depend on i, so swapped or mixed files show up: Content(0) is 3000
    // times 'a', Content(3) is 4503 times 'd'.
    static std::string Content(int i) { return std::string(3000 + i * 501, static_cast<char>('a' + i)); }
    // As a member it is built before SetUp and destroyed after TearDown, so asserts stay quiet
    // through both.
    QuietAsserts mQuiet;
};

constexpr NativeFileFault kReadFaults[] = {NativeFileFault::kShortRead, NativeFileFault::kReadError,
                                           NativeFileFault::kVanish};

TEST_F(IoFaultTest, AsyncReadsEndFailedOrShortNeverAsAWholeRead) {
    for (NativeFileFault fault : kReadFaults) {
        SCOPED_TRACE(static_cast<int>(fault));
        WriteHostFile("r.bin", Content(0));
        platform::ScopedNativeFileFault planted(fault);
        fs::AsyncOp op;
        op.Open("T:/r.bin", 0);
        fs::Handle* handle = op.GetResultHandle();
        ASSERT_NE(handle, nullptr);
        std::vector<char> buffer(Content(0).size());
        op.Read(handle, buffer.data(), 0, static_cast<uint32_t>(buffer.size()));
        const auto status = op.WaitForCompletion();
        if (status == fs::AsyncOp::OPSTATUS_COMPLETE) {
            // A completed read must admit to fewer than 3000 bytes. The buffer starts zeroed, so
            // counting bytes that never arrived would fail the comparison with the run of 'a'.
            EXPECT_LT(op.GetResultSize(), buffer.size());
            EXPECT_EQ(std::string(buffer.data(), op.GetResultSize()), Content(0).substr(0, op.GetResultSize()));
        } else {
            EXPECT_EQ(status, fs::AsyncOp::OPSTATUS_FAILED);
        }
        op.Close(handle);
        // Waits for the close as well, so the operation is finished before op and buffer go out of
        // scope.
        op.WaitForCompletion();
    }
}

TEST_F(IoFaultTest, TheSynchronousStreamReportsWhatItRead) {
    for (NativeFileFault fault : kReadFaults) {
        SCOPED_TRACE(static_cast<int>(fault));
        WriteHostFile("s.bin", Content(1));
        platform::ScopedNativeFileFault planted(fault);
        fs::DefaultFileStream stream;
        // Goes through the host drive: "C:" followed by the absolute host path of the same file.
        ASSERT_EQ(stream.Open(("C:" + mDriveRoot + "/s.bin").c_str(), 0), 0);
        std::vector<char> buffer(Content(1).size());
        const uint64_t done = stream.Read(buffer.data(), static_cast<unsigned>(buffer.size()));
        EXPECT_LT(done, buffer.size());
        // A read of zero bytes passes too, as both strings are then empty.
        EXPECT_EQ(std::string(buffer.data(), done), Content(1).substr(0, done));
        stream.Close();
    }
}

TEST_F(IoFaultTest, TheScatterLoaderLoadsWholeFilesOrNoneAndFreesTheRest) {
    for (NativeFileFault fault : kReadFaults) {
        // Moves the fault to a later point of the load, so it can strike after some files have
        // already been handled.
        for (uint32_t countdown : {1u, 2u, 4u}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(fault) << " at " << countdown);
            // Separate from the fixture's mAllocator, so its live count covers only what this load
            // allocates.
            zqtest::CountingAllocator buffers;
            std::vector<std::string> paths;
            for (int i = 0; i < 4; ++i) {
                WriteHostFile("f/" + std::to_string(i), Content(i));
                paths.push_back("T:/f/" + std::to_string(i));
            }
            std::vector<fs::ScatterLoadFile> files(paths.size());
            // The entries point into the strings of paths, so this runs only after paths has
            // stopped growing; a reallocation would leave the pointers dangling.
            for (size_t i = 0; i < files.size(); ++i) files[i].mpFilePath = paths[i].c_str();
            {
                platform::ScopedNativeFileFault planted(fault, countdown);
                fs::ScatterLoad load(files.data(), static_cast<uint32_t>(files.size()), 0, &buffers, 1);
                ASSERT_TRUE(load.GetStatus(Vy::Thread::GetThreadTime() + 20000));
                // Proves the fault really struck; without a hit the checks below would say nothing
                // about failures.
                EXPECT_GT(platform::NativeFileFaultHits(), 0u);
            }
            int loaded = 0;
            for (size_t i = 0; i < files.size(); ++i) {
                if (!files[i].mbLoaded) continue;
                ++loaded;
                ASSERT_EQ(files[i].mFileSize, Content(int(i)).size());
                EXPECT_EQ(std::string(static_cast<char*>(files[i].mpAddr), files[i].mFileSize), Content(int(i)));
                // A loaded file's buffer belongs to the caller. Once these are freed, a nonzero
                // live count means the loader kept memory for a file it did not deliver.
                buffers.Free(files[i].mpAddr, 0);
            }
            EXPECT_LT(loaded, 4);
            EXPECT_EQ(buffers.Live(), 0);
        }
    }
}

}  // namespace
