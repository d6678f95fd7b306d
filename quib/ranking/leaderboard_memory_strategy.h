// The leaderboard tree's heap: one block from the default SDK heap, handed
// out front to back without reuse. The tree's size is known before it is
// built (LeaderboardInfoConcrete::CreateMemory), so the block fits exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class LeaderboardMemoryStrategy final : public Base, public MemoryStrategy {
  public:
    explicit LeaderboardMemoryStrategy(uint32_t size);
    ~LeaderboardMemoryStrategy() override;

    void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) override;
    void MemoryDeallocate(void* block) override;

    uint32_t GetHeapSize() const { return m_uHeapSize; }
    uint32_t GetUsed() const { return m_uUsed; }
    uint32_t GetLiveAllocations() const { return m_uLive; }

  private:
    DebugClient m_DebugClient{"LeaderboardModule"};
    uint32_t m_uHeapSize;
    uint32_t m_uUsed = 0;
    uint32_t m_uLive = 0;
    uint8_t* m_pHeap = nullptr;
};

}  // namespace Quib
