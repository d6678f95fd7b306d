/*
 * Cuts the program's name off the /proc/self/exe link; readlink adds no terminator, so its length
 * bounds the string.
 */
#include "tools/host_sample/host_folder.h"

#include <limits.h>
#include <unistd.h>

std::string ExecutableDirectory() {
  char path[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string dir(path, static_cast<size_t>(n));
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? "." : dir.substr(0, slash);
}
