// UnfixedCopy.
#include "engine/arena/serialization/unfixed_copy.h"

#include <cstdint>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::arena {

// Holds an allocator-owned block beside a source object and moves bytes between the two.
// Initialize fills the block, Rebase maps a source address into it, CopyContains tests the mapped
// range before a write, and UpdateOriginal sends the leading bytes back. The source is only
// borrowed, so it must outlive comparisons and copying back.
void UnfixedCopy::Initialize(const void* source_, uint32_t size, qv::IResourceAllocator* allocator_, bool zeroFill) {
    Reset();
    source = static_cast<uint8_t*>(const_cast<void*>(source_));
    sizeInBytes = size;
    allocator = allocator_;
    if (size == 0) return;
    QV_ASSERT(allocator);
    block = allocator != nullptr ? allocator->Alloc(size, nullptr, 0) : nullptr;
    QV_ASSERT_MSG(block, "Out of memory for a %u-byte copy of an object being unfixed", size);
    if (block == nullptr) {
        sizeInBytes = 0;  // nothing to contain, compare or copy back
        return;
    }
    copy = static_cast<uint8_t*>(block);
    if (zeroFill)
        std::memset(copy, 0, size);
    else
        std::memcpy(copy, source, size);
}

// With the source at 0x1000 and the copy at 0x5000, 0x1010 maps to 0x5010. The result is
// unchecked, so callers pass it to CopyContains before writing.
uint8_t* UnfixedCopy::Rebase(const void* address) const {
    // Integer arithmetic: the address may lie outside the source.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(source);
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(copy) + offset);
}

bool UnfixedCopy::CopyContains(const void* address, uint32_t size) const {
    if (copy == nullptr) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(copy);
    // Subtracting avoids overflow in start + size. In a 16-byte copy, 4 bytes at offset 12 pass (4
    // <= 4), but at offset 13 they fail (4 <= 3).
    return start >= begin && start - begin <= sizeInBytes && size <= sizeInBytes - (start - begin);
}

bool UnfixedCopy::DiffersFromOriginal() const {
    // A failed allocation leaves the size at zero, which keeps memcmp away from the null copy.
    return sizeInBytes != 0 && std::memcmp(source, copy, sizeInBytes) != 0;
}

void UnfixedCopy::UpdateOriginal(uint32_t bytesToCopyBack) {
    if (block == nullptr) return;
    QV_ASSERT_MSG(bytesToCopyBack <= sizeInBytes, "serialized more bytes than were in the resource");
    std::memcpy(source, copy, bytesToCopyBack < sizeInBytes ? bytesToCopyBack : sizeInBytes);
}

void UnfixedCopy::Reset() {
    if (allocator != nullptr && block != nullptr) allocator->Free(block);
    block = nullptr;
    copy = nullptr;
    source = nullptr;
    sizeInBytes = 0;
}

}  // namespace qv::core::arena
