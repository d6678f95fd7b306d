// The reference table's blocks and pages. Live blocks and free ranges are
// kept in two arrays sorted by first index; acquiring takes the first free
// range that fits, else the indices above every block handed out so far.
// Everything here but the atomic slots is guarded by gLock.
#include "engine/core/ref/ref_table.h"

#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::ref {

std::atomic<RefPage*> detail::gRefDirectory[kRefDirectorySize] = {};

namespace {

struct BlockArray {
    RefBlock* items = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
};

std::mutex gLock;
Vy::Allocator::ICoreAllocator* gAllocator = nullptr;
BlockArray gLive;                 // sorted by first index
BlockArray gFree;                 // sorted by first index; each range's slots share one generation
uint32_t gNextUnused = 1;         // indices at or above were never handed out
uint32_t gNumPages = 0;

Vy::Allocator::ICoreAllocator* Allocator() {
    if (gAllocator == nullptr) gAllocator = qv::GetDefaultAllocator();
    return gAllocator;
}

RefPage* PageOf(uint32_t index) { return detail::gRefDirectory[index >> kRefPageBits].load(std::memory_order_acquire); }

// Index of the first item whose first index is above `index`.
uint32_t UpperBound(const BlockArray& array, uint32_t index) {
    uint32_t lo = 0, hi = array.size;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (RefIndex(array.items[mid].first) <= index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Reserve(BlockArray& array, uint32_t needed) {
    if (needed <= array.capacity) return true;
    const uint32_t capacity = array.capacity < 16 ? 16 : array.capacity * 2;
    auto* items = static_cast<RefBlock*>(
        Allocator()->Alloc(sizeof(RefBlock) * capacity, "RefTable blocks", 0, alignof(RefBlock)));
    if (items == nullptr) return false;
    if (array.size != 0) std::memcpy(items, array.items, sizeof(RefBlock) * array.size);
    if (array.items != nullptr) Allocator()->Free(array.items);
    array.items = items;
    array.capacity = capacity;
    return true;
}

void InsertAt(BlockArray& array, uint32_t index, const RefBlock& block) {
    std::memmove(array.items + index + 1, array.items + index, sizeof(RefBlock) * (array.size - index));
    array.items[index] = block;
    ++array.size;
}

void EraseAt(BlockArray& array, uint32_t index) {
    std::memmove(array.items + index, array.items + index + 1, sizeof(RefBlock) * (array.size - index - 1));
    --array.size;
}

// The item whose indices hold `handle`'s index, or null.
const RefBlock* FindIn(const BlockArray& array, RefHandle handle) {
    const uint32_t index = RefIndex(handle);
    const uint32_t above = UpperBound(array, index);
    if (above == 0) return nullptr;
    const RefBlock& block = array.items[above - 1];
    return uint64_t(index) < uint64_t(RefIndex(block.first)) + block.count ? &block : nullptr;
}

// The live block holding `handle` under its own generation, or null.
const RefBlock* FindLive(RefHandle handle) {
    const RefBlock* block = FindIn(gLive, handle);
    return block != nullptr && RefGeneration(block->first) == RefGeneration(handle) ? block : nullptr;
}

uint32_t SlotGeneration(uint32_t index);

// Returns a released range to the free list, merged with the neighbours whose
// slots wait under the same generation. A free range is so always uniform:
// when it is handed out again every slot moves on by one generation, and a
// stale handle matches again only after its slot was reused the whole cycle
// of generations. Released slots never go back to the unused tail, which
// would mix their histories with slots of other generations.
void AddFreeRange(uint32_t first, uint32_t count) {
    const uint32_t generation = SlotGeneration(first);
    uint32_t begin = first, end = first + count;
    uint32_t index = UpperBound(gFree, first);
    if (index > 0) {
        const RefBlock& before = gFree.items[index - 1];
        if (before.first + before.count == begin && SlotGeneration(before.first) == generation) {
            begin = before.first;
            EraseAt(gFree, --index);
        }
    }
    if (index < gFree.size && gFree.items[index].first == end && SlotGeneration(end) == generation) {
        end += gFree.items[index].count;
        EraseAt(gFree, index);
    }
    if (!Reserve(gFree, gFree.size + 1)) return;  // the range stays unused; nothing else is lost
    InsertAt(gFree, index, RefBlock{begin, end - begin, nullptr});
}

uint32_t SlotGeneration(uint32_t index) {
    const RefPage* page = PageOf(index);
    return page != nullptr ? page->generation[index & (kRefPageSlots - 1)].load(std::memory_order_relaxed) : 0;
}

void SetGeneration(uint32_t first, uint32_t count, uint32_t generation) {
    for (uint32_t index = first; index < first + count; ++index)
        if (RefPage* page = PageOf(index))
            page->generation[index & (kRefPageSlots - 1)].store(uint16_t(generation), std::memory_order_release);
}

// The page of `index`, allocated on the first store into it; its slots take
// the generations of the live blocks that cover them.
RefPage* CommitPage(uint32_t index) {
    const uint32_t pageIndex = index >> kRefPageBits;
    if (RefPage* page = PageOf(index)) return page;
    auto* page = static_cast<RefPage*>(Allocator()->Alloc(sizeof(RefPage), "RefTable page", 0, alignof(RefPage)));
    if (page == nullptr) return nullptr;
    for (uint32_t slot = 0; slot < kRefPageSlots; ++slot) {
        new (&page->address[slot]) std::atomic<void*>(nullptr);
        new (&page->generation[slot]) std::atomic<uint16_t>(0);
    }
    const uint32_t begin = pageIndex << kRefPageBits, end = begin + kRefPageSlots;
    const uint32_t above = UpperBound(gLive, begin);
    for (uint32_t i = above > 0 ? above - 1 : 0; i < gLive.size && RefIndex(gLive.items[i].first) < end; ++i) {
        const RefBlock& block = gLive.items[i];
        const uint32_t from = RefIndex(block.first) > begin ? RefIndex(block.first) : begin;
        const uint32_t to = RefIndex(block.first) + block.count < end ? RefIndex(block.first) + block.count : end;
        for (uint32_t at = from; at < to; ++at)
            page->generation[at - begin].store(uint16_t(RefGeneration(block.first)), std::memory_order_relaxed);
    }
    detail::gRefDirectory[pageIndex].store(page, std::memory_order_release);
    ++gNumPages;
    return page;
}

// A generation for the slots [first, first + count) that none of them was
// last handed out under, so the newest stale handle of each slot stays
// stale; kRefGenerationMask + 1 when every generation is taken.
uint32_t FreshGeneration(uint32_t first, uint32_t count) {
    const uint32_t start = SlotGeneration(first);
    for (uint32_t attempt = 0; attempt <= kRefGenerationMask; ++attempt) {
        const uint32_t candidate = (start + attempt) & kRefGenerationMask;
        bool clear = true;
        // A free slot carries its last generation + 1 (a never used one 0).
        for (uint32_t index = first; clear && index < first + count; ++index)
            clear = candidate != ((SlotGeneration(index) - 1) & kRefGenerationMask);
        if (clear) return candidate;
    }
    return kRefGenerationMask + 1;
}

}  // namespace

bool RefTable::SetAllocator(Vy::Allocator::ICoreAllocator* allocator) {
    std::lock_guard<std::mutex> lock(gLock);
    QV_ASSERT_MSG(gNumPages == 0 && gLive.size == 0, "The reference table's allocator changes only while it is empty");
    if (gNumPages != 0 || gLive.size != 0 || gLive.items != nullptr || gFree.items != nullptr) return false;
    gAllocator = allocator;
    return true;
}

RefHandle RefTable::AcquireBlock(uint32_t count, const void* owner) {
    if (count == 0) return kNullRef;
    std::lock_guard<std::mutex> lock(gLock);
    if (!Reserve(gLive, gLive.size + 1)) return kNullRef;
    // The first free range that fits and can take a generation none of its
    // slots last had, else the unused tail.
    uint32_t first = 0, generation = 0;
    for (uint32_t i = 0; i < gFree.size; ++i) {
        RefBlock& range = gFree.items[i];
        if (range.count < count) continue;
        generation = FreshGeneration(range.first, count);
        if (generation > kRefGenerationMask) continue;
        first = range.first;
        if (range.count == count) {
            EraseAt(gFree, i);
        } else {
            range.first += count;
            range.count -= count;
        }
        break;
    }
    if (first == 0) {
        if (uint64_t(gNextUnused) + count > kRefIndexLimit) {
            QV_FAIL_MSG("The reference table has no room for %u more handles", count);
            return kNullRef;
        }
        generation = FreshGeneration(gNextUnused, count);
        if (generation > kRefGenerationMask) {
            QV_FAIL_MSG("No generation is free for %u handles", count);
            return kNullRef;
        }
        first = gNextUnused;
        gNextUnused += count;
    }
    SetGeneration(first, count, generation);
    const RefHandle handle = MakeRefHandle(first, generation);
    InsertAt(gLive, UpperBound(gLive, first), RefBlock{handle, count, owner});
    return handle;
}

bool RefTable::ReleaseBlock(RefHandle first) {
    std::lock_guard<std::mutex> lock(gLock);
    const uint32_t above = UpperBound(gLive, RefIndex(first));
    if (first == kNullRef || above == 0 || gLive.items[above - 1].first != first) {
        QV_FAIL_MSG("Handle 0x%x does not start a reference block", first);
        return false;
    }
    const RefBlock block = gLive.items[above - 1];
    const uint32_t begin = RefIndex(block.first);
    const uint32_t next = (RefGeneration(block.first) + 1) & kRefGenerationMask;
    // The next generation is recorded even for slots never set, so a handle
    // released unused stays stale when its slot is handed out again; a range
    // whose page cannot be had is never handed out again.
    bool recorded = true;
    for (uint32_t index = begin; index < begin + block.count; ++index) {
        RefPage* page = CommitPage(index);
        if (page == nullptr) {
            recorded = false;
            continue;
        }
        const uint32_t slot = index & (kRefPageSlots - 1);
        page->generation[slot].store(uint16_t(next), std::memory_order_release);
        page->address[slot].store(nullptr, std::memory_order_release);
    }
    EraseAt(gLive, above - 1);
    if (recorded) AddFreeRange(begin, block.count);
    return true;
}

bool RefTable::Set(RefHandle handle, void* address) {
    std::lock_guard<std::mutex> lock(gLock);
    if (handle == kNullRef || FindLive(handle) == nullptr) {
        QV_FAIL_MSG("Handle 0x%x belongs to no live reference block", handle);
        return false;
    }
    const uint32_t index = RefIndex(handle);
    RefPage* page = CommitPage(index);
    if (page == nullptr) return false;
    page->address[index & (kRefPageSlots - 1)].store(address, std::memory_order_release);
    return true;
}

void* RefTable::ReportStale(RefHandle handle) {
    QV_FAIL_MSG("Stale reference 0x%x: its block was released; it resolves to null", handle);
    return nullptr;
}

bool RefTable::FindBlock(RefHandle handle, RefBlock* out) {
    if (handle == kNullRef || out == nullptr) return false;
    std::lock_guard<std::mutex> lock(gLock);
    const RefBlock* block = FindLive(handle);
    if (block == nullptr) return false;
    *out = *block;
    return true;
}

uint32_t RefTable::GetNumBlocks() {
    std::lock_guard<std::mutex> lock(gLock);
    return gLive.size;
}

bool RefTable::ReleaseStorage() {
    std::lock_guard<std::mutex> lock(gLock);
    if (gLive.size != 0) return false;
    for (std::atomic<RefPage*>& entry : detail::gRefDirectory) {
        RefPage* page = entry.exchange(nullptr, std::memory_order_acq_rel);
        if (page == nullptr) continue;
        for (uint32_t slot = 0; slot < kRefPageSlots; ++slot) {
            page->address[slot].~atomic();
            page->generation[slot].~atomic();
        }
        Allocator()->Free(page);
    }
    for (BlockArray* array : {&gLive, &gFree}) {
        if (array->items != nullptr) Allocator()->Free(array->items);
        *array = BlockArray{};
    }
    gNextUnused = 1;
    gNumPages = 0;
    gAllocator = nullptr;
    return true;
}

}  // namespace qv::core::ref
