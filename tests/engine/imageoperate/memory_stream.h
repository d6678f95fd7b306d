// Test helper: a file stream over a byte vector, counting its writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/filesys/file_stream.h"

namespace zqtest {

class MemoryStream : public qv::core::filesys::IFileStream {
  public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    MemoryStream(const uint8_t* bytes, size_t size) : data(bytes, bytes + size) {}

    uint64_t Read(void* buffer, unsigned size) override {
        if (position >= data.size()) return 0;
        const size_t n = size < data.size() - position ? size : data.size() - position;
        std::memcpy(buffer, data.data() + position, n);
        position += n;
        return n;
    }
    uint64_t Write(const void* buffer, unsigned size) override {
        writes.push_back(size);
        if (size == 0) return 0;
        if (position + size > data.size()) data.resize(position + size);
        std::memcpy(data.data() + position, buffer, size);
        position += size;
        return size;
    }
    uint64_t Tell() override { return position; }
    int Seek(int64_t offset, SeekOrigin origin) override {
        int64_t base = origin == kSeekBegin ? 0 : (origin == kSeekCurrent ? static_cast<int64_t>(position)
                                                                           : static_cast<int64_t>(data.size()));
        if (origin != kSeekBegin && origin != kSeekCurrent && origin != kSeekEnd) return -1;
        if (base + offset < 0) return -1;
        position = static_cast<size_t>(base + offset);
        return 0;
    }
    uint64_t Size() override { return data.size(); }

    std::vector<uint8_t> data;
    std::vector<unsigned> writes;
    size_t position = 0;
};

}  // namespace zqtest
