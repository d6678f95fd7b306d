// Loads an archive's table of contents through an IBigSource into one block
// of the caller's allocator, ready for Big::SetFile.
//
// The first 16 bytes say how large the table is; the rest is read in one
// go. A source that is not an archive, too short, smaller than the table it
// announces, or that delivers fewer bytes than promised gives no table: the
// block is never handed out half filled.
#pragma once

#include <cstdint>

#include "engine/bigfile/big_source.h"
#include "engine/core/memory/core_allocator.h"

namespace qv::core {

class BigTableOfContents {
  public:
    explicit BigTableOfContents(Vy::Allocator::ICoreAllocator* allocator) : mAllocator(allocator) {}
    ~BigTableOfContents() { Release(); }
    BigTableOfContents(const BigTableOfContents&) = delete;
    BigTableOfContents& operator=(const BigTableOfContents&) = delete;

    // Reads the table at the start of `source`; false leaves no table.
    // `allocationName` tags the block (typically the archive's path).
    bool Load(IBigSource& source, const char* allocationName);
    void Release();

    const uint8_t* GetBytes() const { return mBytes; }
    uint32_t GetSize() const { return mSize; }

    // Bytes read to learn the table's size.
    static constexpr uint32_t kFirstRead = 16;

  private:
    Vy::Allocator::ICoreAllocator* mAllocator;
    uint8_t* mBytes = nullptr;
    uint32_t mSize = 0;
};

}  // namespace qv::core
