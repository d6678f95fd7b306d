// qv::core::allocator::AuxMemMan: the process-wide owner of every auxiliary
// pool and of all their list nodes, carved from one block the caller hands to
// CreateInstance: the manager itself, room for the pool objects, then as many
// list nodes as fit. Not locked: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/auxallocator/aux_mem_pool.h"

namespace qv::core::allocator {

class AuxMemMan {
  public:
    // One element of the pool list; the pool object sits at its start.
    struct PoolElement {
        alignas(AuxMemPool) unsigned char storage[sizeof(AuxMemPool)];
        PoolElement* prev;
        PoolElement* next;
        AuxMemPool* Pool() { return reinterpret_cast<AuxMemPool*>(storage); }
    };

    // Places the manager at `memory` and makes it the instance. Null (and no
    // instance) for null memory or a block too small for the manager and
    // `numberOfPools` pool objects.
    static AuxMemMan* CreateInstance(void* memory, size_t size, uint32_t numberOfPools);
    static AuxMemMan* GetInstance();
    // Deletes every pool and forgets the instance; the block stays the caller's.
    static void DestroyInstance();

    // Every pool holding the block frees it.
    void Free(void* block);
    // The node of the first pool, in list order, whose allocated list holds the block; null (reported) when none.
    const detail::AuxListNode* FindNodeByAddress(const void* block) const;
    // That node's size; 0 when no pool holds the block.
    uint32_t GetSize(const void* block) const;
    uint32_t GetTotalFree() const;
    uint32_t GetLargestFree() const;
    void Dump(AuxMemPool::OutputFunction output);

    // List nodes and pool elements; null when none is left.
    detail::AuxListNode* TakeNode();
    void ReturnNode(detail::AuxListNode* node);
    PoolElement* TakePoolElement();
    void ReturnPoolElement(PoolElement* element);

    uint32_t GetNodesInUse() const { return m_nodesInUse; }
    uint32_t GetNodesPeak() const { return m_nodesPeak; }
    uint32_t GetPoolsInUse() const { return m_poolsInUse; }

  private:
    AuxMemMan() = default;

    detail::AuxListNode* m_freeNodes = nullptr;
    uint32_t m_nodesInUse = 0;
    uint32_t m_nodesPeak = 0;
    PoolElement* m_poolsHead = nullptr;  // the list of pools, in creation order
    PoolElement* m_poolsTail = nullptr;
    PoolElement* m_freeElements = nullptr;
    uint32_t m_poolsInUse = 0;
    uint32_t m_poolsPeak = 0;
};

}  // namespace qv::core::allocator
