// The module directory: where the game's executable lies, and under it the
// data directory and the patch directory.
#include <cstring>

#include "host/shell/shell.h"

namespace voro {
namespace {
// Room for any path the platform hands out.
constexpr uint32_t kModuleDirectorySize = 4096;
char gModuleDirectory[kModuleDirectorySize];
}  // namespace

void SetModuleDirectory(const char* directory) {
  std::strncpy(gModuleDirectory, directory ? directory : "", kModuleDirectorySize - 1);
  gModuleDirectory[kModuleDirectorySize - 1] = '\0';
}
const char* GetModuleDirectory() { return gModuleDirectory; }
const char* GetPatchDirectory() { return "patch"; }

void ModuleDirectoryOf(const char* executablePath, char* directory, uint32_t size) {
  if (!directory || size == 0) return;
  const char* path = executablePath ? executablePath : "";
  size_t length = std::strlen(path);
  for (size_t i = length; i-- > 1;) {
    if (path[i] == '\\' || path[i] == '/') {
      length = i;
      break;
    }
  }
  size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(directory, path, n);
  directory[n] = '\0';
}

}  // namespace voro
