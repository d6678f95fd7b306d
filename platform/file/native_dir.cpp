// Directory listing over opendir/readdir with the engine's name patterns.
// Each entry is stat'ed through the directory's descriptor, so a listing
// reports the target of a symbolic link as the system's own calls would.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

#include "platform/file/native_file.h"

namespace platform {

// Lists a directory one entry at a time, filtered by a name pattern with wildcards. Opening yields
// a handle that owns the system's directory stream and a copy of the pattern; each later call
// reads on until an entry matches and can be stat'ed, then fills the caller's record. The handle
// must go back to CloseNativeDirectory, which closes the stream and frees the memory.
struct NativeDir {
    DIR* dir;
    char pattern[256];
};

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifferenceSeconds = 11644473600ull;

// Counts units of 100 ns from 1601, rounding down: 250 ns after the start of 1970 gives
// 116444736000000002. Times before 1970 become 0.
uint64_t ToTicks(const struct timespec& time) {
    if (time.tv_sec < 0) return 0;
    return (static_cast<uint64_t>(time.tv_sec) + kEpochDifferenceSeconds) * 10000000ull +
           static_cast<uint64_t>(time.tv_nsec) / 100u;
}

// The cast matters where char is signed: tolower is undefined for negative values other than EOF.
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// '*' any run, '?' one character; iterative with one back-track point.
bool Matches(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && Fold(*pattern) == Fold(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // Lets the last star take one more character and tries again. For "*ab" on "aab", the
            // b fails at the second a, so matching restarts at that a and succeeds.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace

NativeDir* OpenNativeDirectory(const char* directory, const char* pattern) {
    if (directory == nullptr || pattern == nullptr || std::strlen(pattern) >= sizeof(NativeDir::pattern))
        return nullptr;
    DIR* dir = opendir(directory[0] != '\0' ? directory : "/");
    if (dir == nullptr) return nullptr;
    NativeDir* result = new (std::nothrow) NativeDir;
    if (result == nullptr) {
        closedir(dir);
        return nullptr;
    }
    result->dir = dir;
    // "*.*" has to match names without a dot as well, which the literal pattern would reject. The
    // length test above ensures that the copy fits.
    std::strcpy(result->pattern, std::strcmp(pattern, "*.*") == 0 ? "*" : pattern);
    return result;
}

bool NextNativeDirEntry(NativeDir* dir, NativeDirEntry* entry) {
    if (dir == nullptr) return false;
    for (;;) {
        // Lets a caller tell the end of the listing, where errno stays 0, from a failed readdir,
        // as both return false.
        errno = 0;
        const struct dirent* found = readdir(dir->dir);
        if (found == nullptr) return false;
        if (!Matches(dir->pattern, found->d_name)) continue;
        if (std::strlen(found->d_name) >= sizeof(entry->name)) continue;  // cannot be named back
        struct stat info;
        // A dangling link fails the first call, so the second describes the link itself.
        if (fstatat(dirfd(dir->dir), found->d_name, &info, 0) != 0 &&
            fstatat(dirfd(dir->dir), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // vanished meanwhile
        std::memset(entry, 0, sizeof(*entry));
        entry->directory = S_ISDIR(info.st_mode);
        entry->readOnly = (info.st_mode & S_IWUSR) == 0;
        entry->size = entry->directory ? 0 : static_cast<uint64_t>(info.st_size);
        entry->creationTime = ToTicks(info.st_ctim);
        entry->lastAccessTime = ToTicks(info.st_atim);
        entry->lastWriteTime = ToTicks(info.st_mtim);
        std::strcpy(entry->name, found->d_name);
        return true;
    }
}

void CloseNativeDirectory(NativeDir* dir) {
    if (dir == nullptr) return;
    closedir(dir->dir);
    delete dir;
}

}  // namespace platform
