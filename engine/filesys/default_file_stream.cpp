// DefaultFileStream over the host's file calls.
#include "engine/core/debug/assert.h"
#include "engine/filesys/file_stream.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/path_text.h"
#include "platform/file/native_file.h"

namespace qv::core::filesys {
namespace {

// Carries a synchronous stream's calls to the host's file functions, with the one handle in
// mFileHandle as its state. Open turns the path into a host path and sets the handle, and Close
// resets it to NULL_HANDLE, after which the stream can be opened again. Reads, writes and seeks in
// between share the host's file position.
constexpr size_t kHostPathSize = 1024;

// A drive path of the host's one drive becomes its host path; anything
// without a device is already a host path.
bool ToHostPath(const char* path, char* out, size_t outSize) {
    if (DevicePrefixLength(path) == 0) return PathBuilder(out, outSize).Append(path).Ok();
    return MapDrivePath("C:", "/", path, out, outSize);
}

}  // namespace

// Returns 0 or -1. A failed open leaves the handle at NULL_HANDLE, so another attempt may follow.
int DefaultFileStream::Open(const char* path, uint32_t openFlags) {
    QV_ASSERT_MSG(mFileHandle == NULL_HANDLE, "mFileHandle == NULL_HANDLE");
    if (mFileHandle != NULL_HANDLE || path == nullptr) return -1;
    char hostPath[kHostPathSize];
    if (!ToHostPath(path, hostPath, sizeof(hostPath))) return -1;
    platform::NativeOpenRequest request;
    request.write = (openFlags & FOPEN_WRITE) != 0;
    // The creation bits are compared as one field, apart from the write flag; any value not listed
    // opens an existing file.
    switch (openFlags & FOPEN_CREATION_MASK) {
        case FOPEN_CREATE_NEW: request.mode = platform::NativeCreateMode::kCreateNew; break;
        case FOPEN_TRUNCATE: request.mode = platform::NativeCreateMode::kTruncateExisting; break;
        case FOPEN_CREATE_ALWAYS: request.mode = platform::NativeCreateMode::kCreateAlways; break;
        default: request.mode = platform::NativeCreateMode::kOpenExisting; break;
    }
    mFileHandle = platform::OpenNativeFile(hostPath, request);
    return mFileHandle != NULL_HANDLE ? 0 : -1;
}

void DefaultFileStream::Close() {
    if (mFileHandle == NULL_HANDLE) return;
    platform::CloseNativeFile(mFileHandle);
    mFileHandle = NULL_HANDLE;
}

// Returns the bytes read, possibly fewer than asked. A host error also gives 0, so the result
// alone does not tell it from the end of the file.
uint64_t DefaultFileStream::Read(void* buffer, unsigned size) {
    QV_ASSERT_MSG(mFileHandle != NULL_HANDLE, "mFileHandle != NULL_HANDLE");
    if (mFileHandle == NULL_HANDLE) return 0;
    const int64_t count = platform::ReadNativeFile(mFileHandle, buffer, size);
    QV_ASSERT_MSG(count >= 0, "success == TRUE");
    return count > 0 ? static_cast<uint64_t>(count) : 0;
}

uint64_t DefaultFileStream::Write(const void* buffer, unsigned size) {
    QV_ASSERT_MSG(mFileHandle != NULL_HANDLE, "mFileHandle != NULL_HANDLE");
    if (mFileHandle == NULL_HANDLE) return 0;
    const int64_t count = platform::WriteNativeFile(mFileHandle, buffer, size);
    QV_ASSERT_MSG(count >= 0, "success == TRUE");
    return count > 0 ? static_cast<uint64_t>(count) : 0;
}

uint64_t DefaultFileStream::Tell() {
    if (mFileHandle == NULL_HANDLE) return 0;
    // Seeking by 0 from the current position reports it without moving; a failure gives 0, like
    // the start.
    const int64_t position = platform::SeekNativeFile(mFileHandle, 0, platform::NativeSeekOrigin::kCurrent);
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

// Returns 0 on success, not the new position. The offset is signed: -16 with kSeekEnd lands 16
// bytes before the end.
int DefaultFileStream::Seek(int64_t offset, SeekOrigin origin) {
    platform::NativeSeekOrigin native;
    switch (origin) {
        case kSeekCurrent: native = platform::NativeSeekOrigin::kCurrent; break;
        case kSeekBegin: native = platform::NativeSeekOrigin::kBegin; break;
        case kSeekEnd: native = platform::NativeSeekOrigin::kEnd; break;
        default: return -1;
    }
    if (mFileHandle == NULL_HANDLE) return -1;
    const bool moved = platform::SeekNativeFile(mFileHandle, offset, native) >= 0;
    QV_ASSERT_MSG(moved, "Seek failed");
    return moved ? 0 : -1;
}

// Zero stands for an empty file, a closed stream or a failed query.
uint64_t DefaultFileStream::Size() {
    uint64_t size = 0;
    if (mFileHandle == NULL_HANDLE || !platform::GetNativeFileSize(mFileHandle, &size)) return 0;
    return size;
}

}  // namespace qv::core::filesys
