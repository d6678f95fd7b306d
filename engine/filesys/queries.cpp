// The synchronous file functions.
#include "engine/filesys/queries.h"

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/device_driver.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "engine/filesys/search_locations.h"

namespace qv::core::filesys {
namespace {

Handle* OpenForQuery(const char* path) {
    Device* device = Device::GetInstance(path);
    return device != nullptr ? Handle::Build(path, 0, device) : nullptr;
}

// The device of the fully qualified path, which is left in `buffer`.
Device* Qualify(const char* path, char* buffer) { return Device::GetInstance(path, buffer, kMaxPathLength); }

}  // namespace

bool Exists(const char* path) {
    QV_ASSERT_MSG(path != nullptr, "Invalid File Path");
    if (path == nullptr) return false;
    Handle* handle = OpenForQuery(path);
    Handle::Destroy(handle);
    return handle != nullptr;
}

uint64_t GetSize(const char* path) {
    QV_ASSERT_MSG(path != nullptr, "Invalid File Path ");
    if (path == nullptr) return 0;
    Handle* handle = OpenForQuery(path);
    if (handle == nullptr) return 0;
    const uint64_t size = handle->mSize;
    Handle::Destroy(handle);
    return size;
}

bool GetLocationAndSize(const char* path, uint64_t* location, uint64_t* size) {
    QV_ASSERT_MSG(path != nullptr, "Invalid File Path ");
    if (path == nullptr) return false;
    Handle* handle = OpenForQuery(path);
    if (handle == nullptr) return false;
    if (location != nullptr) *location = handle->mpDriver->QueryLocation(handle->mpDriverHandle);
    if (size != nullptr) *size = handle->mSize;
    Handle::Destroy(handle);
    return true;
}

uint64_t GetSize(const Handle* handle) {
    QV_ASSERT_MSG(handle != nullptr, "Invalid File Handle");
    return handle != nullptr ? handle->mSize : 0;
}

uint64_t GetLocation(const Handle* handle) {
    QV_ASSERT_MSG(handle != nullptr, "Invalid File Handle");
    return handle != nullptr ? handle->mpDriver->QueryLocation(handle->mpDriverHandle) : 0;
}

bool Resize(Handle* handle, uint64_t size) {
    QV_ASSERT_MSG(handle != nullptr, "Invalid file handle");
    if (handle == nullptr) return false;
    const bool resized = handle->mpDriver->Resize(handle->mpDriverHandle, size);
    handle->mSize = handle->mpDriver->GetSize(handle->mpDriverHandle);
    return resized;
}

// The file is replaced, not written in place through an open that creates
// it always: written in place, a save that failed or was cut off by a crash
// left an empty or cut file where the good one was. The driver's save keeps
// the old file whole until the new one is on the storage. A path of the
// default device saves at the first search location where the file can be
// made, as such an open would have opened it there.
bool Save(const char* path, const void* data, uint64_t size) {
    QV_ASSERT_MSG(path != nullptr, "Invalid File Path");
    Device* device = path != nullptr ? Device::GetInstance(path) : nullptr;
    Manager* manager = Manager::PeekInstance();
    using SaveResult = DeviceDriver::SaveResult;
    SaveResult result = SaveResult::kNotCreated;
    if (device != nullptr && manager != nullptr) {
        const char* relative = SkipCurrentDirectoryMark(path);
        if (device == manager->GetDefaultDevice()) {
            char fullPath[kMaxPathLength];
            for (SearchLocationIterator it(*manager); result == SaveResult::kNotCreated && it.Next();) {
                if (it.Compose(relative, fullPath, sizeof(fullPath)))
                    result = it.GetDevice()->GetDriver()->Save(fullPath, data, size);
            }
        } else {
            result = device->GetDriver()->Save(relative, data, size);
        }
    }
    QV_ASSERT_MSG(result != SaveResult::kNotCreated, "Error Opening file for writing");
    QV_ASSERT_MSG(result != SaveResult::kFailed, "Error saving file");
    return result == SaveResult::kSaved;
}

bool Delete(const char* path) {
    QV_ASSERT(path != nullptr);
    if (path == nullptr) return false;
    char buffer[kMaxPathLength];
    Device* device = Qualify(path, buffer);
    return device != nullptr && device->GetDriver()->Delete(buffer);
}

bool Rename(const char* oldPath, const char* newPath) {
    QV_ASSERT(oldPath != nullptr && newPath != nullptr);
    if (oldPath == nullptr || newPath == nullptr) return false;
    char oldBuffer[kMaxPathLength];
    char newBuffer[kMaxPathLength];
    Device* device = Qualify(oldPath, oldBuffer);
    if (device == nullptr || Qualify(newPath, newBuffer) == nullptr) return false;
    return device->GetDriver()->Rename(oldBuffer, newBuffer);
}

bool CreateDirectory(const char* path) {
    QV_ASSERT_MSG(path != nullptr, "directory parameter cannot be NULL");
    if (path == nullptr) return false;
    char buffer[kMaxPathLength];
    Device* device = Qualify(path, buffer);
    return device != nullptr && device->GetDriver()->MakeDir(buffer);
}

bool RemoveDirectory(const char* path) {
    QV_ASSERT_MSG(path != nullptr, "directory parameter cannot be NULL");
    if (path == nullptr) return false;
    char buffer[kMaxPathLength];
    Device* device = Qualify(path, buffer);
    return device != nullptr && device->GetDriver()->RemoveDir(buffer);
}

}  // namespace qv::core::filesys
