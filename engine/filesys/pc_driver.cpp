// The drive driver over the host's file calls (platform/file).
#include "engine/filesys/pc_driver.h"

#include <atomic>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "engine/stdc/string_functions.h"
#include "platform/file/native_file.h"
#include "platform/file/replacing_file_stream.h"

namespace qv::core::filesys {
namespace {

// Host paths are longer than drive paths by the drive's directory.
constexpr size_t kHostPathSize = 1024;

// One record per open file, made in Open and freed by CloseChecked or CommitReplacing. The driver
// handle the other methods receive is a pointer to it.
struct OpenFile {
    int descriptor;
    // Where the next Read or Write starts. It moves on by the bytes actually transferred, and Seek
    // sets it outright.
    uint64_t position;
    // The size the open saw, handed to the first size request (the one that
    // follows every open) instead of asking the system again. Any write or
    // resize drops it, and later requests always ask the system.
    uint64_t sizeAtOpen;
    // Atomic so that GetSize can take the flag and clear it in one step.
    std::atomic<bool> sizeAtOpenFresh;
};

// Holds the open directory between FindFirst and FindClose. FindNext reads from the same one, so
// each call goes on where the last stopped.
struct FindRecord {
    platform::NativeDir* dir;
};

void ToFindData(const platform::NativeDirEntry& entry, DeviceDriver::FindData* findData) {
    findData->mAttributes = (entry.readOnly ? DeviceDriver::FindData::kAttributeReadOnly : 0u) |
                            (entry.directory ? DeviceDriver::FindData::kAttributeDirectory : 0u);
    findData->mCreationTime = entry.creationTime;
    findData->mLastAccessTime = entry.lastAccessTime;
    findData->mLastWriteTime = entry.lastWriteTime;
    findData->mSize = entry.size;
    // The last byte is set to zero whatever the copy did, so a name too long for the field is cut
    // and still terminated.
    stdc::StringnCopy(findData->mName, entry.name, sizeof(findData->mName));
    findData->mName[sizeof(findData->mName) - 1] = '\0';
}

}  // namespace

PCFileDeviceDriver::PCFileDeviceDriver(const char* deviceName, const char* root)
    : DeviceDriver(deviceName), mpRoot(root != nullptr ? root : "/") {}

// Every path-taking method goes through here before it touches the host. False means the path was
// refused, and `out` must then not be used.
bool PCFileDeviceDriver::ToHostPath(const char* path, char* out, size_t outSize) const {
    return MapDrivePath(GetName(), mpRoot, path, out, outSize);
}

// Returns an OpenFile record as the driver handle, or null when the path is refused, the host open
// fails or memory runs out.
void* PCFileDeviceDriver::Open(const char* path, uint32_t openFlags, void** parentHandle) {
    if (parentHandle != nullptr) *parentHandle = nullptr;
    char hostPath[kHostPathSize];
    if (!ToHostPath(path, hostPath, sizeof(hostPath))) return nullptr;
    platform::NativeOpenRequest request;
    request.write = (openFlags & FOPEN_WRITE) != 0;
    // Creation is one choice held in several bits, so it is masked out and compared as a whole. A
    // value without a case of its own opens an existing file.
    switch (openFlags & FOPEN_CREATION_MASK) {
        case FOPEN_CREATE_NEW: request.mode = platform::NativeCreateMode::kCreateNew; break;
        case FOPEN_TRUNCATE: request.mode = platform::NativeCreateMode::kTruncateExisting; break;
        case FOPEN_CREATE_ALWAYS: request.mode = platform::NativeCreateMode::kCreateAlways; break;
        default: request.mode = platform::NativeCreateMode::kOpenExisting; break;
    }
    request.sequential = (openFlags & FOPEN_SEQUENTIAL) != 0;
    request.unbuffered = (openFlags & FOPEN_NO_BUFFERING) != 0;
    uint64_t size = 0;
    const int descriptor = platform::OpenNativeFile(hostPath, request, &size);
    if (descriptor < 0) return nullptr;
    void* memory = Manager::Allocate(sizeof(OpenFile));
    // The descriptor is already open here and no record owns it yet, so it has to be closed or it
    // would leak.
    if (memory == nullptr) {
        platform::CloseNativeFile(descriptor);
        return nullptr;
    }
    return new (memory) OpenFile{descriptor, 0, size, true};
}

void PCFileDeviceDriver::Close(void* driverHandle) { CloseChecked(driverHandle); }

// A null handle counts as closed. Otherwise the record is freed even when the host reports a
// failed close, so the handle must not be used again after either result.
bool PCFileDeviceDriver::CloseChecked(void* driverHandle) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    if (file == nullptr) return true;
    const bool closed = platform::CloseNativeFile(file->descriptor);
    file->~OpenFile();
    Manager::Free(file);
    return closed;
}

