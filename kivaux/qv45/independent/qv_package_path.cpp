/*
 * Turns a movie name into the path of its archive. AllocPackagePath has BuildPackagePath join,
 * fold and rename in a stack buffer, then copies the result into an allocation of its exact
 * length. The base directory is one that SetPackageSearchPath stored earlier, cut to its buffer if
 * need be.
 */
#include "kivaux/qv45/independent/qv_package_path.h"

#include <cstring>
#include <strings.h>

#include "engine/stdc/string_functions.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

// The write position w never passes the read position r, so folding overwrites only characters
// already read. In "a/b/../c", "a/b/" is written and w is 4 when ".." comes; w goes back to 2 and
// the result is "a/c". A leading "../" is dropped.
size_t NormalizePath(char* path) {
    size_t r = 0;
    size_t w = 0;
    while (path[r] != '\0') {
        if (path[r] == '.' && path[r + 1] == '.' && IsSeparator(path[r + 2])) {
            // Back over the separator just written and the last character of
            // the step before it, then to just after the previous separator.
            w = w >= 2 ? w - 2 : 0;
            while (w > 0 && !IsSeparator(path[w - 1])) --w;
            r += 3;
        } else if (path[r] == '.' && IsSeparator(path[r + 1])) {
            r += 2;
        } else {
            path[w++] = path[r++];
        }
    }
    path[w] = '\0';
    return w;
}

bool BuildPackagePath(const char* baseDir, const char* name, char* out) {
    const size_t nFileNameLength = std::strlen(name);
    if (nFileNameLength >= KIVAUX_MAX_BASE_FILENAME_LEN) {
        QVAUX_CHECK(false, "nFileNameLength < KIVAUX_MAX_BASE_FILENAME_LEN", "Filename too long");
        return false;
    }
    // The separator is counted even for an empty base. With 10 characters of base, a name of 497
    // still fits: 10 + 1 + 497 + 4 = 512.
    const size_t baseLength = baseDir != nullptr ? std::strlen(baseDir) : 0;
    // Room for the joined path and a ".big" that may be appended.
    if (baseLength + 1 + nFileNameLength + 4 > KIVAUX_MAX_BASE_FILENAME_LEN) {
        QVAUX_CHECK(false, "nFileNameLength < KIVAUX_MAX_BASE_FILENAME_LEN", "Filename too long");
        return false;
    }
    size_t n = 0;
    if (baseLength > 0) {
        std::memcpy(out, baseDir, baseLength);
        out[baseLength] = '/';
        n = baseLength + 1;
    }
    std::memcpy(out + n, name, nFileNameLength + 1);
    n = NormalizePath(out);
    // Below 5 characters nothing stands before ".swf": "a.swf" becomes "a.big", while ".swf" alone
    // becomes ".swf.big". Case does not matter.
    if (n < 5 || strcasecmp(out + n - 4, ".swf") != 0) {
        std::memcpy(out + n, ".big", 5);
    } else {
        std::memcpy(out + n - 4, ".big", 5);
    }
    return true;
}

void SetPackageSearchPath(char* baseDir, const char* path) {
    if (path == nullptr) return;
    QVAUX_CHECK(baseDir[0] == '\0', "mszBaseDir[0] == '\\0'", "This package factory only supports a single search path");
    [[maybe_unused]] const size_t nFileNameLength = std::strlen(path);
    QVAUX_CHECK(nFileNameLength < KIVAUX_MAX_BASE_DIR_LEN, "nFileNameLength < KIVAUX_MAX_BASE_DIR_LEN",
                "Trying to set a path that is too long as a search path!!!");
    qv::core::stdc::StringnCopy(baseDir, path, KIVAUX_MAX_BASE_DIR_LEN - 1);
    baseDir[KIVAUX_MAX_BASE_DIR_LEN - 1] = '\0';
}

char* AllocPackagePath(const char* baseDir, const char* name, const char* label) {
    char path[KIVAUX_MAX_BASE_FILENAME_LEN + 1];
    if (name == nullptr || !BuildPackagePath(baseDir, name, path)) return nullptr;
    const size_t length = std::strlen(path);
    auto* result = static_cast<char*>(CoreAlloc(length + 1, label));
    if (result != nullptr) std::memcpy(result, path, length + 1);
    return result;
}

}  // namespace Vy::kivaux::runtime
