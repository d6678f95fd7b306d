// Loads a list of whole files into memory with a bounded number of
// asynchronous operations at once. Each operation record opens, reads and
// closes one file after the other, taking the next unstarted file until
// none is left; everything after the constructor runs on device threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/thread/sync/semaphore.h"
#include "engine/thread/thread_types.h"

namespace qv::core::filesys {

class AsyncOp;
struct Handle;

struct ScatterLoadFile {
    using CompletionCallback = void (*)(ScatterLoadFile* file, void* userData);

    const char* mpFilePath = nullptr;
    CompletionCallback mpCallback = nullptr;  // on a worker thread, once loaded
    void* mpCallbackData = nullptr;
    void* mpAddr = nullptr;      // in: caller's buffer or null; out: the file's buffer
    uint64_t mFileSize = 0;      // in: size of the caller's buffer, else 0; out: the file's size
    bool mbLoaded = false;
    uint32_t mOpenFlags = 0;
    uint32_t mAlignment = 0;     // of an allocated buffer; 0 or not a power of two means 4
};

class ScatterLoad {
  public:
    enum LoadFlags : uint32_t {
        // Allocated buffers get this many bytes more, so that an archive
        // entry can be decompressed in place.
        kLoadFlagPadBuffers = 1,
        kLoadFlagSortByLocation = 2,
    };
    static constexpr uint64_t kPadBytes = 20;

    // Starts the first operations and returns at once. Files that cannot be
    // opened (or, when sorting, located) are skipped and left unchanged.
    ScatterLoad(ScatterLoadFile* files, uint32_t fileCount, uint32_t loadFlags,
                Vy::Allocator::ICoreAllocator* allocator, uint32_t maxConcurrentOps);
    // GetStatus must have reported completion first.
    ~ScatterLoad();
    ScatterLoad(const ScatterLoad&) = delete;
    ScatterLoad& operator=(const ScatterLoad&) = delete;

    // True once every file has been dealt with and every operation is idle.
    bool GetStatus(const Vy::Thread::ThreadTime& timeoutAbsolute = Vy::Thread::kTimeoutImmediate);

  private:
    struct FileRecord;
    struct OpRecord;

    static void OpDoneCallback(AsyncOp* op);
    // Opens the next unstarted file with `record`, or retires the record.
    void StartNext(OpRecord* record);
    bool AllocateBuffer(FileRecord* file);
    void ReleaseFile(FileRecord* file);

    bool mCompleteFlag = false;
    uint32_t mNumFiles = 0;
    uint32_t mLoadFlags;
    OpRecord* mpOps = nullptr;
    uint32_t mNumOps = 0;
    std::atomic<uint32_t> mNextFile{0};
    std::atomic<uint32_t> mActiveOps{0};
    FileRecord* mpFiles = nullptr;
    Vy::Thread::Semaphore mCompletion{0};
    Vy::Allocator::ICoreAllocator* mpAllocator;
};

}  // namespace qv::core::filesys
