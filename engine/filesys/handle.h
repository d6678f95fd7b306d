// An open file: what the driver's Open returned and the device that runs
// the file's operations. A file opened through a layered driver (an archive
// entry) does its input and output through its parent's handle.
#pragma once

#include <cstdint>

namespace qv::core::filesys {

class Device;
class DeviceDriver;

struct Handle {
    Handle* mpNext = nullptr;
    Handle* mpIOHandle = nullptr;      // this handle, or the parent's
    void* mpDriverHandle = nullptr;    // null: the open failed
    Device* mpDevice = nullptr;        // runs this handle's operations
    DeviceDriver* mpDriver = nullptr;  // opened the file
    uint64_t mSize = 0;                // refreshed after writes and resizes

    // Opens `path` on `device`; the default device tries the search path.
    // Null when no open succeeded. The file counts as open on mpDevice
    // until Destroy, which must come before that device goes.
    static Handle* Build(const char* path, uint32_t openFlags, Device* device);
    // The driver's Close, then the memory.
    // False when the driver reported an error as it closed the file.
    static bool Destroy(Handle* handle);
};

}  // namespace qv::core::filesys
