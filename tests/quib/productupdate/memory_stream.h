// An IFileStream over a byte vector, for the patch tests.
#pragma once

#include <cstring>
#include <string>

#include "engine/filesys/file_stream.h"

namespace QuibTest {

// Keeps the file's contents in a string and moves one shared position through it on every read,
// write and seek. A test that writes and then wants to read the same bytes must seek back first.
// PatchHeader builds the bytes that such a stream, or a parser, can be given.
class MemoryStream final : public qv::core::filesys::IFileStream {
  public:
    explicit MemoryStream(std::string data = "") : bytes(std::move(data)) {}
    uint64_t Read(void* buffer, unsigned size) override {
        // A read at or past the end gives 0 bytes, and one that crosses it is cut short: 4 bytes
        // asked at position 8 of 10 give 2.
        const uint64_t n = position >= bytes.size() ? 0 : std::min<uint64_t>(size, bytes.size() - position);
        memcpy(buffer, bytes.data() + position, n);
        position += n;
        return n;
    }
    uint64_t Write(const void* buffer, unsigned size) override {
        if (bytes.size() < position + size) bytes.resize(position + size);
        memcpy(bytes.data() + position, buffer, size);
        position += size;
        return size;
    }
    uint64_t Tell() override { return position; }
    int Seek(int64_t offset, SeekOrigin origin) override {
        if (origin == kSeekBegin) position = uint64_t(offset);
        else if (origin == kSeekCurrent) position += uint64_t(offset);
        else position = bytes.size() - uint64_t(offset);
        return 0;
    }
    uint64_t Size() override { return bytes.size(); }
    std::string bytes;
    uint64_t position = 0;
};

// A patch header for `source` and `target` with the given hashes.
inline std::string PatchHeader(const std::string& source, const std::string& target, uint32_t sourceHash,
                               uint32_t targetHash, const char* version = "00") {
    std::string h = "P";
    h += version;
    // One byte holds the length, so a path can have at most 255 bytes.
    h += char(source.size());
    h += source;
    h += char(target.size());
    h += target;
    // Low byte first: hash 1 is stored as 01 00 00 00.
    for (uint32_t v : {sourceHash, targetHash})
        for (int i = 0; i < 4; ++i) h += char((v >> (8 * i)) & 0xFF);
    return h;
}

}  // namespace QuibTest
