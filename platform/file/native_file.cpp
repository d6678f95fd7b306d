// POSIX implementation of the host file calls. Descriptors are opened with
// O_CLOEXEC; transfers loop over EINTR and short counts.
#include "platform/file/native_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>

#include "platform/file/native_file_interposer.h"

namespace platform {
namespace {

thread_local int tLastError = 0;
std::atomic<NativeFileInterposer*> gInterposer{nullptr};

NativeFileInterposer* Interposer() { return gInterposer.load(std::memory_order_acquire); }

// What an installed interposer makes of the call at `site`.
NativeFileDetour Detour(NativeFileSite site, int file) {
    NativeFileInterposer* interposer = Interposer();
    return interposer != nullptr ? interposer->Before(site, file) : NativeFileDetour{};
}

int Fail() {
    tLastError = errno;
    return -1;
}

// True, with the error kept, when an interposer fails the call at `site`.
bool InterposedFailure(NativeFileSite site) {
    const NativeFileDetour detour = Detour(site, -1);
    if (detour.error != 0) tLastError = detour.error;
    return detour.error != 0;
}

// A name a rename wrote is on the disk only once the directory holding it
// is synced. File systems that cannot sync a directory (EINVAL) keep their
// names as they can.
bool SyncDirectoryHolding(const char* path) {
    if (InterposedFailure(NativeFileSite::kSyncDirectory)) return false;
    char directory[4096];
    const char* slash = std::strrchr(path, '/');
    const size_t length = slash == nullptr ? 0 : size_t(slash - path);
    if (length >= sizeof directory) {
        tLastError = ENAMETOOLONG;
        return false;
    }
    if (slash == nullptr) {
        std::strcpy(directory, ".");
    } else if (length == 0) {
        std::strcpy(directory, "/");
    } else {
        std::memcpy(directory, path, length);
        directory[length] = '\0';
    }
    const int handle = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return Fail(), false;
    int result;
    do {
        result = fsync(handle);
    } while (result != 0 && errno == EINTR);
    const bool synced = result == 0 || errno == EINVAL;
    if (!synced) Fail();
    close(handle);
    return synced;
}

}  // namespace

int OpenNativeFile(const char* path, const NativeOpenRequest& request, uint64_t* sizeAtOpen) {
    if (path == nullptr || path[0] == '\0') {
        tLastError = ENOENT;
        return -1;
    }
    int flags = O_CLOEXEC | (request.write ? O_RDWR : O_RDONLY);
    switch (request.mode) {
        case NativeCreateMode::kOpenExisting: break;
        case NativeCreateMode::kCreateNew: flags |= O_CREAT | O_EXCL; break;
        case NativeCreateMode::kTruncateExisting:
            // Truncation needs write access; without it the open fails.
            if (!request.write) {
                tLastError = EACCES;
                return -1;
            }
            flags |= O_TRUNC;
            break;
        case NativeCreateMode::kCreateAlways: flags |= O_CREAT | (request.write ? O_TRUNC : 0); break;
    }
    int file;
    do {
        file = open(path, flags | (request.unbuffered ? O_DIRECT : 0), 0666);
    } while (file < 0 && errno == EINTR);
    // A file system without direct transfers (tmpfs, some network file
    // systems) refuses the flag: the file opens through the cache instead.
    if (file < 0 && errno == EINVAL && request.unbuffered) {
        do {
            file = open(path, flags, 0666);
        } while (file < 0 && errno == EINTR);
    }
    if (file < 0) return Fail();
    struct stat info;
    const bool statFailed = fstat(file, &info) != 0;
    if (statFailed || S_ISDIR(info.st_mode)) {
        const int error = statFailed ? errno : EISDIR;
        close(file);
        tLastError = error;
        return -1;
    }
    if (request.sequential) posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (sizeAtOpen != nullptr) *sizeAtOpen = static_cast<uint64_t>(info.st_size);
    if (NativeFileInterposer* interposer = Interposer()) interposer->Opened(file, path, request.write);
    return file;
}

void SetNativeFileInterposer(NativeFileInterposer* interposer) {
    gInterposer.store(interposer, std::memory_order_release);
}

bool SystemPathFromHostPath(const char* hostPath, char* out, size_t size) {
    if (!out || size == 0) return false;
    const char* path = hostPath ? hostPath : "";
    const int n = std::snprintf(out, size, "%s%s", path[0] == '/' ? "C:" : "", path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool CloseNativeFile(int file) {
    if (file < 0) return true;
    const NativeFileDetour detour = Detour(NativeFileSite::kClose, file);
    if (NativeFileInterposer* interposer = Interposer()) interposer->Closing(file);
    // The descriptor is gone after close whatever it answers, EINTR too
    // (Linux): it is never closed twice, and an interruption loses nothing.
    const bool closed = close(file) == 0 || errno == EINTR;
    if (!closed) Fail();
    if (detour.error != 0) {
        tLastError = detour.error;
        return false;
    }
    return closed;
}

namespace {

// Moves `size` bytes through `step` (one system call on the part still to
// go, given as an offset into the request), retrying after interruptions
// and short transfers. The count moved; -1 when nothing moved and the call
// failed.
template <class Step>
int64_t TransferAll(uint64_t size, Step step) {
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done == 0) return Fail();
            // The count moved is the answer; the error stays for diagnostics.
            tLastError = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

// A direct transfer refused for its alignment (EINVAL): the descriptor
// leaves direct mode, and true says the call is worth repeating.
bool LeaveDirectMode(int file) {
    if (errno != EINVAL) return false;
    const int flags = fcntl(file, F_GETFL);
    if (flags < 0 || (flags & O_DIRECT) == 0) return false;
    return fcntl(file, F_SETFL, flags & ~O_DIRECT) == 0;
}

// One system call of a transfer, repeated once through the cache when a
// direct transfer was refused.
template <class Call>
ssize_t DirectOrCached(int file, Call call) {
    const ssize_t n = call();
    if (n < 0 && LeaveDirectMode(file)) return call();
    return n;
}

// Applies an interposer's detour to a transfer of `size` bytes: -1 when it
// fails at once, else the count to ask of the system.
int64_t PlannedSize(int file, uint64_t size, NativeFileSite site, int* shortError) {
    *shortError = 0;
    const NativeFileDetour detour = Detour(site, file);
    if (detour.error != 0) {
        tLastError = detour.error;
        return -1;
    }
    if (!detour.half) return static_cast<int64_t>(size);
    *shortError = detour.shortError;
    return static_cast<int64_t>(size / 2);
}

template <class Step>
int64_t PlannedTransfer(int file, uint64_t size, NativeFileSite site, Step step) {
    int shortError = 0;
    const int64_t planned = PlannedSize(file, size, site, &shortError);
    if (planned < 0) return -1;
    const uint64_t count = static_cast<uint64_t>(planned);
    const int64_t done = TransferAll(count, [&](uint64_t moved) { return step(moved, count); });
    if (done >= 0 && static_cast<uint64_t>(planned) < size && shortError != 0) tLastError = shortError;
    return done;
}

}  // namespace

int64_t ReadNativeFileAt(int file, void* buffer, uint64_t size, uint64_t position) {
    return PlannedTransfer(file, size, NativeFileSite::kRead, [&](uint64_t done, uint64_t count) {
        return DirectOrCached(file, [&] {
            return pread(file, static_cast<char*>(buffer) + done, count - done, static_cast<off_t>(position + done));
        });
    });
}

int64_t WriteNativeFileAt(int file, const void* buffer, uint64_t size, uint64_t position) {
    return PlannedTransfer(file, size, NativeFileSite::kWrite, [&](uint64_t done, uint64_t count) {
        return DirectOrCached(file, [&] {
            return pwrite(file, static_cast<const char*>(buffer) + done, count - done,
                          static_cast<off_t>(position + done));
        });
    });
}

int64_t ReadNativeFile(int file, void* buffer, uint64_t size) {
    return PlannedTransfer(file, size, NativeFileSite::kRead, [&](uint64_t done, uint64_t count) {
        return DirectOrCached(file, [&] { return read(file, static_cast<char*>(buffer) + done, count - done); });
    });
}

int64_t WriteNativeFile(int file, const void* buffer, uint64_t size) {
    return PlannedTransfer(file, size, NativeFileSite::kWrite, [&](uint64_t done, uint64_t count) {
        return DirectOrCached(file, [&] { return write(file, static_cast<const char*>(buffer) + done, count - done); });
    });
}

bool FlushNativeFile(int file) {
    if (InterposedFailure(NativeFileSite::kFlush)) return false;
    int result;
    do {
        result = fsync(file);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return Fail(), false;
    return true;
}

int64_t SeekNativeFile(int file, int64_t offset, NativeSeekOrigin origin) {
    const int whence = origin == NativeSeekOrigin::kBegin ? SEEK_SET
                       : origin == NativeSeekOrigin::kEnd ? SEEK_END
                                                          : SEEK_CUR;
    const off_t result = lseek(file, static_cast<off_t>(offset), whence);
    if (result < 0) return Fail();
    return static_cast<int64_t>(result);
}

bool GetNativeFileSize(int file, uint64_t* size) {
    struct stat info;
    if (fstat(file, &info) != 0) {
        Fail();
        return false;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool ResizeNativeFile(int file, uint64_t size) {
    if (size > static_cast<uint64_t>(INT64_MAX)) {
        tLastError = EFBIG;
        return false;
    }
    int result;
    do {
        result = ftruncate(file, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) Fail();
    return result == 0;
}

bool DeleteNativeFile(const char* path) {
    // The system the engine was written for deletes files only.
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
        tLastError = EISDIR;
        return false;
    }
    if (unlink(path) != 0) return Fail(), false;
    return true;
}

bool RenameNativeFile(const char* oldPath, const char* newPath) {
    // renameat2(RENAME_NOREPLACE) is not on every file system; link and
    // unlink would not move directories. A check first is enough here: the
    // engine's callers do not race each other on one name.
    struct stat info;
    if (lstat(newPath, &info) == 0) {
        tLastError = EEXIST;
        return false;
    }
    if (InterposedFailure(NativeFileSite::kRename)) return false;
    if (rename(oldPath, newPath) != 0) return Fail(), false;
    // A rename that a crash could still undo is not finished: the new name
    // is undone and the rename fails, so the caller's old state stands.
    if (!SyncDirectoryHolding(newPath)) {
        const int error = tLastError;
        rename(newPath, oldPath);
        tLastError = error;
        return false;
    }
    return true;
}

bool ReplaceNativeFile(const char* newPath, const char* targetPath) {
    if (InterposedFailure(NativeFileSite::kRename)) return false;
    if (rename(newPath, targetPath) != 0) return Fail(), false;
    // Unlike RenameNativeFile's, this rename cannot be undone (the old file
    // is gone): a failed sync is reported with the new file in place.
    return SyncDirectoryHolding(targetPath);
}

bool MakeNativeDirectory(const char* path) {
    if (mkdir(path, 0777) != 0) return Fail(), false;
    return true;
}

bool RemoveNativeDirectory(const char* path) {
    if (rmdir(path) != 0) return Fail(), false;
    return true;
}

uint32_t GetNativeBytesPerSector() {
    struct statvfs info;
    if (statvfs(".", &info) != 0 || info.f_bsize == 0 || info.f_bsize > 0x100000) return 512;
    return static_cast<uint32_t>(info.f_bsize);
}

bool GetNativeCurrentDirectory(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return false;
    if (getcwd(buffer, size) == nullptr) {
        buffer[0] = '\0';
        return Fail(), false;
    }
    return true;
}

int LastNativeFileError() { return tLastError; }

}  // namespace platform
