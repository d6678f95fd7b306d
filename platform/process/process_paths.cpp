// Process paths from /proc and the dynamic loader.
#include "platform/process/process_paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace platform {

bool GetExecutablePath(char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
  if (n <= 0) {
    buffer[0] = '\0';
    return false;
  }
  buffer[n] = '\0';
  return true;
}

bool GetModulePath(const void* address, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname) {
    buffer[0] = '\0';
    return false;
  }
  std::strncpy(buffer, info.dli_fname, size - 1);
  buffer[size - 1] = '\0';
  return true;
}

}  // namespace platform
