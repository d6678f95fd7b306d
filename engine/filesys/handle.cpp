// Opening a file into a Handle: straight through the path's device, or along
// the search path for paths of the default device.
#include "engine/filesys/handle.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/device_driver.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "engine/filesys/search_locations.h"

namespace qv::core::filesys {
namespace {

// Opens a file through a driver and ties the result to the device that will run its operations.
// Build allocates the Handle, picks the candidate paths and lets TryOpen fill the fields, which
// happens only after the driver's Open has succeeded, so a failed location leaves nothing behind
// for the next one. Build then counts the file on mpDevice, and Destroy closes it and takes that
// count back.
bool TryOpen(Handle* handle, Device* device, const char* path, uint32_t openFlags) {
    void* parent = nullptr;
    void* driverHandle = device->GetDriver()->Open(path, openFlags, &parent);
    if (driverHandle == nullptr) return false;
    handle->mpDriverHandle = driverHandle;
    handle->mpDevice = device;
    handle->mpDriver = device->GetDriver();
    handle->mSize = handle->mpDriver->GetSize(driverHandle);
    if (parent != nullptr) {
        // A layered driver reads through its parent's file and device.
        Handle* io = static_cast<Handle*>(parent);
        handle->mpIOHandle = io;
        handle->mpDevice = io->mpDevice;
    } else {
        handle->mpIOHandle = handle;
    }
    return true;
}

}  // namespace

Handle* Handle::Build(const char* path, uint32_t openFlags, Device* device) {
    Manager* manager = Manager::PeekInstance();
    if (manager == nullptr || path == nullptr || device == nullptr) return nullptr;
    void* memory = Manager::Allocate(sizeof(Handle));
    if (memory == nullptr) return nullptr;
    Handle* handle = new (memory) Handle;
    path = SkipCurrentDirectoryMark(path);

    bool opened = false;
    // The first location whose driver accepts the open wins, so with creating flags the search
    // order also decides where a new file lands.
    if (device == manager->GetDefaultDevice()) {
        char fullPath[kMaxPathLength];
        for (SearchLocationIterator it(*manager); !opened && it.Next();) {
            if (!it.Compose(path, fullPath, sizeof(fullPath))) continue;
            opened = TryOpen(handle, it.GetDevice(), fullPath, openFlags);
        }
    } else {
        opened = TryOpen(handle, device, path, openFlags);
    }
    if (!opened) {
        Manager::Free(handle);
        return nullptr;
    }
    // Counted on mpDevice as TryOpen left it: for a layered file that is the parent's device, not
    // the one passed in. Destroy subtracts from the same field, so mpDevice must not change in
    // between.
    handle->mpDevice->mOpenFiles.fetch_add(1, std::memory_order_acq_rel);
    return handle;
}

bool Handle::Destroy(Handle* handle) {
    if (handle == nullptr) return true;
    bool closed = true;
    // The close goes to mpDriver, which opened the file and can differ from the driver of
    // mpDevice.
    if (handle->mpDriver != nullptr && handle->mpDriverHandle != nullptr)
        closed = handle->mpDriver->CloseChecked(handle->mpDriverHandle);
    if (handle->mpDevice != nullptr) handle->mpDevice->mOpenFiles.fetch_sub(1, std::memory_order_acq_rel);
    handle->~Handle();
    Manager::Free(handle);
    return closed;
}

}  // namespace qv::core::filesys
