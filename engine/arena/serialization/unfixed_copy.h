// UnfixedCopy: a byte copy of an object that the unfix archive works on (or
// keeps as a snapshot), owned and freed through a resource allocator.
#pragma once

#include <cstdint>

namespace qv {
class IResourceAllocator;
}

namespace qv::core::arena {

class UnfixedCopy {
  public:
    UnfixedCopy() = default;
    ~UnfixedCopy() { Reset(); }
    UnfixedCopy(const UnfixedCopy&) = delete;
    UnfixedCopy& operator=(const UnfixedCopy&) = delete;

    // Copies `size` bytes of `source`, or zeros when `zeroFill`; no block
    // for size 0 (or when memory fails, reported).
    void Initialize(const void* source, uint32_t size, qv::IResourceAllocator* allocator, bool zeroFill);
    // The place in the copy of an address of the source.
    uint8_t* Rebase(const void* address) const;
    bool CopyContains(const void* address, uint32_t size) const;
    // The source no longer equals the copy.
    bool DiffersFromOriginal() const;
    // Copies the first bytesToCopyBack bytes of the copy over the source.
    void UpdateOriginal(uint32_t bytesToCopyBack);
    void Reset();

    uint8_t* Copy() const { return copy; }
    uint32_t SizeInBytes() const { return sizeInBytes; }

  private:
    qv::IResourceAllocator* allocator = nullptr;
    void* block = nullptr;
    uint8_t* copy = nullptr;
    uint8_t* source = nullptr;
    uint32_t sizeInBytes = 0;
};

}  // namespace qv::core::arena
