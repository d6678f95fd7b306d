// The pool's block carving, its free list of block addresses and the checks
// on returned blocks.
#include "quib/core/container/memory_pool.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {

MemoryPool::MemoryPool(uint32_t blockSize, uint32_t blockCount, MemoryStrategy* parent) : MemoryPool(parent) {
    Initialize(blockSize, blockCount);
}

MemoryPool::MemoryPool(MemoryStrategy* parent)
    : MemoryStrategy(parent != nullptr ? parent->GetMemGroup() : 0),
      m_FreeList(sizeof(void*), 0, parent),
      m_pParent(parent) {}

MemoryPool::~MemoryPool() {
    QUIB_CHECK_AS(m_FreeList.GetNumberOfElements() == m_uNumberOfBlocks,
                  "m_FreeList.GetNumberOfElements() == m_uNumberOfBlocks",
                  "Destruction of Pool occurred without returning all outstanding blocks to pool.");
    if (m_pPool != nullptr) m_pParent->MemoryDeallocate(m_pPool);
}

void MemoryPool::Initialize(uint32_t blockSize, uint32_t blockCount) {
    if (!QUIB_CHECK_AS(m_pPool == nullptr, "m_pPool == NULL",
                       "Attempt to initialize memory pool after already providing size and number of blocks in the "
                       "constructor or a previous call to Initialize.  Skipping re-initialization."))
        return;
    if (!QUIB_CHECK(m_pParent != NULL, kNullObjectMessage) || blockCount == 0) return;
    const uint32_t sizeOfBlock = BlockSizeFor(blockSize);
    void* pool = AllocateFrom(m_pParent, static_cast<size_t>(blockCount) * sizeOfBlock, __FILE__, __LINE__, 0);
    if (!QUIB_CHECK(pool != NULL, "Memory pool of [%u] blocks could not be allocated.", blockCount)) return;
    m_FreeList.SetCapacity(blockCount);
    if (!QUIB_CHECK(m_FreeList.GetCapacity() == blockCount, "Memory pool free list could not be allocated.")) {
        m_pParent->MemoryDeallocate(pool);
        return;
    }
    m_pPool = static_cast<char*>(pool);
    m_uNumberOfBlocks = blockCount;
    m_uSizeOfBlock = sizeOfBlock;
    for (uint32_t i = 0; i < blockCount; ++i) {
        char* block = m_pPool + static_cast<size_t>(i) * m_uSizeOfBlock;
        m_FreeList.AddElement(&block);
    }
}

void* MemoryPool::GetMemoryBlock() {
    const uint32_t count = m_FreeList.GetNumberOfElements();
    if (!QUIB_CHECK(m_FreeList.GetNumberOfElements() > 0, "Attempt to call GetMemoryBlock when memory pool is empty."))
        return nullptr;
    void* block = nullptr;
    memcpy(&block, m_FreeList.GetElementAt(count - 1), sizeof block);
    m_FreeList.RemoveElementAt(count - 1);
    return block;
}

void MemoryPool::ReturnMemoryBlock(void* pBlock) {
    // Addresses are compared as integers: the block may lie anywhere.
    const uintptr_t address = reinterpret_cast<uintptr_t>(pBlock);
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_pPool);
    const uintptr_t end = start + static_cast<uintptr_t>(m_uNumberOfBlocks) * m_uSizeOfBlock;
    const bool inside = QUIB_CHECK_AS(address >= start, "pBlock >= m_pPool",
                                      "Attempt to return a pointer that is outside the pool bounds.") &&
                        QUIB_CHECK_AS(address < end, "pBlock < m_pPool + (m_uNumberOfBlocks * m_uSizeOfBlock)",
                                      "Attempt to return a pointer that is outside the pool bounds.");
    if (!inside) return;
    if (!QUIB_CHECK_AS((address - start) % m_uSizeOfBlock == 0,
                       "((static_cast<char8_t*>(pBlock) - m_pPool) % m_uSizeOfBlock) == 0",
                       "Attempt to return a memory block that isn't aligned in the pool."))
        return;
    m_FreeList.AddElement(&pBlock);
}

void* MemoryPool::MemoryAllocate(size_t size, const char*, int, uint32_t) {
    if (!QUIB_CHECK(size <= m_uSizeOfBlock, "Invalid size [%u] passed to memory allocate, expecting size [%u].",
                    static_cast<unsigned>(size), m_uSizeOfBlock))
        return nullptr;
    return GetMemoryBlock();
}

void MemoryPool::MemoryDeallocate(void* block) { ReturnMemoryBlock(block); }

}  // namespace Quib
