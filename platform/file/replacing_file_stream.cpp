// The replacing saves: SaveNativeFileReplacing for bytes in memory and the
// stream for writers that produce them piece by piece. Both end in one
// commit, so every saver takes the same steps in the same order.
//
// The stream is a glibc cookie stream, so its buffered writes reach the
// disk through WriteNativeFile and the faults planted there.
#include "platform/file/replacing_file_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file/native_file.h"

namespace platform {
namespace {

constexpr char kTemporarySuffix[] = ".tmp";

// Removes the temporary file after a failed step; the step's error stays
// the one LastNativeFileError reports. One a rename already took is gone.
void RemoveTemporary(const char* temporary) { unlink(temporary); }

int OpenTemporary(const char* temporary) {
    NativeOpenRequest request;
    request.write = true;
    request.mode = NativeCreateMode::kCreateAlways;
    return OpenNativeFile(temporary, request);
}

}  // namespace

bool CommitReplacing(bool ok, int file, const char* temporary, const char* path) {
    ok = ok && FlushNativeFile(file);
    ok = CloseNativeFile(file) && ok;
    if (ok) return ReplaceNativeFile(temporary, path) || (RemoveTemporary(temporary), false);
    RemoveTemporary(temporary);
    return false;
}

ssize_t ReplacingFileStream::WriteThrough(void* cookie, const char* buffer, size_t size) {
    ReplacingFileStream* self = static_cast<ReplacingFileStream*>(cookie);
    const int64_t done = WriteNativeFile(self->mFile, buffer, size);
    // A short count marks the stream as failed; so does any count below the request here.
    if (done < 0 || static_cast<size_t>(done) != size) {
        self->mFailed = true;
        errno = LastNativeFileError() != 0 ? LastNativeFileError() : EIO;
        return done < 0 ? 0 : static_cast<ssize_t>(done);
    }
    return static_cast<ssize_t>(done);
}

// A writer may go back to fill in a header once it knows the sizes.
int ReplacingFileStream::SeekThrough(void* cookie, off64_t* offset, int whence) {
    ReplacingFileStream* self = static_cast<ReplacingFileStream*>(cookie);
    const NativeSeekOrigin origin = whence == SEEK_SET   ? NativeSeekOrigin::kBegin
                                    : whence == SEEK_END ? NativeSeekOrigin::kEnd
                                                         : NativeSeekOrigin::kCurrent;
    const int64_t position = SeekNativeFile(self->mFile, *offset, origin);
    if (position < 0) return -1;
    *offset = position;
    return 0;
}

bool ReplacingFileStream::Open(const char* path) {
    Abandon();
    if (path == nullptr || path[0] == '\0') return false;
    mPath = path;
    mTemporary = mPath + kTemporarySuffix;
    mFile = OpenTemporary(mTemporary.c_str());
    if (mFile < 0) {
        ReleasePaths();
        return false;
    }
    cookie_io_functions_t io = {};
    io.write = &ReplacingFileStream::WriteThrough;
    io.seek = &ReplacingFileStream::SeekThrough;
    mStream = fopencookie(this, "w", io);
    mFailed = false;
    if (mStream == nullptr) {
        Abandon();
        return false;
    }
    return true;
}

bool ReplacingFileStream::CloseStream() {
    bool ok = true;
    if (mStream != nullptr) {
        ok = std::fflush(mStream) == 0 && std::ferror(mStream) == 0;
        ok = std::fclose(mStream) == 0 && ok;
        mStream = nullptr;
    }
    return ok && !mFailed;
}

// A finished stream keeps no memory, so an owner whose destructor never
// runs (a plug-in in its system's memory) loses none.
void ReplacingFileStream::ReleasePaths() {
    std::string().swap(mPath);
    std::string().swap(mTemporary);
}

bool ReplacingFileStream::Commit() {
    if (mFile < 0) return false;
    const bool written = CloseStream();
    const int file = mFile;
    mFile = -1;
    const bool committed = CommitReplacing(written, file, mTemporary.c_str(), mPath.c_str());
    ReleasePaths();
    return committed;
}

void ReplacingFileStream::Abandon() {
    if (mFile < 0) return;
    CloseStream();
    CloseNativeFile(mFile);
    mFile = -1;
    unlink(mTemporary.c_str());
    ReleasePaths();
}

bool SaveNativeFileReplacing(const char* path, const void* data, uint64_t size, bool* created) {
    if (created != nullptr) *created = false;
    char temporary[4096];
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length == 0 || length + sizeof kTemporarySuffix > sizeof temporary) return false;
    std::memcpy(temporary, path, length);
    std::memcpy(temporary + length, kTemporarySuffix, sizeof kTemporarySuffix);
    const int file = OpenTemporary(temporary);
    if (file < 0) return false;
    if (created != nullptr) *created = true;
    const bool written = size == 0 || WriteNativeFile(file, data, size) == static_cast<int64_t>(size);
    return CommitReplacing(written, file, temporary, path);
}

}  // namespace platform
