// One slot of the local queue: a 64-bit word that orders runs and carries
// their state, changed only by compare-and-swap or by a store of the one
// thread that owns the slot. Callers that make a run ready themselves write
// its ready value into the upper half (the enabler).
//
//   bits  0-47  tag of the run (low 48 bits of the run counter)
//   bits 48-55  priority (smaller runs first)
//   bits 56-61  the job's thread mask, inverted
//   bits 62-63  state
// All ones marks a free slot. Compared as unsigned numbers, smaller entries
// run first: ready before the rest, then more shared mask bits, then
// priority, then age.
#pragma once

#include <atomic>
#include <cstdint>

namespace Vy::Jobs::Detail {

enum EntryState : uint64_t { kStateReady = 0, kStateTaken = 1, kStateAwaiting = 2, kStateDone = 3 };

constexpr uint64_t kEntryFree = ~uint64_t(0);
constexpr uint64_t kTagMask = (uint64_t(1) << 48) - 1;
constexpr int kPriorityShift = 48;
constexpr int kMaskShift = 56;
constexpr int kStateShift = 62;
constexpr uint64_t kMaskField = uint64_t(0x3F) << kMaskShift;
constexpr uint64_t kStateField = uint64_t(3) << kStateShift;

inline uint64_t MakeEntry(EntryState state, uint32_t priority, uint32_t threadMask, uint64_t tag) {
    return (static_cast<uint64_t>(state) << kStateShift) |
           (static_cast<uint64_t>(~threadMask & 0x3Fu) << kMaskShift) |
           (static_cast<uint64_t>(priority & 0xFFu) << kPriorityShift) | (tag & kTagMask);
}
inline EntryState StateOf(uint64_t entry) { return static_cast<EntryState>(entry >> kStateShift); }
inline uint64_t TagOf(uint64_t entry) { return entry & kTagMask; }
inline uint64_t WithState(uint64_t entry, EntryState state) {
    return (entry & ~kStateField) | (static_cast<uint64_t>(state) << kStateShift);
}

class PriorityQueueEntry {
  public:
    uint64_t Load() const { return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(mValue)).load(); }
    void Store(uint64_t value) { std::atomic_ref<uint64_t>(mValue).store(value); }
    bool CompareAndSwap(uint64_t expected, uint64_t desired) {
        return std::atomic_ref<uint64_t>(mValue).compare_exchange_strong(expected, desired);
    }
    bool AwaitingNotification() const {
        const uint64_t entry = Load();
        return entry != kEntryFree && StateOf(entry) == kStateAwaiting;
    }
    // The upper half (little-endian): storing the ready value there makes an
    // awaiting run ready.
    unsigned* GetUpperHalf() { return reinterpret_cast<unsigned*>(&mValue) + 1; }

  private:
    alignas(8) uint64_t mValue = kEntryFree;
};

static_assert(sizeof(PriorityQueueEntry) == 8, "one 64-bit word per slot");

}  // namespace Vy::Jobs::Detail