// Unlike CloseChecked, a null handle is a failure here: nothing was flushed.
bool PCFileDeviceDriver::Flush(void* driverHandle) {
    const OpenFile* file = static_cast<const OpenFile*>(driverHandle);
    return file != nullptr && platform::FlushNativeFile(file->descriptor);
}

// Ends the life of any handle that is not null, whether the commit succeeds or not. The caller
// must not close it afterwards.
bool PCFileDeviceDriver::CommitReplacing(void* driverHandle, const char* temporaryPath, const char* path) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    if (file == nullptr) return false;
    // Through the driver's own flush first: a driver built on this one sees
    // the bytes go to the storage, and may refuse them.
    const bool flushed = Flush(driverHandle);
    // Copied out before the record is freed. From here this method owns the descriptor and either
    // closes it or passes it on to the platform commit.
    const int descriptor = file->descriptor;
    file->~OpenFile();
    Manager::Free(file);
    char temporaryHost[kHostPathSize];
    char host[kHostPathSize];
    if (temporaryPath == nullptr || path == nullptr || !ToHostPath(temporaryPath, temporaryHost, sizeof(temporaryHost)) ||
        !ToHostPath(path, host, sizeof(host))) {
        platform::CloseNativeFile(descriptor);
        return false;
    }
    // A failed flush is passed on instead of returning early, so the platform commit learns of it
    // and still receives the descriptor.
    return platform::CommitReplacing(flushed, descriptor, temporaryHost, host);
}

// Returns the bytes read, which may be fewer than asked. At position 100, a request for 64 that
// yields 20 returns 20 and leaves the position at 120. On failure the position stays where it was.
int64_t PCFileDeviceDriver::Read(void* driverHandle, void* buffer, uint32_t size, DeviceDriver*, void*) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    const int64_t count = platform::ReadNativeFileAt(file->descriptor, buffer, size, file->position);
    QV_ASSERT_MSG(count >= 0, "read failed.  errno %d", platform::LastNativeFileError());
    if (count < 0) return kIOFailed;
    file->position += static_cast<uint64_t>(count);
    return count;
}

int64_t PCFileDeviceDriver::Write(void* driverHandle, const void* buffer, uint32_t size, DeviceDriver*,
                                  void*) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    // Dropped before the write and not after it, so even a write that fails makes the next GetSize
    // ask the system.
    file->sizeAtOpenFresh.store(false, std::memory_order_relaxed);
    const int64_t count = platform::WriteNativeFileAt(file->descriptor, buffer, size, file->position);
    QV_ASSERT_MSG(count >= 0, "write failed.  errno %d", platform::LastNativeFileError());
    if (count < 0) return kIOFailed;
    // Advances by what was written, not by `size`, so after a short write the next one continues
    // right behind the last byte stored.
    file->position += static_cast<uint64_t>(count);
    return count;
}

uint64_t PCFileDeviceDriver::Seek(void* driverHandle, uint64_t offset, int whence, DeviceDriver*, void*) {
    QV_ASSERT_MSG(whence == FSEEK_BEGIN, "whence == FSEEK_BEGIN");
    // Only offsets from the start are taken, and only those that fit a signed 64-bit value. No
    // check is made against the file size.
    if (whence != FSEEK_BEGIN || offset > static_cast<uint64_t>(INT64_MAX)) return kSeekFailed;
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    file->position = offset;
    return offset;
}

uint64_t PCFileDeviceDriver::GetSize(void* driverHandle) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    // The exchange reads and clears the flag together, so of two threads asking at once only one
    // gets the remembered size and the other asks the system.
    if (file->sizeAtOpenFresh.exchange(false, std::memory_order_relaxed)) return file->sizeAtOpen;
    uint64_t size = 0;
    // A failed request gives 0, which a caller cannot tell from an empty file.
    if (!platform::GetNativeFileSize(file->descriptor, &size)) return 0;
    return size;
}

bool PCFileDeviceDriver::Resize(void* driverHandle, uint64_t size) {
    OpenFile* file = static_cast<OpenFile*>(driverHandle);
    file->sizeAtOpenFresh.store(false, std::memory_order_relaxed);
    // The position is kept: transfers name their own position.
    return platform::ResizeNativeFile(file->descriptor, size);
}

