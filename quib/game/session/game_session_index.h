// The lobby's games by identifier in constant time, so a game list the
// server pushes costs linear time in what it sends. Open addressing with
// linear probing; removals leave tombstones, and the table grows (and drops
// them) before it is half full. It holds no reference: the manager's list
// does, and takes each summary out of here as it drops it.
#pragma once

#include <cstdint>

namespace Quib {

class GameSessionSummaryConcrete;
class MemoryStrategy;

class GameSessionIndex {
  public:
    explicit GameSessionIndex(MemoryStrategy* memory) : m_pMemory(memory) {}
    GameSessionIndex(const GameSessionIndex&) = delete;
    GameSessionIndex& operator=(const GameSessionIndex&) = delete;
    ~GameSessionIndex();

    GameSessionSummaryConcrete* Find(int32_t id) const;
    // Files `summary` under `id`, in place of what it filed; false without memory.
    bool Set(int32_t id, GameSessionSummaryConcrete* summary);
    // Takes `id` out if `summary` is what it files.
    void Remove(int32_t id, const GameSessionSummaryConcrete* summary);

  private:
    struct Slot {
        enum : uint8_t { kEmpty, kUsed, kTombstone } eState;
        int32_t iId;
        GameSessionSummaryConcrete* pSummary;
    };
    // The slot of `id`, or the first free one on its probe path.
    uint32_t Probe(int32_t id) const;
    bool Reserve(uint32_t count);

    MemoryStrategy* m_pMemory;
    Slot* m_pSlots = nullptr;
    uint32_t m_uMask = 0;
    uint32_t m_uUsed = 0;
    uint32_t m_uTombstones = 0;
};

}  // namespace Quib
