// The process-wide reference table: 32-bit handles that stand for native
// addresses inside images that are fixed up in place (arenas, movie data).
//
// Design fact: a handle is an index, never an address. Handle 0 is null.
// Slots live in a two-level table (a static directory of pages, pages of
// kRefPageSlots native pointers allocated on first store through the table's
// ICoreAllocator), so resolving is two array reads. Handles are handed out in
// contiguous blocks, each owned by one image; a handle maps back to its block
// (and so to its owner and its index in the block) by a binary search of the
// block list. The table takes no lock: blocks are acquired and released on
// the thread that loads and releases images, as arenas are.
#pragma once

#include <cstdint>

namespace Vy::Allocator {
class ICoreAllocator;
}

namespace qv::core::ref {

using RefHandle = uint32_t;
constexpr RefHandle kNullRef = 0;

constexpr uint32_t kRefPageBits = 12;
constexpr uint32_t kRefPageSlots = 1u << kRefPageBits;
constexpr uint32_t kRefDirectorySize = 1u << (32 - kRefPageBits);

// One contiguous run of handles [first, first + count) and its owner.
struct RefBlock {
    RefHandle first;
    uint32_t count;
    const void* owner;
};

class RefTable {
  public:
    // The allocator for pages and the block list; the default allocator
    // unless set. May be changed only while no page exists.
    static bool SetAllocator(Vy::Allocator::ICoreAllocator* allocator);

    // A block of `count` unused handles (slots null) owned by `owner`, or
    // kNullRef when count is 0, the handle space is spent or memory fails.
    static RefHandle AcquireBlock(uint32_t count, const void* owner);
    // Clears the block's slots and makes its handles available again.
    // Only the first handle of a live block is accepted; others are reported.
    static bool ReleaseBlock(RefHandle first);

    // Stores an address in a handle of a live block; false (reported) when
    // the handle belongs to no block or its page cannot be allocated.
    static bool Set(RefHandle handle, void* address);
    // The address of a handle; null for kNullRef and for handles never set.
    static void* Resolve(RefHandle handle) {
        void** page = sDirectory[handle >> kRefPageBits];
        return page != nullptr ? page[handle & (kRefPageSlots - 1)] : nullptr;
    }

    // The live block holding `handle`, or null.
    static const RefBlock* FindBlock(RefHandle handle);
    static uint32_t GetNumBlocks();

  private:
    static void** sDirectory[kRefDirectorySize];
};

}  // namespace qv::core::ref