// The two failures differ for the caller: the file system's Save tries the next search location
// after kNotCreated, but stops at kFailed.
DeviceDriver::SaveResult PCFileDeviceDriver::Save(const char* path, const void* data, uint64_t size) {
    char hostPath[kHostPathSize];
    if (!ToHostPath(path, hostPath, sizeof(hostPath))) return SaveResult::kNotCreated;
    bool created = false;
    if (platform::SaveNativeFileReplacing(hostPath, data, size, &created)) return SaveResult::kSaved;
    return created ? SaveResult::kFailed : SaveResult::kNotCreated;
}

// A refused path ends the expression before the host call, so the unusable buffer is never passed
// on. MakeDir and RemoveDir work the same way.
bool PCFileDeviceDriver::Delete(const char* path) {
    char hostPath[kHostPathSize];
    return ToHostPath(path, hostPath, sizeof(hostPath)) && platform::DeleteNativeFile(hostPath);
}

// Both paths are mapped with this drive's name, so a new path with another drive's prefix is
// refused and nothing is moved between drives.
bool PCFileDeviceDriver::Rename(const char* oldPath, const char* newPath) {
    char oldHost[kHostPathSize];
    char newHost[kHostPathSize];
    return ToHostPath(oldPath, oldHost, sizeof(oldHost)) && ToHostPath(newPath, newHost, sizeof(newHost)) &&
           platform::RenameNativeFile(oldHost, newHost);
}

bool PCFileDeviceDriver::MakeDir(const char* path) {
    char hostPath[kHostPathSize];
    return ToHostPath(path, hostPath, sizeof(hostPath)) && platform::MakeNativeDirectory(hostPath);
}

bool PCFileDeviceDriver::RemoveDir(const char* path) {
    char hostPath[kHostPathSize];
    return ToHostPath(path, hostPath, sizeof(hostPath)) && platform::RemoveNativeDirectory(hostPath);
}

void* PCFileDeviceDriver::FindFirst(const char* searchPath, FindData* findData) {
    if (searchPath == nullptr || findData == nullptr) return nullptr;
    // The last part is the name pattern, the rest the directory.
    size_t split = stdc::StringLength(searchPath);
    while (split > 0 && !IsSeparator(searchPath[split - 1]) && searchPath[split - 1] != ':') --split;
    const char* pattern = searchPath + split;
    // A path that ends in a separator or colon names no pattern and is refused.
    if (pattern[0] == '\0') return nullptr;
    char directory[kMaxDriverPathLength];
    PathBuilder builder(directory, sizeof(directory));
    // The directory part has no terminator of its own inside `searchPath`, so it is copied by
    // length. One that does not fit is refused, not cut.
    if (!builder.Append(searchPath, split).Ok()) return nullptr;
    char hostPath[kHostPathSize];
    if (!ToHostPath(directory, hostPath, sizeof(hostPath))) return nullptr;
    platform::NativeDir* dir = platform::OpenNativeDirectory(hostPath, pattern);
    if (dir == nullptr) return nullptr;
    platform::NativeDirEntry entry;
    if (!platform::NextNativeDirEntry(dir, &entry)) {
        platform::CloseNativeDirectory(dir);
        return nullptr;
    }
    void* memory = Manager::Allocate(sizeof(FindRecord));
    if (memory == nullptr) {
        platform::CloseNativeDirectory(dir);
        return nullptr;
    }
    // Filled in only after the last step that can fail, so a null result leaves the caller's
    // `findData` untouched.
    ToFindData(entry, findData);
    return new (memory) FindRecord{dir};
}

// False at the end of the entries does not close the search; the handle stays valid until
// FindClose.
bool PCFileDeviceDriver::FindNext(void* findHandle, FindData* findData) {
    FindRecord* record = static_cast<FindRecord*>(findHandle);
    if (record == nullptr || findData == nullptr) return false;
    platform::NativeDirEntry entry;
    if (!platform::NextNativeDirEntry(record->dir, &entry)) return false;
    ToFindData(entry, findData);
    return true;
}

// Closes the directory before freeing the record that holds its pointer. The handle is invalid
// afterwards.
bool PCFileDeviceDriver::FindClose(void* findHandle) {
    FindRecord* record = static_cast<FindRecord*>(findHandle);
    if (record == nullptr) return false;
    platform::CloseNativeDirectory(record->dir);
    Manager::Free(record);
    return true;
}

}  // namespace qv::core::filesys
