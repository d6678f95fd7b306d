// The reference table's blocks and pages. Live blocks and free ranges are
// kept in two arrays sorted by first handle; acquiring takes the first free
// range that fits, else the handles above every block handed out so far.
#include "engine/core/ref/ref_table.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::ref {

void** RefTable::sDirectory[kRefDirectorySize] = {};

namespace {

struct BlockArray {
    RefBlock* items = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
};

Vy::Allocator::ICoreAllocator* gAllocator = nullptr;
BlockArray gLive;                 // sorted by first
BlockArray gFree;                 // sorted by first, never adjacent to each other
uint64_t gNextUnused = 1;         // handles at or above were never handed out
uint32_t gNumPages = 0;

Vy::Allocator::ICoreAllocator* Allocator() {
    if (gAllocator == nullptr) gAllocator = qv::GetDefaultAllocator();
    return gAllocator;
}

// Index of the first item whose first handle is above `handle`.
uint32_t UpperBound(const BlockArray& array, RefHandle handle) {
    uint32_t lo = 0, hi = array.size;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (array.items[mid].first <= handle)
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

const RefBlock* FindIn(const BlockArray& array, RefHandle handle) {
    const uint32_t above = UpperBound(array, handle);
    if (above == 0) return nullptr;
    const RefBlock& block = array.items[above - 1];
    return uint64_t(handle) < uint64_t(block.first) + block.count ? &block : nullptr;
}

// Returns a released range to the free list, merged with its neighbours, or
// to the unused tail when it ends there.
void AddFreeRange(RefHandle first, uint32_t count) {
    uint64_t begin = first, end = uint64_t(first) + count;
    uint32_t index = UpperBound(gFree, first);
    if (index > 0) {
        const RefBlock& before = gFree.items[index - 1];
        if (uint64_t(before.first) + before.count == begin) {
            begin = before.first;
            EraseAt(gFree, --index);
        }
    }
    if (index < gFree.size && gFree.items[index].first == end) {
        end += gFree.items[index].count;
        EraseAt(gFree, index);
    }
    if (end == gNextUnused) {
        gNextUnused = begin;
        return;
    }
    if (!Reserve(gFree, gFree.size + 1)) return;  // the range stays unused; nothing else is lost
    InsertAt(gFree, index, RefBlock{static_cast<RefHandle>(begin), static_cast<uint32_t>(end - begin), nullptr});
}

}  // namespace

bool RefTable::SetAllocator(Vy::Allocator::ICoreAllocator* allocator) {
    QV_ASSERT_MSG(gNumPages == 0 && gLive.size == 0, "The reference table's allocator changes only while it is empty");
    if (gNumPages != 0 || gLive.size != 0 || gLive.items != nullptr || gFree.items != nullptr) return false;
    gAllocator = allocator;
    return true;
}

RefHandle RefTable::AcquireBlock(uint32_t count, const void* owner) {
    if (count == 0) return kNullRef;
    if (!Reserve(gLive, gLive.size + 1)) return kNullRef;
    RefHandle first = kNullRef;
    for (uint32_t i = 0; i < gFree.size; ++i) {
        RefBlock& range = gFree.items[i];
        if (range.count < count) continue;
        first = range.first;
        if (range.count == count) {
            EraseAt(gFree, i);
        } else {
            range.first += count;
            range.count -= count;
        }
        break;
    }
    if (first == kNullRef) {
        if (gNextUnused + count > (uint64_t(1) << 32)) {
            QV_FAIL_MSG("The reference table has no room for %u more handles", count);
            return kNullRef;
        }
        first = static_cast<RefHandle>(gNextUnused);
        gNextUnused += count;
    }
    InsertAt(gLive, UpperBound(gLive, first), RefBlock{first, count, owner});
    return first;
}

bool RefTable::ReleaseBlock(RefHandle first) {
    const uint32_t above = UpperBound(gLive, first);
    if (first == kNullRef || above == 0 || gLive.items[above - 1].first != first) {
        QV_FAIL_MSG("Handle %u does not start a reference block", first);
        return false;
    }
    const RefBlock block = gLive.items[above - 1];
    for (uint64_t h = block.first; h < uint64_t(block.first) + block.count;) {
        void** page = sDirectory[h >> kRefPageBits];
        const uint64_t pageEnd = ((h >> kRefPageBits) + 1) << kRefPageBits;
        const uint64_t end = pageEnd < uint64_t(block.first) + block.count ? pageEnd : uint64_t(block.first) + block.count;
        if (page != nullptr)
            std::memset(page + (h & (kRefPageSlots - 1)), 0, sizeof(void*) * static_cast<size_t>(end - h));
        h = end;
    }
    EraseAt(gLive, above - 1);
    AddFreeRange(block.first, block.count);
    return true;
}

bool RefTable::Set(RefHandle handle, void* address) {
    if (handle == kNullRef || FindIn(gLive, handle) == nullptr) {
        QV_FAIL_MSG("Handle %u belongs to no reference block", handle);
        return false;
    }
    void**& page = sDirectory[handle >> kRefPageBits];
    if (page == nullptr) {
        page = static_cast<void**>(Allocator()->Alloc(sizeof(void*) * kRefPageSlots, "RefTable page", 0, alignof(void*)));
        if (page == nullptr) return false;
        std::memset(page, 0, sizeof(void*) * kRefPageSlots);
        ++gNumPages;
    }
    page[handle & (kRefPageSlots - 1)] = address;
    return true;
}

const RefBlock* RefTable::FindBlock(RefHandle handle) { return handle == kNullRef ? nullptr : FindIn(gLive, handle); }

uint32_t RefTable::GetNumBlocks() { return gLive.size; }

}  // namespace qv::core::ref
