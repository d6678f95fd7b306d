// The scatter loader over the test drive: many files with one and with four
// operations, padding, caller buffers, skipped files and the completion
// rules (nothing accepted, a buffer that cannot be had).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/filesys/scatter_load.h"
#include "engine/thread/thread_time.h"
#include "tests/engine/filesys/filesys_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::filesys::ScatterLoad;
using qv::core::filesys::ScatterLoadFile;

// Records every block it hands out; can be told to refuse everything.
class BufferAllocator : public zqtest::CountingAllocator {
  public:
    using zqtest::CountingAllocator::Alloc;
    // Refusal is checked first, so a refused request leaves no entry in sizes. The lock covers the
    // list because several load operations may ask for buffers at the same time.
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int offset) override {
        if (refuse) return nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        sizes.push_back(size);
        return zqtest::CountingAllocator::Alloc(size, name, flags, alignment, offset);
    }
    // Read without the lock, so set it before the load is constructed.
    bool refuse = false;
    std::mutex mutex;
    std::vector<size_t> sizes;
};

// Counts failed assertions for as long as it lives. The count is static because the hook is a
// plain function without an object, so two of these must not overlap: the second would reset the
// first one's count, and whichever ends first removes the hook for both.
class AssertCount {
  public:
    AssertCount() {
        sCount = 0;
        qv::core::debug::SetAssertHook(&Hook);
    }
    ~AssertCount() { qv::core::debug::SetAssertHook(nullptr); }
    int Count() const { return sCount; }

  private:
    static bool Hook(const char*, const char*, const char*, int, const char*, va_list, int) {
        ++sCount;
        return false;
    }
    // Atomic because an assertion may fail on a thread other than the one that reads the count.
    static inline std::atomic<int> sCount{0};
};

// Collects the file numbers in the order their callbacks arrive. A test reads loaded without the
// lock, which is fine once the load has completed and been destroyed.
struct Order {
    std::mutex mutex;
    std::vector<int> loaded;
    static void Note(ScatterLoadFile* file, void* data) {
        auto* order = static_cast<Order*>(data);
        std::lock_guard<std::mutex> lock(order->mutex);
        // "T:/f/" is five characters long, so "T:/f/17" leaves "17". Paths of another shape would
        // not parse here.
        order->loaded.push_back(std::stoi(std::string(file->mpFilePath).substr(5)));
    }
};

class ScatterLoadTest : public zqtest::FileSysTest {
  protected:
    // Length and letter both depend on the index, so mixed-up buffers are noticed: file 0 is 50
    // times 'a', file 27 is 239 times 'b'.
    static std::string Content(int i) { return std::string(50 + i * 7, static_cast<char>('a' + i % 26)); }
    void Wait(ScatterLoad& load) {
        // GetStatus takes a point in time, not a duration, hence the current time plus the
        // allowance.
        const Vy::Thread::ThreadTime deadline = Vy::Thread::GetThreadTime() + 20000;
        ASSERT_TRUE(load.GetStatus(deadline));
    }
    // Usable only when every loaded file got its buffer from mBuffers; a caller's own buffer must
    // not be passed to Free.
    void FreeBuffers(std::vector<ScatterLoadFile>& files) {
        for (ScatterLoadFile& f : files)
            if (f.mbLoaded) mBuffers.Free(f.mpAddr, 0);
    }
    BufferAllocator mBuffers;
};

TEST_F(ScatterLoadTest, LoadsManyFilesWithOneOrFourOperations) {
    constexpr int kFiles = 200;
    // The file records keep bare pointers into these strings. They are taken only after the list
    // is complete, because growing the vector may move the strings and leave earlier pointers
    // dangling.
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back("T:/f/" + std::to_string(i));
        WriteHostFile("f/" + std::to_string(i), Content(i));
    }
    for (uint32_t ops : {1u, 4u}) {
        Order order;
        std::vector<ScatterLoadFile> files(kFiles);
        for (int i = 0; i < kFiles; ++i) {
            files[i].mpFilePath = paths[i].c_str();
            files[i].mpCallback = &Order::Note;
            files[i].mpCallbackData = &order;
        }
        {
            // The inner scope destroys the loader before the results, the callback data and the
            // file list are examined or go away.
            ScatterLoad load(files.data(), kFiles, 0, &mBuffers, ops);
            Wait(load);
        }
        // Must stop the test on a mismatch, as order.loaded is indexed up to kFiles below.
        ASSERT_EQ(order.loaded.size(), size_t(kFiles)) << ops;
        for (int i = 0; i < kFiles; ++i) {
            ASSERT_TRUE(files[i].mbLoaded);
            EXPECT_EQ(std::string(static_cast<char*>(files[i].mpAddr), files[i].mFileSize), Content(i));
            if (ops == 1) {
                EXPECT_EQ(order.loaded[i], i) << "one operation loads in list order";
            }
        }
        FreeBuffers(files);
    }
    EXPECT_EQ(mBuffers.Live(), 0);
}

