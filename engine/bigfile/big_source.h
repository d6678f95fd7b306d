// The narrow reading interface an archive sits behind: bytes by absolute
// offset. The archive device puts a file-system handle behind it; the tools
// and tests put a file or a memory image behind it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core {

class IBigSource {
  public:
    virtual ~IBigSource() = default;
    // Reads up to `size` bytes at `offset`; the count read (short at the
    // end of the source), or -1 on failure.
    virtual int64_t ReadAt(uint64_t offset, void* buffer, uint32_t size) = 0;
    // Bytes in the source; nothing is allocated for more than it holds.
    virtual uint64_t GetSize() = 0;
};

// A source over bytes in memory, which stay owned by the caller.
class MemoryBigSource : public IBigSource {
  public:
    MemoryBigSource(const void* bytes, size_t size) : mBytes(static_cast<const uint8_t*>(bytes)), mSize(size) {}
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t size) override;
    uint64_t GetSize() override { return mSize; }

  private:
    const uint8_t* mBytes;
    size_t mSize;
};

}  // namespace qv::core
