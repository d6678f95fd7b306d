// MemoryPool: a MemoryStrategy that hands out fixed blocks carved from one
// allocation of its parent strategy, for modules that make many small objects
// of one class. Blocks are reused last-in, first-out; the first block handed
// out is the highest. No allocation after Initialize.
#pragma once

#include <cstdint>

#include "quib/core/base/memory_strategy.h"
#include "quib/core/container/list_array.h"

namespace Quib {

class MemoryPool : public MemoryStrategy {
  public:
    // The room a block needs for an object of `blockSize` bytes made by
    // Base::operator new: the strategy word before it, rounded up so that
    // every block of the pool stays aligned (4 bytes more in the 32-bit design).
    static constexpr uint32_t BlockSizeFor(uint32_t blockSize) {
        constexpr uint32_t align = static_cast<uint32_t>(kMemoryStrategyAlignment);
        return (blockSize + static_cast<uint32_t>(kObjectHeaderSize) + align - 1) / align * align;
    }

    MemoryPool(uint32_t blockSize, uint32_t blockCount, MemoryStrategy* parent);
    // Unusable until Initialize.
    explicit MemoryPool(MemoryStrategy* parent);
    // Reports blocks that were not returned; the memory goes back to the parent.
    ~MemoryPool() override;

    // Once only: a second call is reported and ignored.
    void Initialize(uint32_t blockSize, uint32_t blockCount);

    // Null (reported) when the pool is empty.
    void* GetMemoryBlock();
    // Only the start of one of this pool's blocks is taken back; anything
    // else is reported and refused.
    void ReturnMemoryBlock(void* pBlock);

    // A request above the block size is reported and refused.
    void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) override;
    void MemoryDeallocate(void* block) override;

    uint32_t GetSizeOfBlock() const { return m_uSizeOfBlock; }
    uint32_t GetNumberOfBlocks() const { return m_uNumberOfBlocks; }
    uint32_t GetNumberOfFreeBlocks() const { return m_FreeList.GetNumberOfElements(); }

  private:
    ListArray m_FreeList;
    char* m_pPool = nullptr;
    MemoryStrategy* m_pParent;
    uint32_t m_uNumberOfBlocks = 0;
    uint32_t m_uSizeOfBlock = 0;
};

}  // namespace Quib
