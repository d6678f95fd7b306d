// Registration of every strategy with the memory-group table.
#include "quib/core/base/memory_strategy.h"

#include "quib/core/base/memory_util.h"

namespace Quib {

MemoryStrategy::MemoryStrategy(int32_t memGroup) : m_uMemGroup(memGroup) {
    MemoryUtil::RegisterMemGroup(memGroup, this);
}

MemoryStrategy::~MemoryStrategy() { MemoryUtil::UnregisterStrategy(this); }

}  // namespace Quib
