// The stream is a glibc cookie stream, so its buffered writes reach the
// disk through WriteNativeFile and the faults planted there.
#include "platform/file/replacing_file_stream.h"

#include <unistd.h>

#include <cerrno>

#include "platform/file/native_file.h"

namespace platform {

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

bool ReplacingFileStream::Open(const char* path) {
    Abandon();
    if (path == nullptr || path[0] == '\0') return false;
    mPath = path;
    mTemporary = mPath + ".tmp";
    NativeOpenRequest request;
    request.write = true;
    request.mode = NativeCreateMode::kCreateAlways;
    mFile = OpenNativeFile(mTemporary.c_str(), request);
    if (mFile < 0) return false;
    cookie_io_functions_t io = {};
    io.write = &ReplacingFileStream::WriteThrough;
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

bool ReplacingFileStream::Commit() {
    if (mFile < 0) return false;
    bool ok = CloseStream() && FlushNativeFile(mFile);
    CloseNativeFile(mFile);
    mFile = -1;
    ok = ok && ReplaceNativeFile(mTemporary.c_str(), mPath.c_str());
    if (!ok) unlink(mTemporary.c_str());
    return ok;
}

void ReplacingFileStream::Abandon() {
    if (mFile < 0) return;
    CloseStream();
    CloseNativeFile(mFile);
    mFile = -1;
    unlink(mTemporary.c_str());
}

bool SaveNativeFileReplacing(const char* path, const void* data, uint64_t size) {
    ReplacingFileStream stream;
    if (!stream.Open(path)) return false;
    if (size != 0 && std::fwrite(data, 1, size, stream.Get()) != size) {
        stream.Abandon();
        return false;
    }
    return stream.Commit();
}

}  // namespace platform
