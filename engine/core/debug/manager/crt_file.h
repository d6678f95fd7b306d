// The few low-level file calls the file device needs, with the engine's open
// flags. Kept here, behind this small interface, until the platform layer
// offers them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core::debug::crt {

enum : uint32_t {
    kOpenWriteOnly = 0x02,
    kOpenReadWrite = 0x04,
    kOpenAppend = 0x08,
    kOpenCreate = 0x10,  // the new file is writable by its owner
    kOpenTruncate = 0x20,
    kOpenBinary = 0x40,  // no text translation exists here; accepted and ignored
};

// A handle of 0 or more, or -1.
int32_t Open(const char* path, uint32_t engineFlags);
// Writes all bytes (retrying short writes); false on error.
bool Write(int32_t handle, const void* data, size_t length);
void Close(int32_t handle);

}  // namespace qv::core::debug::crt
