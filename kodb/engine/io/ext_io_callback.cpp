// File streams over the asynchronous file system.
#include "kodb/engine/io/ext_io_callback.h"

#include <cstring>

#include "engine/filesys/async_op.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/queries.h"
#include "kodb/engine/base/kdb_assert.h"

namespace Vy::Kodb {
namespace fs = qv::core::filesys;

namespace {

fs::Handle* OpenFile(const char* path, uint32_t flags) {
    fs::AsyncOp op;
    op.Open(path, flags);
    if (op.GetStatus(Vy::Thread::kTimeoutNone) != fs::AsyncOp::OPSTATUS_COMPLETE) return nullptr;
    return op.GetResultHandle();
}

}  // namespace

KDbError ExtIoCallback::Open(unsigned, bool read) {
    if (mHandle != nullptr) return KDB_ERROR_BADARG;
    mWriting = !read;
    mWriteFailed = false;
    // A save goes to "<name>.tmp" and takes the file's name only once every
    // byte is written, so a failed save leaves no half a database behind.
    if (mWriting && (fs::Exists(mPath) || !TemporaryPath(mTemporary))) return KDB_ERROR_IO;
    const char* path = mWriting ? mTemporary : mPath;
    const uint32_t flags = read ? 0u : uint32_t(fs::FOPEN_WRITE | fs::FOPEN_CREATE_ALWAYS);
    mHandle = OpenFile(path, flags);
    if (mHandle == nullptr && !read) {
        char source[kMaxPath];
        char directory[kMaxPath];
        char fileName[kMaxPath];
        std::memcpy(source, mPath, sizeof source);
        GetDirectoryPath(source, directory, fileName);
        fs::CreateDirectory(directory);
        mHandle = OpenFile(path, flags);
    }
    mPosition = mBaseOffset;
    return mHandle != nullptr ? KDB_ERROR_NONE : KDB_ERROR_IO;
}

KDbError ExtIoCallback::Close() {
    if (mHandle == nullptr) return KDB_ERROR_BADARG;
    fs::AsyncOp op;
    const bool commit = mWriting && !mWriteFailed;
    // A save ends in the file system's replacing commit, the one every saver
    // uses: the file takes its name only once its bytes are on the storage.
    if (commit)
        op.CloseReplacing(mHandle, mTemporary, mPath);
    else
        op.Close(mHandle);
    mHandle = nullptr;
    bool ok = op.GetStatus(Vy::Thread::kTimeoutNone) == fs::AsyncOp::OPSTATUS_COMPLETE;
    if (mWriting) {
        ok = ok && commit;
        if (!commit) fs::Delete(mTemporary);
        // A commit that failed after the rename (the directory's sync) leaves
        // the file in place; the open found no file of the name, so a failed
        // save takes its own away and leaves none, as it answered.
        if (commit && !ok) fs::Delete(mPath);
        mWriting = false;
    }
    return ok ? KDB_ERROR_NONE : KDB_ERROR_IO;
}

bool ExtIoCallback::TemporaryPath(char* out) const {
    const size_t length = std::strlen(mPath);
    if (length + sizeof ".tmp" > sizeof mTemporary) return false;
    std::memcpy(out, mPath, length);
    std::memcpy(out + length, ".tmp", sizeof ".tmp");
    return true;
}

KDbError ExtIoCallback::Read(void* buffer, unsigned size, unsigned* done) {
    *done = 0;
    if (mHandle == nullptr) return KDB_ERROR_BADARG;
    fs::AsyncOp op;
    op.Read(mHandle, buffer, mPosition, size);
    if (op.GetStatus(Vy::Thread::kTimeoutNone) != fs::AsyncOp::OPSTATUS_COMPLETE) return KDB_ERROR_IO;
    *done = unsigned(op.GetResultSize());
    mPosition += *done;
    return KDB_ERROR_NONE;
}

KDbError ExtIoCallback::Write(void* buffer, unsigned size, unsigned* done) {
    *done = 0;
    if (mHandle == nullptr) return KDB_ERROR_BADARG;
    fs::AsyncOp op;
    op.Write(mHandle, buffer, mPosition, size);
    if (op.GetStatus(Vy::Thread::kTimeoutNone) != fs::AsyncOp::OPSTATUS_COMPLETE) {
        mWriteFailed = true;
        return KDB_ERROR_IO;
    }
    *done = unsigned(op.GetResultSize());
    mPosition += *done;
    if (*done != size) mWriteFailed = true;
    return KDB_ERROR_NONE;
}

KDbError ExtIoCallback::Seek(int delta) {
    if (mHandle == nullptr) return KDB_ERROR_BADARG;
    const uint64_t target = mPosition + uint64_t(int64_t(delta));
    if (delta < 0 && (uint64_t(-int64_t(delta)) > mPosition || target < mBaseOffset)) return KDB_ERROR_IO;
    mPosition = target;
    return KDB_ERROR_NONE;
}

unsigned ExtIoCallback::GetPaddingSize(unsigned) { return 0; }

void ExtIoCallback::SetFileName(const char* path) {
    KDB_ASSERT(path != nullptr && std::strlen(path) < size_t(kMaxPath), "The path should fit in 260 bytes");
    if (path == nullptr) {
        mPath[0] = 0;
        return;
    }
    std::strncpy(mPath, path, kMaxPath - 1);
    mPath[kMaxPath - 1] = 0;
}

void ExtIoCallback::GetDirectoryPath(char* source, char* directory, char* fileName) {
    KDB_ASSERT(directory != nullptr, "The path buffer should not be NULL!");
    KDB_ASSERT(fileName != nullptr, "The file buffer should not be NULL!");
    if (source == nullptr || directory == nullptr || fileName == nullptr) return;
    for (char* c = source; *c != 0; ++c)
        if (*c == '/') *c = '\\';
    const char* lastSlash = std::strrchr(source, '\\');
    if (lastSlash == nullptr) {
        directory[0] = 0;
        std::strcpy(fileName, source);
        return;
    }
    const size_t split = size_t(lastSlash - source) + 1;
    std::memcpy(directory, source, split);
    directory[split] = 0;
    std::strcpy(fileName, source + split);
}

}  // namespace Vy::Kodb
