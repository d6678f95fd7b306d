// Registration of every strategy with the memory-group table.
#include "quib/core/base/memory_strategy.h"

#include <atomic>

#include "quib/core/base/memory_util.h"

namespace Quib {
namespace {
// Grows with each refusal and is not reset here, so a step finds its own refusals by comparing the
// count before and after.
std::atomic<uint32_t> gRefusedAllocations{0};
}  // namespace

MemoryStrategy::MemoryStrategy(int32_t memGroup) : m_uMemGroup(memGroup) {
    // Only the address is stored: the derived part is not built yet, so nothing may allocate
    // through it before construction ends.
    MemoryUtil::RegisterMemGroup(memGroup, this);
}

MemoryStrategy::~MemoryStrategy() { MemoryUtil::UnregisterStrategy(this); }

void* AllocateFrom(MemoryStrategy* strategy, size_t size, const char* file, int line, uint32_t flags) {
    void* block = strategy->MemoryAllocate(size, file, line, flags);
    if (block == nullptr) gRefusedAllocations.fetch_add(1, std::memory_order_relaxed);
    return block;
}

uint32_t GetRefusedAllocationCount() { return gRefusedAllocations.load(std::memory_order_relaxed); }

}  // namespace Quib
