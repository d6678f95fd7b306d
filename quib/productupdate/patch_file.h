// The binary patch format of product updates, and the one pass that turns
// a source file and a patch into the target file.
//
// A patch file is a header, then commands up to the end of the file:
//   0      'P'
//   1..2   version, little-endian, only 0x3030 ("00")
//   3      S, source path length (>= 1), then S bytes of the source path
//   4+S    T, target path length (>= 1), then T bytes of the target path
//   5+S+T  source hash, then target hash, little-endian 32 bits (0: no check)
// A command is a flag byte, then a position and a length field, big-endian:
//   0x80   Add the next `length` bytes of the patch (no position field); else
//          Copy, from the source (0x40) or from the target written so far
//   0x38   size of the position field: 0x08 one, 0x10 two, 0x20 four bytes
//   0x07   size of the length field: 1, 2 or 4 bytes
// Hashes are FNV-1 over the whole file with a zero byte taken as 2.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/filesys/file_stream.h"

namespace Quib {

inline constexpr uint32_t kPatchHashBasis = 0x811C9DC5u;
// Continues a hash over more bytes.
uint32_t PatchHash(const void* data, uint32_t size, uint32_t hash = kPatchHashBasis);

struct PatchFileInfo {
    static constexpr uint32_t kPathSize = 256;
    // The largest header: two paths of 255 bytes and the fixed fields.
    static constexpr uint32_t kMaxHeaderSize = 528;
    static constexpr uint16_t kVersion = 0x3030;

    // Reads a header from the first `size` bytes of a patch; false (and the
    // header invalid) when they do not hold a whole, valid one.
    bool Parse(const uint8_t* data, uint32_t size);

    bool valid = false;
    char tag = 0;
    uint16_t version = 0;
    uint8_t sourceLength = 0;
    uint8_t targetLength = 0;
    char sourcePath[kPathSize] = {};
    char targetPath[kPathSize] = {};
    uint32_t sourceHash = 0;
    uint32_t targetHash = 0;
    uint32_t headerLength = 0;
};

enum PatchResult : int32_t {
    PATCH_OK = 0,
    PATCH_READ_COMMAND = 1,   // a flag byte or its fields could not be read
    PATCH_BAD_LENGTH_SIZE = 2,
    PATCH_READ_DATA = 3,      // a chunk could not be read whole
    PATCH_WRITE_DATA = 4,     // a chunk could not be written whole
    PATCH_STOPPED = 5,        // the continue flag was cleared
};

// Progress: the patch position and size.
using PatchProgress = void (*)(void* context, uint64_t position, uint64_t size);

// Runs the commands from the patch's current position to its end. A Copy
// from the target reads what was already written (earlier in the output).
PatchResult ApplyPatchCommands(qv::core::filesys::IFileStream& patch, qv::core::filesys::IFileStream& source,
                               qv::core::filesys::IFileStream& target, const std::atomic<bool>* keepGoing,
                               PatchProgress progress, void* context);

// True when a path from outside data names a file below the directory it is
// taken relative to: not empty, no device prefix, no leading separator and
// no part that begins with '.'.
bool IsContainedRelativePath(const char* path);

}  // namespace Quib
