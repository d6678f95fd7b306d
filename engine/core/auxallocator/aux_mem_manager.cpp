/*
 * Keeps two free lists, one of pool elements and one of list nodes, threaded through the block at
 * creation. Creating a pool takes an element in AuxMemPool's operator new and a node in its
 * constructor, both through the global instance; deleting the pool gives them back the same way.
 * An instance therefore has to exist before the first pool and outlast the last one. Calls that
 * take a block address walk the pool list and ask the pools in turn.
 */
#include "engine/core/auxallocator/aux_mem_manager.h"

#include <new>

#include "engine/core/debug/assert.h"

namespace qv::core::allocator {

using detail::AuxListNode;

namespace {
AuxMemMan* gInstance = nullptr;

// The mask needs a power of two: 13 aligned to 8 gives 20 & ~7 = 16.
uintptr_t AlignUp(uintptr_t value, uintptr_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
}  // namespace

AuxMemMan* AuxMemMan::CreateInstance(void* memory, size_t size, uint32_t numberOfPools) {
    // Cleared before the checks, so a failed call also drops an instance made earlier.
    gInstance = nullptr;
    if (!memory) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t end = start + size;
    const uintptr_t elements = AlignUp(start + sizeof(AuxMemMan), alignof(PoolElement));
    // Nodes are optional for success: with no room left after the elements the manager is still
    // created, but its TakeNode gives null.
    const uintptr_t nodes = AlignUp(elements + uintptr_t(numberOfPools) * sizeof(PoolElement), alignof(AuxListNode));
    // The block must hold the manager and every pool object asked for.
    if (end < start || start % alignof(AuxMemMan) != 0 ||
        elements + uintptr_t(numberOfPools) * sizeof(PoolElement) > end)
        return nullptr;
    AuxMemMan* manager = new (memory) AuxMemMan();
    auto* element = reinterpret_cast<PoolElement*>(elements);
    for (uint32_t i = 0; i < numberOfPools; ++i, ++element) {
        element->next = manager->m_freeElements;
        manager->m_freeElements = element;
    }
    for (uintptr_t at = nodes; at + sizeof(AuxListNode) <= end; at += sizeof(AuxListNode)) {
        auto* node = reinterpret_cast<AuxListNode*>(at);
        node->next = manager->m_freeNodes;
        manager->m_freeNodes = node;
    }
    gInstance = manager;
    return manager;
}

AuxMemMan* AuxMemMan::GetInstance() { return gInstance; }

// Each delete ends in ReturnPoolElement, which moves m_poolsHead on and so ends the loop. The
// instance is forgotten only afterwards, because the pool destructors find the manager through it
// to return their nodes.
void AuxMemMan::DestroyInstance() {
    AuxMemMan* manager = gInstance;
    if (!manager) return;
    while (PoolElement* element = manager->m_poolsHead) delete element->Pool();
    gInstance = nullptr;
}

// Only the links are reset; the value still holds what the last user left, so the caller has to
// fill it.
AuxListNode* AuxMemMan::TakeNode() {
    AuxListNode* node = m_freeNodes;
    if (!node) return nullptr;
    m_freeNodes = node->next;
    node->prev = node->next = nullptr;
    if (++m_nodesInUse > m_nodesPeak) m_nodesPeak = m_nodesInUse;
    return node;
}

// The node must already be off its AuxList, since its next link is overwritten here.
void AuxMemMan::ReturnNode(AuxListNode* node) {
    node->next = m_freeNodes;
    m_freeNodes = node;
    --m_nodesInUse;
}

// The element joins the tail of the pool list before the pool is constructed in its storage, so
// nothing may walk the list in between.
AuxMemMan::PoolElement* AuxMemMan::TakePoolElement() {
    PoolElement* element = m_freeElements;
    if (!element) return nullptr;
    m_freeElements = element->next;
    element->next = nullptr;
    element->prev = m_poolsTail;
    if (m_poolsTail)
        m_poolsTail->next = element;
    else
        m_poolsHead = element;
    m_poolsTail = element;
    if (++m_poolsInUse > m_poolsPeak) m_poolsPeak = m_poolsInUse;
    return element;
}

// Unlinked from the pool list first, because next is then reused as the free-list link.
void AuxMemMan::ReturnPoolElement(PoolElement* element) {
    if (element->prev)
        element->prev->next = element->next;
    else
        m_poolsHead = element->next;
    if (element->next)
        element->next->prev = element->prev;
    else
        m_poolsTail = element->prev;
    element->prev = nullptr;
    element->next = m_freeElements;
    m_freeElements = element;
    --m_poolsInUse;
}

// Asks before freeing, so pools without the block don't raise their own assertion. A block no pool
// holds is ignored.
void AuxMemMan::Free(void* block) {
    for (PoolElement* element = m_poolsHead; element; element = element->next)
        if (element->Pool()->FindAllocated(block)) element->Pool()->Free(block);
}

const AuxListNode* AuxMemMan::FindNodeByAddress(const void* block) const {
    for (PoolElement* element = m_poolsHead; element; element = element->next)
        if (const AuxListNode* node = element->Pool()->FindAllocated(block)) return node;
    // Built by hand instead of with VY_ASSERT_MSG, so the miss is reported without ZQ_DEBUG too.
    const Vy::AssertFailureInfo info{"VY_FAIL", __func__, __FILE__, __LINE__};
    if (info.Report("%s", "Node not found on any allocated list")) qv::core::debug::BreakIfDebugging();
    return nullptr;
}

uint32_t AuxMemMan::GetSize(const void* block) const {
    const AuxListNode* node = FindNodeByAddress(block);
    return node ? node->value.size : 0;
}

uint32_t AuxMemMan::GetTotalFree() const {
    uint32_t total = 0;
    for (PoolElement* element = m_poolsHead; element; element = element->next)
        total += element->Pool()->GetFreeTotal();
    return total;
}

// Size of the biggest single free node; free space is not added up across nodes or pools.
uint32_t AuxMemMan::GetLargestFree() const {
    uint32_t largest = 0;
    for (PoolElement* element = m_poolsHead; element; element = element->next)
        if (element->Pool()->GetLargestFree() > largest) largest = element->Pool()->GetLargestFree();
    return largest;
}

// Not read-only: each pool re-sorts its allocated list while dumping.
void AuxMemMan::Dump(AuxMemPool::OutputFunction output) {
    for (PoolElement* element = m_poolsHead; element; element = element->next) element->Pool()->Dump(output);
}

}  // namespace qv::core::allocator
