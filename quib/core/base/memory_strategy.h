// The allocation interface the host implements for the SDK. Every strategy
// binds itself to a network-library memory group on construction so that the
// library's own allocations can be routed to it (see memory_util.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quib {

class MemoryStrategy {
  public:
    // `memGroup` is a four-character group id, or 0 for none.
    explicit MemoryStrategy(int32_t memGroup);

    // A block of at least `size` bytes aligned to kMemoryStrategyAlignment,
    // or null. `file` and `line` name the caller; `flags` pass through.
    virtual void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) = 0;
    virtual void MemoryDeallocate(void* block) = 0;
    virtual ~MemoryStrategy();

    int32_t GetMemGroup() const { return m_uMemGroup; }

    MemoryStrategy(const MemoryStrategy&) = delete;
    MemoryStrategy& operator=(const MemoryStrategy&) = delete;

  protected:
    int32_t m_uMemGroup;
};

// What SDK objects may rely on from any strategy's blocks: enough for the
// strategy word in front of an object and the object behind it.
inline constexpr size_t kMemoryStrategyAlignment = alignof(void*);

// How the SDK's own parts ask a strategy for a block: a refusal is counted,
// so that a step that must build everything it starts (the facade's
// start-up) can tell that something was left out.
void* AllocateFrom(MemoryStrategy* strategy, size_t size, const char* file, int line, uint32_t flags);
// The refusals counted so far, on any thread.
uint32_t GetRefusedAllocationCount();

}  // namespace Quib
