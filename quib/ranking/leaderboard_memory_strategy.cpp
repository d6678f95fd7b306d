// The leaderboard heap; see leaderboard_memory_strategy.h.
#include "quib/ranking/leaderboard_memory_strategy.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"

namespace Quib {
namespace {

// Hands out one preallocated block front to back for the leaderboard tree. The constructor takes
// the block from the default heap, MemoryAllocate moves m_uUsed forward, and MemoryDeallocate
// lowers only the live count, so freed space is not handed out again. The destructor expects that
// count to be zero, then clears the block and returns it.
MemoryStrategy* DefaultStrategy() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetDefaultMemoryStrategy() : nullptr;
}

}  // namespace

LeaderboardMemoryStrategy::LeaderboardMemoryStrategy(uint32_t size)
    : MemoryStrategy(MakeFourCharId('m', 'd', 'e', 'f')), m_uHeapSize(size) {
    m_DebugClient.Print(2, "LeaderboardMemoryStrategy: Creating leaderboard heap of size [%u]", size);
    if (MemoryStrategy* heap = DefaultStrategy())
        m_pHeap = static_cast<uint8_t*>(heap->MemoryAllocate(size == 0 ? 1 : size, __FILE__, __LINE__, 0));
    // A budget of zero makes each later nonempty request fail the size test and never reach the
    // null block.
    if (m_pHeap == nullptr) m_uHeapSize = 0;
}

LeaderboardMemoryStrategy::~LeaderboardMemoryStrategy() {
    QUIB_CHECK(m_uLive == 0, "Not all objects freed from leaderboard memory strategy.");
    if (m_pHeap != nullptr) {
        memset(m_pHeap, 0, m_uHeapSize);
        DefaultStrategy()->MemoryDeallocate(m_pHeap);
    }
}

void* LeaderboardMemoryStrategy::MemoryAllocate(size_t size, const char*, int, uint32_t) {
    // Blocks stay pointer-aligned, as SDK objects need (the 32-bit design
    // packed them unaligned); the budget counts the rounded sizes.
    const size_t rounded = (size + kMemoryStrategyAlignment - 1) & ~(kMemoryStrategyAlignment - 1);
    // m_uUsed never passes m_uHeapSize, so the subtraction cannot wrap. With an alignment of 8, a
    // 13-byte request needs 16 bytes left.
    if (rounded > m_uHeapSize - m_uUsed) {
        QUIB_FAIL("size <= remaining", "LeaderboardMemoryStrategy: Out of memory reqeusting [%u] bytes.",
                  static_cast<uint32_t>(size));
        return nullptr;
    }
    void* block = m_pHeap + m_uUsed;
    m_uUsed += static_cast<uint32_t>(rounded);
    ++m_uLive;
    m_DebugClient.Print(2, "LeaderboardMemoryStrategy::MemoryAllocate: [%5u] Allocating [ %5u ] bytes, [ %5u ] bytes remaining",
                        m_uLive, static_cast<uint32_t>(size), m_uHeapSize - m_uUsed);
    return block;
}

void LeaderboardMemoryStrategy::MemoryDeallocate(void* block) {
    // The guard keeps an extra free from wrapping the unsigned count.
    if (block != nullptr && m_uLive > 0) --m_uLive;
}

}  // namespace Quib
