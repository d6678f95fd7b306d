/*
 * Splits a block into ranges described by external nodes: each range sits on the free list or the
 * allocated list. Alloc searches the free list from one end, cuts the block and any alignment
 * padding from the first node that fits, and records the block on the allocated list. Free looks
 * the block up there, then merges its range into the free neighbours or moves the node itself
 * over. Nodes come from and return to the AuxMemMan instance, so running out of nodes can fail an
 * allocation even with enough memory free.
 */
#include "engine/core/auxallocator/aux_mem_pool.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/auxallocator/aux_mem_manager.h"
#include "engine/core/debug/assert.h"

namespace qv::core::allocator {

namespace detail {
// The new node's prev comes from position, or from the tail when position is null; head and tail
// are updated when there is no neighbour on that side.
void AuxList::InsertBefore(AuxListNode* position, AuxListNode* node) {
    node->next = position;
    node->prev = position ? position->prev : tail;
    if (node->prev)
        node->prev->next = node;
    else
        head = node;
    if (position)
        position->prev = node;
    else
        tail = node;
}

// Clears both links, so a caller that still needs the neighbours must read them first.
void AuxList::Remove(AuxListNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    node->prev = node->next = nullptr;
}
}  // namespace detail

using detail::AuxListNode;

namespace {
// Used only in an assertion that disappears without ZQ_DEBUG, hence maybe_unused.
[[maybe_unused]] bool IsPow2(uintptr_t value) { return (value & (value - 1)) == 0; }  // 0 counts as one
// Divides instead of masking, so the granule need not be a power of two: 13 with granule 12 gives
// 24 / 12 * 12 = 24. It must not be 0, which the constructor ensures.
uintptr_t RoundUp(uintptr_t value, uintptr_t granule) { return (value + granule - 1) / granule * granule; }
// First address past the range; two ranges touch when one's End is the other's address.
uintptr_t End(const AuxListNode* node) { return node->value.address + node->value.size; }

// The zero fill leaves the last byte as terminator, so long names are cut: an 8-byte debugName
// keeps 7 characters.
void CopyName(char* destination, size_t capacity, const char* name) {
    memset(destination, 0, capacity);
    if (name) strncpy(destination, name, capacity - 1);
}

void ReturnNode(AuxListNode* node) {
    if (AuxMemMan* manager = AuxMemMan::GetInstance()) manager->ReturnNode(node);
}
AuxListNode* TakeNode() {
    AuxMemMan* manager = AuxMemMan::GetInstance();
    return manager ? manager->TakeNode() : nullptr;
}
}  // namespace

// The free list starts as one node spanning the whole block. If no node can be had it stays empty
// and allocations return null.
AuxMemPool::AuxMemPool(void* memory, uint32_t size, uint32_t granule, const char* name)
    : m_granule(granule ? granule : 1) {
    CopyName(m_name, sizeof m_name, name);
    if (AuxListNode* node = TakeNode()) {
        node->value = {reinterpret_cast<uintptr_t>(memory), size, {}};
        m_freeList.InsertBefore(nullptr, node);
    }
}

// Blocks still allocated are simply forgotten; just their nodes go back to the manager.
AuxMemPool::~AuxMemPool() {
    for (detail::AuxList* list : {&m_freeList, &m_allocatedList}) {
        while (AuxListNode* node = list->head) {
            list->Remove(node);
            ReturnNode(node);
        }
    }
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null. The
// test repeats the assertion because execution continues after a failed one.
void* AuxMemPool::operator new(size_t) noexcept {
    AuxMemMan* manager = AuxMemMan::GetInstance();
    VY_ASSERT_MSG(manager != NULL, "The auxillary heap manager object must be created with CreateInstance first");
    if (!manager) return nullptr;
    AuxMemMan::PoolElement* element = manager->TakePoolElement();
    return element ? element->storage : nullptr;
}

// Runs after the destructor. The cast works because storage is the first member of PoolElement.
void AuxMemPool::operator delete(void* pool) noexcept {
    AuxMemMan* manager = AuxMemMan::GetInstance();
    if (pool && manager) manager->ReturnPoolElement(reinterpret_cast<AuxMemMan::PoolElement*>(pool));
}

void* AuxMemPool::Alloc(size_t size, const char* name, unsigned int flags) {
    return Alloc(size, name, flags, m_granule, 0);
}

void* AuxMemPool::Alloc(size_t size, const char* name, unsigned int flags, unsigned int align,
                        unsigned int alignoffset) {
    VY_ASSERT_MSG(IsPow2(align), "align must be a power of 2");
    VY_ASSERT_MSG(alignoffset == 0, "alignoffset must be 0");
    const uintptr_t s = RoundUp(size, m_granule);
    // An alignment below the granule is raised to it: 4 with granule 16 becomes 16.
    uintptr_t a = RoundUp(align, m_granule);
    if (a == 0) a = m_granule;  // no alignment asked for: the granule's
    // Node sizes are 32 bits wide.
    if (s > UINT32_MAX) return nullptr;

    // Find the node and the padding first, so that nothing changes on failure.
    AuxListNode* fit = nullptr;
    uintptr_t pad = 0;
    // Low requests search upwards from the lowest free node, high ones downwards from the highest,
    // which keeps the two kinds at opposite ends.
    const bool low = flags == kFlagLow;
    for (AuxListNode* node = low ? m_freeList.head : m_freeList.tail; node; node = low ? node->next : node->prev) {
        const uintptr_t addr = node->value.address, n = node->value.size;
        // Has to come before the padding is computed, as addr + n - s would otherwise fall below
        // the node.
        if (n < s) continue;
        // Low padding precedes the block: address 0x1010 with a = 0x40 gives pad 0x30 and block
        // 0x1040. High padding follows it: address 0x1000, n = 0x100, s = 0x30 puts the start at
        // 0x10D0, so pad is 0x10 and the block moves down to 0x10C0.
        pad = low ? (addr % a ? a - addr % a : 0) : (addr + n - s) % a;
        if (n >= s + pad) {
            fit = node;
            break;
        }
    }
    if (!fit) return nullptr;
    // Both nodes are secured before any list changes, so the failure path only has to hand them
    // back.
    AuxListNode* allocated = TakeNode();
    AuxListNode* padNode = pad ? TakeNode() : nullptr;
    if (!allocated || (pad && !padNode)) {  // the manager's list nodes ran out
        if (allocated) ReturnNode(allocated);
        if (padNode) ReturnNode(padNode);
        return nullptr;
    }

    detail::AuxMemNode& node = fit->value;
    uintptr_t block;
    if (low) {
        if (pad) {
            // The padding stays free as its own node, placed before fit to keep address order.
            padNode->value = {node.address, uint32_t(pad), {}};
            m_freeList.InsertBefore(fit, padNode);
            node.address += pad;
            node.size -= uint32_t(pad);
        }
        block = node.address;
        if (s < node.size) {
            node.address += s;
            node.size -= uint32_t(s);
        } else {
            // The block uses up the whole remainder, so no free node is left for it.
            m_freeList.Remove(fit);
            ReturnNode(fit);
        }
    } else {
        if (pad) {
            padNode->value = {node.address + node.size - pad, uint32_t(pad), {}};
            // Here the padding lies above the block, so it goes after fit. This must precede
            // Remove(fit), which clears fit->next.
            m_freeList.InsertBefore(fit->next, padNode);
            node.size -= uint32_t(pad);
        }
        if (s < node.size) {
            block = node.address + node.size - s;
            node.size -= uint32_t(s);
        } else {
            block = node.address;
            m_freeList.Remove(fit);
            ReturnNode(fit);
        }
    }
    allocated->value = {block, uint32_t(s), {}};
    CopyName(allocated->value.debugName, sizeof allocated->value.debugName, name);
    // Appended in order of allocation; only Dump sorts this list.
    m_allocatedList.InsertBefore(nullptr, allocated);
    return reinterpret_cast<void*>(block);
}

// Linear search for the exact start address; a pointer into the middle of a block is not found.
const AuxListNode* AuxMemPool::FindAllocated(const void* block) const {
    for (const AuxListNode* node = m_allocatedList.head; node; node = node->next)
        if (node->value.address == reinterpret_cast<uintptr_t>(block)) return node;
    return nullptr;
}

// The size argument is ignored in favour of the recorded one. For a block no node describes,
// nothing changes.
void AuxMemPool::Free(void* block, size_t) {
    AuxListNode* node = const_cast<AuxListNode*>(FindAllocated(block));
    const bool found = node != nullptr;
    VY_ASSERT_MSG(found, "Heap corruption - this node was not found on the allocated list for this pool");
    if (!found) return;
    m_allocatedList.Remove(node);
    const uintptr_t address = node->value.address;
    const uint32_t size = node->value.size;
    const uintptr_t end = address + size;

    AuxListNode* stop = m_freeList.head;
    for (; stop; stop = stop->next) {
        // The block starts where this free node ends. The node grows and may then touch its
        // successor: freeing 0x140-0x180 between free 0x100-0x140 and 0x180-0x200 leaves one node
        // of size 0x100.
        if (End(stop) == address) {
            stop->value.size += size;
            if (AuxListNode* next = stop->next; next && next->value.address == End(stop)) {
                stop->value.size += next->value.size;
                m_freeList.Remove(next);
                ReturnNode(next);
            }
            ReturnNode(node);
            return;
        }
        // The block ends where this free node starts, so the node is extended downwards and keeps
        // its place in the order.
        if (stop->value.address == end) {
            stop->value.address = address;
            stop->value.size += size;
            if (AuxListNode* prev = stop->prev; prev && End(prev) == address) {
                prev->value.size += stop->value.size;
                m_freeList.Remove(stop);
                ReturnNode(stop);
            }
            ReturnNode(node);
            return;
        }
        // The first free node beyond the block marks the insertion point; if the loop runs out,
        // stop is null and the block goes last.
        if (stop->value.address > end) break;
    }
    // The allocated node becomes the free one.
    node->value.debugName[0] = 0;
    // Reusing the node means that freeing never needs a new one from the manager.
    m_freeList.InsertBefore(stop, node);
}

uint32_t AuxMemPool::GetAllocatedSize(const void* block) const {
    const AuxListNode* node = FindAllocated(block);
    return node ? node->value.size : 0;
}

uint32_t AuxMemPool::GetFreeTotal() const {
    uint32_t total = 0;
    for (const AuxListNode* node = m_freeList.head; node; node = node->next) total += node->value.size;
    return total;
}

// An aligned request of this size can still fail, since padding needs room in the same node.
uint32_t AuxMemPool::GetLargestFree() const {
    uint32_t largest = 0;
    for (const AuxListNode* node = m_freeList.head; node; node = node->next)
        if (node->value.size > largest) largest = node->value.size;
    return largest;
}

void AuxMemPool::Dump(OutputFunction output) {
    if (!output) return;
    char line[1024];
    // snprintf returns the length it wanted, not what it wrote, so a cut line is passed on as 1023
    // characters.
    auto print = [&](int length) {
        if (length < 0) return;
        output(line, size_t(length) < sizeof line ? size_t(length) : sizeof line - 1);
    };
    auto printNode = [&](const detail::AuxMemNode& node, const char* name) {
        print(snprintf(line, sizeof line, "0x%08llx | 0x%06x | %29s\n", static_cast<unsigned long long>(node.address),
                       node.size, name));
    };
    print(snprintf(line, sizeof line, "**** Pool %s's Allocated Nodes ****\n", m_name));
    print(snprintf(line, sizeof line, "Alloc Adr  |  Size    |  Debug:                       \n"));
    // Not null-terminated: the precisions in %.54s and %.67s keep the reads inside the 68 bytes.
    char dashes[68];
    memset(dashes, '-', sizeof dashes);
    print(snprintf(line, sizeof line, "%.54s\n", dashes));

    // Sorted by address (insertion sort of the list itself).
    AuxListNode* sorted = nullptr;
    // Nodes move one by one into a chain linked through next alone; the prev links are rebuilt
    // when they are appended again below.
    while (AuxListNode* node = m_allocatedList.head) {
        m_allocatedList.Remove(node);
        AuxListNode** link = &sorted;
        while (*link && (*link)->value.address <= node->value.address) link = &(*link)->next;
        node->next = *link;
        *link = node;
    }
    for (AuxListNode* node = sorted; node;) {
        // Read before InsertBefore overwrites the link.
        AuxListNode* next = node->next;
        m_allocatedList.InsertBefore(nullptr, node);
        node = next;
    }
    if (!m_allocatedList.head) print(snprintf(line, sizeof line, "Empty (This Pool is Empty)\n"));
    for (const AuxListNode* node = m_allocatedList.head; node; node = node->next)
        printNode(node->value, node->value.debugName);

    print(snprintf(line, sizeof line, "\n**** Pool %s's Free Nodes  ****\n", m_name));
    print(snprintf(line, sizeof line, "Free Adr   |  Size    |  Debug:\n"));
    print(snprintf(line, sizeof line, "%.67s\n", dashes));
    if (!m_freeList.head) print(snprintf(line, sizeof line, "Free list empty (pool is 100%% allocated)\n"));
    // Needs no sorting, as Alloc and Free keep this list in address order.
    for (const AuxListNode* node = m_freeList.head; node; node = node->next) printNode(node->value, "Free");
    print(snprintf(line, sizeof line, "\n"));
}

}  // namespace qv::core::allocator
