// Memory groups: the group stack, the table of heaps bound to groups, and
// the library's allocation through them. Each block carries a 16-byte header
// naming the table slot it came from, so it is freed to that heap even after
// the current group has changed. The table is used from the game's thread
// only; the group stack is per thread.
#include "pellnet/memgroup.h"

#include <cstddef>
#include <cstdlib>

namespace {

struct Heap {
    uint32_t group = PELLMEM_GROUP_NONE;
    PellMemAllocFuncT alloc = nullptr;
    PellMemFreeFuncT free = nullptr;
    void* heap = nullptr;
    int32_t blocks = 0;
    int64_t bytes = 0;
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
        if (g_heaps[i].alloc && g_heaps[i].group == group) return i;
    return 0;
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
        if (g_heaps[slot].blocks) return PELLMEM_ERR_BUSY;
        g_heaps[slot] = Heap{};
    }
    if (!pAlloc) return 0;
    for (int i = 1; i <= PELLMEM_MAX_HEAPS; ++i) {
        if (!g_heaps[i].alloc) {
            g_heaps[i] = Heap{uGroup, pAlloc, pFree, pHeap, 0, 0};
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
    if (header->slot)
        heap.free(heap.heap, raw, header->group);
    else
        std::free(raw);
}

}  // extern "C"
