// The scatter loader. Each operation record walks open -> read -> close for
// one file and then takes the next file index; the record that retires last
// posts the completion, so that completion means every record is idle.
#include "engine/filesys/scatter_load.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/queries.h"
#include "engine/thread/thread.h"
#include "platform/file/native_file.h"

namespace qv::core::filesys {

// The loader's working state for one accepted file. The caller's entry is written only once the
// file has loaded.
struct ScatterLoad::FileRecord {
    // Points into the caller's array, which must therefore outlive the load.
    ScatterLoadFile* mpFile;
    char* mpPath;  // file-system copy of the path
    // The caller's buffer, or one from the allocator once the file is open and its size known.
    void* mpBuffer;
    // The sort key; it stays 0 when the load is not sorted by location.
    uint64_t mLocation;
    uint64_t mFileSize;
    // How much the read asks for. For buffers allocated here it can exceed the file size through
    // padding and sector rounding.
    uint64_t mBufferSize;
    uint32_t mAlignment;
    bool mbOwnBuffer;  // allocated here, freed again when the load fails
};

// One lane of the load: a single AsyncOp reused for each step of each file, so a lane has at most
// one operation under way.
struct ScatterLoad::OpRecord {
    enum Stage : int { kOpening = 0, kReading = 1, kClosing = 2 };

