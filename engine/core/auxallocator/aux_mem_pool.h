// qv::core::allocator::AuxMemPool: a core allocator over one caller-supplied
// block, with an address-ordered free list (neighbours merged) and a list of
// allocated nodes, both made of list nodes taken from the AuxMemMan. Sizes and
// alignments are rounded up to the pool's granule. The pool never touches the
// memory it manages. Not locked: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/core_allocator.h"

namespace qv::core::allocator {

namespace detail {
struct AuxMemNode {
    uintptr_t address;
    uint32_t size;
    char debugName[8];
};

struct AuxListNode {
    AuxMemNode value;
    AuxListNode* prev;
    AuxListNode* next;
};

// A doubly linked list of nodes it does not own.
struct AuxList {
    AuxListNode* head = nullptr;
    AuxListNode* tail = nullptr;
    void InsertBefore(AuxListNode* position, AuxListNode* node);  // null position: at the end
    void Remove(AuxListNode* node);
};
}  // namespace detail

class AuxMemPool : public Vy::Allocator::ICoreAllocator {
  public:
    // Receives each dump line and its length.
    using OutputFunction = void (*)(const char* text, size_t length);
    // Flags value for placement from the low end; anything else places high.
    static constexpr unsigned int kFlagLow = 1;

    AuxMemPool(void* memory, uint32_t size, uint32_t granule, const char* name);
    ~AuxMemPool() override;
    AuxMemPool(const AuxMemPool&) = delete;
    AuxMemPool& operator=(const AuxMemPool&) = delete;

    // Storage comes from the manager's pool elements; null without a manager
    // or when every element is in use.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pool) noexcept;

    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override;
    void* Alloc(size_t size, const char* name, unsigned int flags) override;
    void Free(void* block, size_t size = 0) override;

    uint32_t GetAllocatedSize(const void* block) const;
    uint32_t GetFreeTotal() const;
    uint32_t GetLargestFree() const;
    void Dump(OutputFunction output);

    const char* GetName() const { return m_name; }
    const detail::AuxListNode* FindAllocated(const void* block) const;

  private:
    detail::AuxList m_freeList;
    detail::AuxList m_allocatedList;
    uint32_t m_granule;
    char m_name[16];
};

}  // namespace qv::core::allocator
