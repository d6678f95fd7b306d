// Synchronous file functions: they run the drivers on the calling thread,
// beside the worker threads.
#pragma once

#include <cstdint>

namespace qv::core::filesys {

struct Handle;

// Opened on the path's device as given (a path without a device goes along
// the search path; the current directory is not used).
bool Exists(const char* path);
uint64_t GetSize(const char* path);
bool GetLocationAndSize(const char* path, uint64_t* location, uint64_t* size);

uint64_t GetSize(const Handle* handle);
uint64_t GetLocation(const Handle* handle);
bool Resize(Handle* handle, uint64_t size);

// Creates or replaces the file with `size` bytes of `data`; true when every
// byte is on the storage. The old file stays whole until then: a failed save
// leaves it as it was (see DeviceDriver::Save).
bool Save(const char* path, const void* data, uint64_t size);

// Paths are resolved against the current directory.
bool Delete(const char* path);
bool Rename(const char* oldPath, const char* newPath);
bool CreateDirectory(const char* path);
bool RemoveDirectory(const char* path);

}  // namespace qv::core::filesys
