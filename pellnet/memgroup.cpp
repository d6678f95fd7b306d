// Memory groups: the group stack, the table of heaps bound to groups, and
// the library's allocation through them. Each block carries a 16-byte header
// naming the table slot it came from, so it is freed to that heap even after
// the current group has changed, and its binding stays (retired) until the
// last of its blocks has returned. The table is used from the game's thread
// only; the group stack is per thread.
#include "pellnet/memgroup.h"

#include <cstddef>
#include <cstdlib>

namespace {

// A binding of a group to a heap. One that was unbound (or replaced) while
// its blocks lived is retired: it serves no allocation, its blocks still
// return to it, and it clears when the last one has. One whose owner went
// (PellMemHeapForget) is abandoned as well: its blocks' memory is kept by
// the owner, so their release calls nothing.
struct Heap {
    uint32_t group = PELLMEM_GROUP_NONE;
    PellMemAllocFuncT alloc = nullptr;
    PellMemFreeFuncT free = nullptr;
    void* heap = nullptr;
    int32_t blocks = 0;
    int64_t bytes = 0;
    bool retired = false;
    bool abandoned = false;
};

// Slot 0 is the process heap; bound groups use slots 1..PELLMEM_MAX_HEAPS.
Heap g_heaps[PELLMEM_MAX_HEAPS + 1];

struct GroupStack {
    uint32_t groups[PELLMEM_STACK_DEPTH];
    int32_t depth = 0;  // may exceed PELLMEM_STACK_DEPTH; deeper entries are not recorded
};
thread_local GroupStack t_stack;

struct BlockHeader {
    uint32_t slot;
    uint32_t group;
    uint64_t size;
};
// The header keeps the block behind it aligned as malloc would.
constexpr size_t kHeaderSize = alignof(std::max_align_t);
static_assert(sizeof(BlockHeader) <= kHeaderSize);

int FindSlot(uint32_t group) {
    if (group == PELLMEM_GROUP_NONE) return 0;
    for (int i = 1; i <= PELLMEM_MAX_HEAPS; ++i)
        if (g_heaps[i].alloc && !g_heaps[i].retired && g_heaps[i].group == group) return i;
    return 0;
}

// Takes a binding out of service: cleared when it holds no block, else
// retired until its last block returns.
void Retire(Heap& heap) {
    if (heap.blocks == 0)
        heap = Heap{};
    else
        heap.retired = true;
}

uint32_t CurrentGroup() {
    const int32_t depth = t_stack.depth;
    if (depth == 0) return PELLMEM_GROUP_NONE;
    return t_stack.groups[(depth < PELLMEM_STACK_DEPTH ? depth : PELLMEM_STACK_DEPTH) - 1];
}

}  // namespace

extern "C" {

int32_t PellMemGroupRegister(uint32_t uGroup, PellMemAllocFuncT pAlloc, PellMemFreeFuncT pFree, void* pHeap) {
    if (uGroup == PELLMEM_GROUP_NONE || !pAlloc != !pFree) return PELLMEM_ERR_BADARG;
    const int slot = FindSlot(uGroup);
    if (slot) {
        Heap& bound = g_heaps[slot];
        if (pAlloc && bound.alloc == pAlloc && bound.free == pFree && bound.heap == pHeap) return 0;
        // A heap with live blocks is never dropped: its blocks go back to it.
        if (!pAlloc) {
            const bool busy = bound.blocks != 0;
            Retire(bound);
            return busy ? PELLMEM_ERR_BUSY : 0;
        }
        if (bound.blocks == 0) bound = Heap{};
    }
    if (!pAlloc) return 0;
    for (int i = 1; i <= PELLMEM_MAX_HEAPS; ++i) {
        if (!g_heaps[i].alloc) {
            // The group's busy binding retires only once the new one has a place.
            if (slot && g_heaps[slot].alloc) Retire(g_heaps[slot]);
            g_heaps[i] = Heap{uGroup, pAlloc, pFree, pHeap, 0, 0, false, false};
            return 0;
        }
    }
    return PELLMEM_ERR_FULL;
}

void PellMemGroupEnter(uint32_t uGroup) {
    if (t_stack.depth < PELLMEM_STACK_DEPTH) t_stack.groups[t_stack.depth] = uGroup;
    ++t_stack.depth;
}

void PellMemGroupLeave(void) {
    if (t_stack.depth > 0) --t_stack.depth;
}

uint32_t PellMemGroupQuery(int32_t* pDepth) {
    if (pDepth) *pDepth = t_stack.depth;
    return CurrentGroup();
}

int32_t PellMemGroupUsage(uint32_t uGroup, int32_t* pBlocks, int64_t* pBytes) {
    const int slot = FindSlot(uGroup);
    if (!slot) return PELLMEM_ERR_BADARG;
    if (pBlocks) *pBlocks = g_heaps[slot].blocks;
    if (pBytes) *pBytes = g_heaps[slot].bytes;
    return 0;
}

void* PellMemAlloc(size_t uSize) {
    if (uSize > SIZE_MAX - kHeaderSize) return nullptr;
    const uint32_t group = CurrentGroup();
    const int slot = FindSlot(group);
    Heap& heap = g_heaps[slot];
    void* raw = slot ? heap.alloc(heap.heap, uSize + kHeaderSize, group) : std::malloc(uSize + kHeaderSize);
    if (!raw) return nullptr;
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    header->slot = uint32_t(slot);
    header->group = group;
    header->size = uSize;
    ++heap.blocks;
    heap.bytes += int64_t(uSize);
    return static_cast<char*>(raw) + kHeaderSize;
}

void PellMemFree(void* pBlock) {
    if (!pBlock) return;
    void* raw = static_cast<char*>(pBlock) - kHeaderSize;
    const BlockHeader* header = static_cast<const BlockHeader*>(raw);
    Heap& heap = g_heaps[header->slot];
    --heap.blocks;
    heap.bytes -= int64_t(header->size);
    if (header->slot == 0) {
        std::free(raw);
        return;
    }
    // The table settles before the heap is called, which may bind or unbind.
    const Heap owner = heap;
    if (heap.retired && heap.blocks == 0) heap = Heap{};
    if (!owner.abandoned) owner.free(owner.heap, raw, header->group);
}

int32_t PellMemHeapForget(void* pHeap) {
    int32_t live = 0;
    for (int i = 1; i <= PELLMEM_MAX_HEAPS; ++i) {
        Heap& heap = g_heaps[i];
        if (!heap.alloc || heap.heap != pHeap) continue;
        live += heap.blocks;
        heap.abandoned = heap.blocks != 0;
        Retire(heap);
    }
    return live;
}

}  // extern "C"
