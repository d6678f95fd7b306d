// Where this process's files are: the executable's full path and the path
// of the shared object that holds a given address.
#pragma once

#include <cstddef>

namespace platform {

// Copies the executable's path into `buffer` (terminated, cut to size);
// false when it cannot be read.
bool GetExecutablePath(char* buffer, size_t size);
// The path of the module (executable or shared library) holding `address`.
bool GetModulePath(const void* address, char* buffer, size_t size);

}  // namespace platform
