// Values shared by every part of the file system: open flags, seek origins,
// the limits of device names and paths.
//
// A path is "<device>:<path on the device>" ("C:/data/x.dat", "big:ui.big")
// or a path without a device, which the search path resolves. Both '/' and
// '\' separate directories.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core::filesys {

// Device names hold at most 15 characters including the colon.
constexpr size_t MAX_DEVICE_NAME_LENGTH = 16;
// The fully qualified paths that the file system builds for its callers.
constexpr size_t kMaxPathLength = 256;
// Paths that a driver accepts, as the system's own calls do.
constexpr size_t kMaxDriverPathLength = 260;
// The current directory buffer.
constexpr size_t kMaxCurrentDirectoryLength = 512;

enum OpenFlags : uint32_t {
    FOPEN_WRITE = 0x1,
    FOPEN_CREATE_NEW = 0x2,
    FOPEN_TRUNCATE = 0x4,
    FOPEN_CREATE_ALWAYS = 0x6,
    FOPEN_CREATION_MASK = 0x6,
    FOPEN_SEQUENTIAL = 0x8,
    FOPEN_NO_BUFFERING = 0x10,
    FOPEN_DECOMPRESS_IN_PLACE = 0x10000,
};

enum SeekWhence : int { FSEEK_BEGIN = 0 };

// What a driver's Seek returns when the position cannot be set.
constexpr uint64_t kSeekFailed = ~uint64_t(0);
// What a driver's Read or Write returns when the system failed.
constexpr int64_t kIOFailed = -1;

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace qv::core::filesys
