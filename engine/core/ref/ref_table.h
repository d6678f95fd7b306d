// The process-wide reference table: 32-bit handles that stand for native
// addresses inside images that are fixed up in place (arenas, movie data).
//
// Design fact: a handle is an index and a generation, never an address.
// Handle 0 is null. The low kRefIndexBits bits index a slot; the high bits
// carry the generation of the block the slot was handed out in. Releasing a
// block moves its slots to a new generation, so a handle kept past its
// block's release (a stale reference) no longer matches its slot: it is
// reported and resolves to null, never to the object that reuses the slot.
// A slot reused 2^kRefGenerationBits times could match an old handle again.
//
// Slots live in a two-level table (a static directory of pages, pages of
// kRefPageSlots slots allocated through the table's ICoreAllocator on the
// first store), so resolving is three array reads. Handles are
// handed out in contiguous blocks of one generation, each owned by one image;
// a handle maps back to its block by a binary search of the block list.
//
// Threads: images are loaded and released on the game's thread and graphics
// objects take handles on the rendering thread; any other thread may do the
// same. Acquire, release, set and find hold the table's one lock; Resolve
// takes none (slots and page pointers are atomic), so a handle must not be
// resolved while another thread releases its block.
#pragma once

#include <atomic>
#include <cstdint>

namespace Vy::Allocator {
class ICoreAllocator;
}

namespace qv::core::ref {

using RefHandle = uint32_t;
constexpr RefHandle kNullRef = 0;

// 16,777,216 live handles at most (one arena with the largest dictionary
// and as many subreferences takes 2^23 + 1); 256 generations per slot.
constexpr uint32_t kRefIndexBits = 24;
constexpr uint32_t kRefGenerationBits = 32 - kRefIndexBits;
constexpr uint32_t kRefIndexLimit = 1u << kRefIndexBits;
constexpr uint32_t kRefGenerationMask = (1u << kRefGenerationBits) - 1;
constexpr uint32_t kRefPageBits = 12;
constexpr uint32_t kRefPageSlots = 1u << kRefPageBits;
constexpr uint32_t kRefDirectorySize = kRefIndexLimit >> kRefPageBits;

constexpr uint32_t RefIndex(RefHandle handle) { return handle & (kRefIndexLimit - 1); }
constexpr uint32_t RefGeneration(RefHandle handle) { return handle >> kRefIndexBits; }
constexpr RefHandle MakeRefHandle(uint32_t index, uint32_t generation) {
    return (generation << kRefIndexBits) | index;
}

// One contiguous run of handles [first, first + count), all of one
// generation, and its owner.
struct RefBlock {
    RefHandle first;
    uint32_t count;
    const void* owner;
};

// A page of slots: each slot's address and the generation its handles carry.
struct RefPage {
    std::atomic<void*> address[kRefPageSlots];
    std::atomic<uint16_t> generation[kRefPageSlots];
};

namespace detail {
// The directory of pages; a page is published once, under the table's lock,
// and never freed.
extern std::atomic<RefPage*> gRefDirectory[kRefDirectorySize];
}  // namespace detail

class RefTable {
  public:
    // The allocator for pages and the block list; the default allocator
    // unless set. May be changed only while no page exists.
    static bool SetAllocator(Vy::Allocator::ICoreAllocator* allocator);

    // A block of `count` unused handles (slots null) owned by `owner`, or
    // kNullRef when count is 0, the handle space is spent or memory fails.
    static RefHandle AcquireBlock(uint32_t count, const void* owner);
    // Clears the block's slots and makes its handles available again under
    // a new generation. Only the first handle of a live block is accepted;
    // others are reported.
    static bool ReleaseBlock(RefHandle first);

    // Stores an address in a handle of a live block; false (reported) when
    // the handle belongs to no live block (stale or never handed out).
    static bool Set(RefHandle handle, void* address);
    // The address of a handle; null for kNullRef and for handles never set.
    // A stale handle is reported and resolves to null.
    static void* Resolve(RefHandle handle) {
        const uint32_t index = RefIndex(handle);
        RefPage* page = detail::gRefDirectory[index >> kRefPageBits].load(std::memory_order_acquire);
        if (page == nullptr) return nullptr;
        const uint32_t slot = index & (kRefPageSlots - 1);
        if (page->generation[slot].load(std::memory_order_acquire) != RefGeneration(handle))
            return ReportStale(handle);
        return page->address[slot].load(std::memory_order_acquire);
    }

    // Copies the live block holding `handle` (of its generation) to `out`;
    // false when there is none.
    static bool FindBlock(RefHandle handle, RefBlock* out);
    static uint32_t GetNumBlocks();
    // The end of the table's life: when no block is live, gives back its
    // pages and lists and starts it afresh (generations restart at 0, so a
    // handle kept past this may match again: only the process's end calls
    // it). False, keeping everything, while a block lives.
    static bool ReleaseStorage();

  private:
    static void* ReportStale(RefHandle handle);
};

}  // namespace qv::core::ref
