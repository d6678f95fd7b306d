// How a movie name becomes the path of its package archive: the factory's
// base directory, a separator, the name; "." and ".." steps folded away;
// ".swf" replaced by (or, without it, ".big" appended to make) ".big".
#pragma once

#include <cstddef>

namespace Vy::kivaux::runtime {

constexpr size_t KIVAUX_MAX_BASE_DIR_LEN = 256;
constexpr size_t KIVAUX_MAX_BASE_FILENAME_LEN = 512;

// Folds "./" and "../" steps in place (both separators); returns the length.
size_t NormalizePath(char* path);

// Writes the package path of `name` under `baseDir` into `out` (room for
// KIVAUX_MAX_BASE_FILENAME_LEN characters and the terminator). False, with
// a report, when the name or the joined path does not fit.
bool BuildPackagePath(const char* baseDir, const char* name, char* out);

// The one search path of a package factory: `baseDir` holds
// KIVAUX_MAX_BASE_DIR_LEN characters and must be empty when a path is set.
void SetPackageSearchPath(char* baseDir, const char* path);

// A new allocation (freed with CoreFree) of the package path of `name`, or
// null when it does not fit.
char* AllocPackagePath(const char* baseDir, const char* name, const char* label);

}  // namespace Vy::kivaux::runtime