    AsyncOp mOp;
    Handle* mpHandle = nullptr;
    FileRecord* mpFile = nullptr;
    ScatterLoad* mpOwner = nullptr;
    // Names the operation under way, which is how the shared callback knows what has just
    // finished.
    Stage mStage = kOpening;
    // Carries the result of the read over the close, since the file is reported only after that.
    bool mbReadOk = false;
};

namespace {

constexpr int kAllocateRetryMs = 1;
constexpr int kAllocateTimeoutMs = 1000;

// Zero and values that are not a power of two become 4. For 12, 12 & 11 is 8, so the result is 4;
// for 16, 16 & 15 is 0, so 16 is kept.
uint32_t ValidAlignment(uint32_t alignment) {
    return (alignment == 0 || (alignment & (alignment - 1)) != 0) ? 4 : alignment;
}

// The length includes the terminator. The copy lets the caller drop its path string once the
// constructor returns.
char* CopyPath(const char* path) {
    const size_t length = std::strlen(path) + 1;
    auto* copy = static_cast<char*>(Manager::Allocate(length));
    if (copy != nullptr) std::memcpy(copy, path, length);
    return copy;
}

}  // namespace

// Filters the list into records, sorts them if asked and starts the first operations. An entry
// that fails a check is skipped with its mbLoaded untouched, and the others still load.
ScatterLoad::ScatterLoad(ScatterLoadFile* files, uint32_t fileCount, uint32_t loadFlags,
                         Vy::Allocator::ICoreAllocator* allocator, uint32_t maxConcurrentOps)
    : mLoadFlags(loadFlags), mpAllocator(allocator) {
    QV_ASSERT_MSG(maxConcurrentOps > 0, "ScatterLoad needs at least one operation");
    if (fileCount > 0) {
        mpFiles = static_cast<FileRecord*>(Manager::Allocate(sizeof(FileRecord) * fileCount));
        QV_ASSERT_MSG(mpFiles != nullptr, "ScatterLoad: no memory for the file records");
    }
    for (uint32_t i = 0; mpFiles != nullptr && i < fileCount; ++i) {
        ScatterLoadFile* file = &files[i];
        QV_ASSERT_MSG(file->mpFilePath != nullptr, "ScatterLoadFile: File Path is NULL.");
        if (file->mpFilePath == nullptr) continue;
        uint64_t location = 0;
        uint64_t size = 0;
        // Sorting needs the location up front, so each file is opened and closed here on the
        // calling thread. One that cannot be opened is skipped.
        if ((loadFlags & kLoadFlagSortByLocation) != 0 && !GetLocationAndSize(file->mpFilePath, &location, &size))
            continue;
        FileRecord record{file, nullptr, file->mpAddr, location, 0, 0, ValidAlignment(file->mAlignment), false};
        if (file->mpAddr != nullptr) {
            QV_ASSERT_MSG(file->mFileSize != 0, "ScatterLoadFile: Buffer size cannot be zero");
            if (file->mFileSize == 0) continue;
            record.mBufferSize = file->mFileSize;
        } else {
            QV_ASSERT_MSG(allocator != nullptr, "ScatterLoadFile: Allocator pointer passed to ScatterLoad is NULL.");
            QV_ASSERT_MSG(file->mFileSize == 0,
                          "ScatterLoadFile: File size must be zero when the buffer is not pre-allocated.");
            if (allocator == nullptr || file->mFileSize != 0) continue;
        }
        record.mpPath = CopyPath(file->mpFilePath);
        if (record.mpPath == nullptr) continue;
        // Stored only after all checks, so the records stay dense: five entries with two refused
        // fill indices 0 to 2.
        mpFiles[mNumFiles++] = record;
    }

    if ((loadFlags & kLoadFlagSortByLocation) != 0) {
        // Insertion sort: stable, so files at one location keep list order.
        for (uint32_t i = 1; i < mNumFiles; ++i) {
            const FileRecord moving = mpFiles[i];
            uint32_t j = i;
            // Locations 30, 10, 20 become 10, 30, 20 and then 10, 20, 30.
            for (; j > 0 && mpFiles[j - 1].mLocation > moving.mLocation; --j) mpFiles[j] = mpFiles[j - 1];
            mpFiles[j] = moving;
        }
    }

    // Never more lanes than files: 8 allowed operations and 3 files make 3.
    const uint32_t wanted = maxConcurrentOps < mNumFiles ? maxConcurrentOps : mNumFiles;
    if (wanted > 0) mpOps = static_cast<OpRecord*>(Manager::Allocate(sizeof(OpRecord) * wanted));
    if (mpOps == nullptr) {
        // Nothing to load (or nothing to load it with): complete at once.
        mCompletion.Post();
        return;
    }
    mNumOps = wanted;
    for (uint32_t i = 0; i < mNumOps; ++i) {
        OpRecord* record = new (&mpOps[i]) OpRecord;
        record->mpOwner = this;
    }
    // Set to the full count before the first start. Counting up while starting would let an early
    // lane retire, reach zero and post completion with others still to begin.
    mActiveOps.store(mNumOps);
    for (uint32_t i = 0; i < mNumOps; ++i) StartNext(&mpOps[i]);
}

// Operations and paths are freed here, so every lane must be idle, which a true GetStatus proves.
// Buffers of loaded files are not freed; they belong to the caller by then.
ScatterLoad::~ScatterLoad() {
    QV_ASSERT_MSG(mCompleteFlag,
                  "Even if all the files have finished loading. call GetStatus() without blocking one time before "
                  "destroying the ScatterLoad object");
    for (uint32_t i = 0; i < mNumOps; ++i) mpOps[i].~OpRecord();
    Manager::Free(mpOps);
    for (uint32_t i = 0; i < mNumFiles; ++i) Manager::Free(mpFiles[i].mpPath);
    Manager::Free(mpFiles);
}

// Completion is posted once and a successful wait uses it up, so the flag keeps the answer for
// later calls.
bool ScatterLoad::GetStatus(const Vy::Thread::ThreadTime& timeoutAbsolute) {
    if (mCompleteFlag) return true;
    if (mCompletion.Wait(timeoutAbsolute) >= 0) mCompleteFlag = true;
    return mCompleteFlag;
}

void ScatterLoad::StartNext(OpRecord* record) {
    // The atomic step gives each lane its own file. With 3 files and 2 lanes, indices 0 to 2 are
    // loaded, and 3 and 4 retire the lanes.
    const uint32_t index = mNextFile.fetch_add(1);
    if (index < mNumFiles) {
        record->mpFile = &mpFiles[index];
        record->mpHandle = nullptr;
        record->mStage = OpRecord::kOpening;
        record->mbReadOk = false;
        // The record is fully set before this call, because the callback reads it and may run on
        // another thread.
        record->mOp.Open(record->mpFile->mpPath, record->mpFile->mpFile->mOpenFlags, OpDoneCallback, record, 0);
        return;
    }
    // Nothing left for this record. The last one to retire reports the load
    // complete; that is its final touch of the loader.
    if (mActiveOps.fetch_sub(1) == 1) mCompletion.Post();
}

// Blocks the thread that runs the callback while memory is short: up to 1001 attempts with 1000
// sleeps of 1 ms between them.
bool ScatterLoad::AllocateBuffer(FileRecord* file) {
    for (int waited = 0;; waited += kAllocateRetryMs) {
        file->mpBuffer = mpAllocator->Alloc(file->mBufferSize, file->mpPath, 1, file->mAlignment);
        if (file->mpBuffer != nullptr) {
            file->mbOwnBuffer = true;
            return true;
        }
        if (waited >= kAllocateTimeoutMs) break;
        Vy::Thread::Sleep(kAllocateRetryMs);
    }
    QV_FAIL_MSG("Timeout expired trying to allocate a buffer for file %s", file->mpPath);
    return false;
}

// A file that failed after its open leaves its ScatterLoadFile unchanged.
void ScatterLoad::ReleaseFile(FileRecord* file) {
    // Only a buffer allocated here is freed. One from the caller stays with the caller, and in
    // that case there may be no allocator at all.
    if (file->mbOwnBuffer) mpAllocator->Free(file->mpBuffer, file->mBufferSize);
    file->mpBuffer = file->mpFile->mpAddr;
    file->mbOwnBuffer = false;
}

// Each finished operation starts the next on the same AsyncOp, so a file moves on without any
// thread waiting for it.
void ScatterLoad::OpDoneCallback(AsyncOp* op) {
    auto* record = static_cast<OpRecord*>(op->GetUserData());
    ScatterLoad* self = record->mpOwner;
    FileRecord* file = record->mpFile;
    switch (record->mStage) {
        case OpRecord::kOpening: {
            record->mpHandle = op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE ? op->GetResultHandle() : nullptr;
            // Nothing was opened, so there is nothing to close or release and the lane goes
            // straight to the next file.
            if (record->mpHandle == nullptr) {
                self->StartNext(record);
                return;
            }
            file->mFileSize = GetSize(record->mpHandle);
            if (file->mpFile->mpAddr == nullptr) {
                file->mBufferSize = file->mFileSize;
                if ((self->mLoadFlags & kLoadFlagPadBuffers) != 0) file->mBufferSize += kPadBytes;
                if ((file->mpFile->mOpenFlags & FOPEN_NO_BUFFERING) != 0) {
                    // Unbuffered reads move whole sectors into sector-aligned memory.
                    const uint64_t sector = platform::GetNativeBytesPerSector();
                    // Rounds up to whole sectors: with 4096-byte sectors, 5000 bytes become 9095 /
                    // 4096 * 4096 = 8192.
                    file->mBufferSize = (file->mBufferSize + sector - 1) / sector * sector;
                    if (file->mAlignment < sector) file->mAlignment = static_cast<uint32_t>(sector);
                }
            }
            record->mStage = OpRecord::kReading;
            if (file->mpFile->mpAddr == nullptr && !self->AllocateBuffer(file)) {
                // Skipped: no buffer to read into.
                record->mStage = OpRecord::kClosing;
                // mbReadOk is still false from StartNext, so the closing step treats the file as
                // failed.
                op->Close(record->mpHandle, OpDoneCallback, record, 0);
                return;
            }
            op->Read(record->mpHandle, file->mpBuffer, 0, file->mBufferSize, OpDoneCallback, record, 0);
            return;
        }
        case OpRecord::kReading: {
            // The read asks for the whole buffer, so a short result can be complete. A 5000-byte
            // file needs 5000 bytes in an 8192-byte buffer, but only 1000 in a caller's 1000-byte
            // one.
            const uint64_t expected = file->mFileSize < file->mBufferSize ? file->mFileSize : file->mBufferSize;
            record->mbReadOk = op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE && op->GetResultSize() >= expected;
            record->mStage = OpRecord::kClosing;
            // Closed after a failed read as well, so the handle never outlives its file's turn.
            op->Close(record->mpHandle, OpDoneCallback, record, 0);
            return;
        }
        case OpRecord::kClosing: {
            record->mpHandle = nullptr;
            if (record->mbReadOk) {
                ScatterLoadFile* out = file->mpFile;
                // The size of the file itself, without padding or rounding.
                out->mFileSize = file->mFileSize;
                out->mpAddr = file->mpBuffer;
                out->mbLoaded = true;
                // Runs after the entry is filled in and before this lane takes another file, so a
                // slow callback holds up the lane.
                if (out->mpCallback != nullptr) out->mpCallback(out, out->mpCallbackData);
            } else {
                self->ReleaseFile(file);
            }
            self->StartNext(record);
            return;
        }
    }
}

}  // namespace qv::core::filesys
