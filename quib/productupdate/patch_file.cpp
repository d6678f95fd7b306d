// The binary patch format: header, hash and the command pass.
#include "quib/productupdate/patch_file.h"

#include <cstring>

namespace Quib {

using qv::core::filesys::IFileStream;

// Reads and applies a binary patch. The header is parsed from memory first, and its headerLength
// tells where the commands begin; ApplyPatchCommands runs from wherever the patch stream stands,
// so the caller must position it there. Hashes are computed here but not compared with the two in
// the header, and the path check is likewise a separate call. PatchHash multiplies before it XORs
// and can be chained: passing one block's result as the hash argument for the next gives the same
// value as hashing both at once.
uint32_t PatchHash(const void* data, uint32_t size, uint32_t hash) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) {
        hash *= 16777619u;
        hash ^= bytes[i] != 0 ? bytes[i] : 2u;
    }
    return hash;
}

namespace {
uint32_t ReadLittle32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

// The object is reset first, so a refused header leaves valid false, though other fields may
// already be filled. Each length byte is read only after a size check has covered it.
bool PatchFileInfo::Parse(const uint8_t* data, uint32_t size) {
    *this = PatchFileInfo();
    if (data == nullptr || size < 4) return false;
    tag = static_cast<char>(data[0]);
    version = static_cast<uint16_t>(data[1] | data[2] << 8);
    sourceLength = data[3];
    if (tag != 'P' || version != kVersion || sourceLength == 0) return false;
    uint32_t at = 4;
    // The extra 1 is the target's length byte, read right after the source path. A path length is
    // a single byte, at most 255, so path and terminator fit the 256-byte arrays.
    if (size < at + sourceLength + 1) return false;
    memcpy(sourcePath, data + at, sourceLength);
    sourcePath[sourceLength] = '\0';
    at += sourceLength;
    targetLength = data[at++];
    if (targetLength == 0 || size < at + targetLength + 8) return false;
    memcpy(targetPath, data + at, targetLength);
    targetPath[targetLength] = '\0';
    at += targetLength;
    // A path with a zero byte inside would name another file than it says.
    if (strlen(sourcePath) != sourceLength || strlen(targetPath) != targetLength) return false;
    sourceHash = ReadLittle32(data + at);
    targetHash = ReadLittle32(data + at + 4);
    // With paths of 5 and 7 bytes, 4 + 5 + 1 + 7 = 17 bytes precede the hashes, so the commands
    // start at 25.
    headerLength = at + 8;
    valid = true;
    return true;
}

namespace {

constexpr uint32_t kChunkSize = 8192;

bool Stopped(const std::atomic<bool>* keepGoing) { return keepGoing != nullptr && !keepGoing->load(); }

uint32_t ReadBigEndian(const uint8_t* p, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

}  // namespace

// A stop or an error leaves the target with whatever was written so far. Progress is reported once
// per command, before it runs, and a null keepGoing means the pass cannot be stopped.
PatchResult ApplyPatchCommands(IFileStream& patch, IFileStream& source, IFileStream& target,
                               const std::atomic<bool>* keepGoing, PatchProgress progress, void* context) {
    const uint64_t patchSize = patch.Size();
    uint8_t chunk[kChunkSize];
    while (patch.Tell() < patchSize) {
        if (Stopped(keepGoing)) return PATCH_STOPPED;
        if (progress != nullptr) progress(context, patch.Tell(), patchSize);
        uint8_t flags = 0;
        if (patch.Read(&flags, 1) != 1) return PATCH_READ_COMMAND;
        const bool add = (flags & 0x80) != 0;
        const bool fromSource = (flags & 0x40) != 0;
        uint32_t positionBytes = 0;
        if (!add) {
            switch (flags & 0x38) {
                case 0x08: positionBytes = 1; break;
                case 0x10: positionBytes = 2; break;
                case 0x20: positionBytes = 4; break;
                default: positionBytes = 0; break;  // an illegal size reads as position 0
            }
        }
        const uint32_t lengthBytes = flags & 0x07;
        if (lengthBytes != 1 && lengthBytes != 2 && lengthBytes != 4) return PATCH_BAD_LENGTH_SIZE;
        uint8_t fields[8];
        // At most 4 + 4 bytes, which is what fields holds. Flag 0x51 with the bytes 01 00 20
        // copies 32 bytes from source position 256.
        const uint32_t fieldBytes = positionBytes + lengthBytes;
        if (patch.Read(fields, fieldBytes) != fieldBytes) return PATCH_READ_COMMAND;
        uint64_t position = ReadBigEndian(fields, positionBytes);
        uint64_t remaining = ReadBigEndian(fields + positionBytes, lengthBytes);

        if (!add && fromSource && source.Seek(static_cast<int64_t>(position), IFileStream::kSeekBegin) != 0)
            return PATCH_READ_DATA;
        while (remaining > 0) {
            if (Stopped(keepGoing)) return PATCH_STOPPED;
            const unsigned count = static_cast<unsigned>(remaining < kChunkSize ? remaining : kChunkSize);
            if (add) {
                if (patch.Read(chunk, count) != count) return PATCH_READ_DATA;
            } else if (fromSource) {
                if (source.Read(chunk, count) != count) return PATCH_READ_DATA;
            } else {
                // Reading moves the target's position, so the write position is saved here and
                // restored before the write; otherwise the chunk would land on earlier output. The
                // check runs per chunk, so a copy longer than 8192 bytes may reach bytes that its
                // own earlier chunks wrote.
                const uint64_t writeAt = target.Tell();
                // Only bytes already written can be copied.
                if (position + count > writeAt) return PATCH_READ_DATA;
                if (target.Seek(static_cast<int64_t>(position), IFileStream::kSeekBegin) != 0 ||
                    target.Read(chunk, count) != count ||
                    target.Seek(static_cast<int64_t>(writeAt), IFileStream::kSeekBegin) != 0)
                    return PATCH_READ_DATA;
                position += count;
            }
            if (target.Write(chunk, count) != count) return PATCH_WRITE_DATA;
            remaining -= count;
        }
    }
    return PATCH_OK;
}

bool IsContainedRelativePath(const char* path) {
    if (path == nullptr || path[0] == '\0' || path[0] == '/' || path[0] == '\\') return false;
    if (strchr(path, ':') != nullptr) return false;
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            // The empty part refuses "a//b" and "a/"; the leading dot refuses ".." and also plain
            // names such as ".cfg".
            if (p == part || part[0] == '.') return false;
            if (*p == '\0') return true;
            part = p + 1;
        }
    }
}

}  // namespace Quib
