// Files and directories of the host system, for the engine's file system and
// its synchronous file stream. Paths here are host paths (POSIX, '/' only);
// turning the engine's drive paths into them is the caller's job.
//
// Every size and position is 64 bits wide. Failures come back as -1 or false
// with the system's error number kept for diagnostics (LastNativeFileError).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// How an open treats an existing or missing file.
enum class NativeCreateMode { kOpenExisting, kCreateNew, kTruncateExisting, kCreateAlways };

struct NativeOpenRequest {
    bool write = false;       // read and write access; read access only without it
    NativeCreateMode mode = NativeCreateMode::kOpenExisting;
    bool sequential = false;  // read-ahead hint
    // Bypasses the system's cache (O_DIRECT) where the file system allows
    // it. Such transfers want buffers, sizes and positions aligned to the
    // sector size; one that is refused for its alignment drops the bypass
    // and goes through the cache, so callers that cannot align still work.
    bool unbuffered = false;
};

// The system's name for a host path handed in from outside: a POSIX
// absolute path is a path of drive C ("/x" -> "C:/x"); anything else is kept.
// Cut to `size` - 1 characters, always terminated; false when it was cut.
bool SystemPathFromHostPath(const char* hostPath, char* out, size_t size);

// A file descriptor, or -1. Directories are refused: only files open. The
// open already asks the system about the file; `sizeAtOpen`, when given,
// receives the size it reported, which saves the caller a second question.
int OpenNativeFile(const char* path, const NativeOpenRequest& request, uint64_t* sizeAtOpen = nullptr);
// Lets the descriptor go in every case; false when the system reported an
// error on it (a network file system may report a failed write only here).
bool CloseNativeFile(int file);

// Transfers up to `size` bytes at `position`, retrying short transfers until
// the end of the file. The count moved, or -1 when the system failed before
// anything moved.
int64_t ReadNativeFileAt(int file, void* buffer, uint64_t size, uint64_t position);
int64_t WriteNativeFileAt(int file, const void* buffer, uint64_t size, uint64_t position);
// The same at the descriptor's own position, which advances.
int64_t ReadNativeFile(int file, void* buffer, uint64_t size);
int64_t WriteNativeFile(int file, const void* buffer, uint64_t size);
// Makes what was written reach the disk (fsync); false when the disk refused.
bool FlushNativeFile(int file);

enum class NativeSeekOrigin { kBegin, kCurrent, kEnd };
// The new position, or -1.
int64_t SeekNativeFile(int file, int64_t offset, NativeSeekOrigin origin);
bool GetNativeFileSize(int file, uint64_t* size);
// Cuts or extends the file; the descriptor's own position is not moved.
bool ResizeNativeFile(int file, uint64_t size);

bool DeleteNativeFile(const char* path);
// Refuses to replace an existing target, as the system the engine was
// written for does.
bool RenameNativeFile(const char* oldPath, const char* newPath);
// Puts `newPath` in the place of `targetPath` in one step, replacing it when
// it exists, and syncs the directory so that the new name survives a power
// cut: the commit of a save written beside the file it replaces. A failed
// sync is reported, but the new file has taken the name by then.
bool ReplaceNativeFile(const char* newPath, const char* targetPath);
// The one way a stored file is saved: the file at `path` is replaced by
// `size` bytes of `data` only once they are all on the disk. The bytes go to
// "<path>.tmp" (a stale one a crash left is reused), which is written,
// flushed, closed and renamed over `path`, and the directory is synced;
// every step's result is checked. False when any step failed: the temporary
// file is then removed and `path` holds the old file whole, or, when only
// the directory sync failed, the new one. `created`, when given, says
// whether the temporary file could be made at all (false: nothing on the
// disk was touched, as an open that fails touches nothing).
// ReplacingFileStream (replacing_file_stream.h) is the same for a writer
// that streams its bytes.
bool SaveNativeFileReplacing(const char* path, const void* data, uint64_t size, bool* created = nullptr);
bool MakeNativeDirectory(const char* path);
bool RemoveNativeDirectory(const char* path);

// The process's current directory; false when it does not fit.
bool GetNativeCurrentDirectory(char* buffer, size_t size);

int LastNativeFileError();

// The block size of the file system that holds the process's current
// directory: the unit of unbuffered transfers. 512 when it cannot be had.
uint32_t GetNativeBytesPerSector();

// One entry of a directory listing. Times are 100-nanosecond ticks since
// 1601-01-01, the epoch the engine's callers were written for.
struct NativeDirEntry {
    bool directory;
    bool readOnly;
    uint64_t size;
    uint64_t creationTime;
    uint64_t lastAccessTime;
    uint64_t lastWriteTime;
    char name[256];
};

struct NativeDir;
// Lists the entries of `directory` whose names match `pattern` ('*' and '?',
// letter case ignored; "*.*" matches every name). Null when the directory
// cannot be read.
NativeDir* OpenNativeDirectory(const char* directory, const char* pattern);
// The next matching entry; false at the end.
bool NextNativeDirEntry(NativeDir* dir, NativeDirEntry* entry);
void CloseNativeDirectory(NativeDir* dir);

}  // namespace platform