TEST_F(ScatterLoadTest, PaddingCallerBuffersAndMissingFiles) {
    WriteHostFile("f/0", std::string(100, 'x'));
    WriteHostFile("f/1", "short");
    char own[64];
    // The filler shows how far the loader writes: after the five bytes of "short" the sixth must
    // still be '#', even with padding requested.
    std::memset(own, '#', sizeof own);
    std::vector<ScatterLoadFile> files(3);
    files[0].mpFilePath = "T:/f/0";
    files[1].mpFilePath = "T:/f/1";
    files[1].mpAddr = own;
    // On the way in this is the room in the caller's buffer; after loading it holds the file's
    // size, here 5 instead of 64.
    files[1].mFileSize = sizeof own;
    files[2].mpFilePath = "T:/f/missing";
    files[2].mFileSize = 0;
    {
        ScatterLoad load(files.data(), 3, ScatterLoad::kLoadFlagPadBuffers, &mBuffers, 2);
        Wait(load);
    }
    ASSERT_TRUE(files[0].mbLoaded);
    EXPECT_EQ(files[0].mFileSize, 100u);
    ASSERT_EQ(mBuffers.sizes.size(), 1u) << "only the file without a buffer gets one";
    // Padding enlarges the block, not the reported size: the 100-byte file gets 120 bytes while
    // mFileSize stays 100.
    EXPECT_EQ(mBuffers.sizes[0], 120u);
    ASSERT_TRUE(files[1].mbLoaded);
    EXPECT_EQ(files[1].mpAddr, own);
    EXPECT_EQ(files[1].mFileSize, 5u) << "reports the file's real size";
    EXPECT_EQ(std::string(own, 6), "short#");
    EXPECT_FALSE(files[2].mbLoaded);
    EXPECT_EQ(files[2].mpAddr, nullptr);
    mBuffers.Free(files[0].mpAddr, 0);
    EXPECT_EQ(mBuffers.Live(), 0);
}

TEST_F(ScatterLoadTest, CompletesAtOnceWithNothingAccepted) {
    std::vector<ScatterLoadFile> files(2);
    files[0].mpFilePath = "T:/nothing";
    files[1].mpFilePath = "T:/nothing/either";
    {
        // Sorting asks for each location first, so neither file is accepted.
        ScatterLoad load(files.data(), 2, ScatterLoad::kLoadFlagSortByLocation, &mBuffers, 4);
        // Asked without a deadline and without waiting first: a load that accepted nothing has to
        // be complete as soon as it is constructed.
        EXPECT_TRUE(load.GetStatus());
    }
    // A null list is valid together with a count of zero.
    ScatterLoad empty(nullptr, 0, 0, &mBuffers, 4);
    EXPECT_TRUE(empty.GetStatus());
}

TEST_F(ScatterLoadTest, AFileWithoutABufferIsSkippedAndReported) {
    // The expected count of one needs assertions compiled in.
    ZQ_NEEDS_ASSERTIONS();
    WriteHostFile("f/0", "data");
    std::vector<ScatterLoadFile> files(1);
    files[0].mpFilePath = "T:/f/0";
    // Set before the loader exists, because loading starts in its constructor.
    mBuffers.refuse = true;
    AssertCount asserts;
    {
        ScatterLoad load(files.data(), 1, 0, &mBuffers, 1);
        // Completion is still required: a file that gets no buffer is skipped and must not keep
        // the load waiting.
        Wait(load);
    }
    EXPECT_FALSE(files[0].mbLoaded);
    EXPECT_EQ(files[0].mpAddr, nullptr);
    EXPECT_EQ(asserts.Count(), 1);
}

}  // namespace
