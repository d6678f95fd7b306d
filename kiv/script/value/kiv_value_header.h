// The 32-bit header word that every script value keeps right after its
// virtual-table pointer. Count, flags, root count and type live in one
// atomic word and every change is one compare-and-swap on the whole word,
// so a flag set on one thread never loses a count change made on another
// (and the reverse). Bit 0 is the value pool's allocated bit: the pool
// writes it, the collector's walk reads it, header updates keep it.
#pragma once

#include <atomic>
#include <cstdint>

#include "kiv/script/memory/kiv_value_types.h"

namespace KivHeader {

constexpr uint32_t kIsAllocated = 1u << 0;
constexpr uint32_t kGCMark = 1u << 1;
constexpr uint32_t kReleaseAtEnd = 1u << 2;
constexpr uint32_t kDestroyedGC = 1u << 3;
constexpr uint32_t kIsDefined = 1u << 4;
constexpr uint32_t kCanReleaseAtEnd = 1u << 5;
constexpr int kRefCountShift = 6;
constexpr uint32_t kRefCountOne = 1u << kRefCountShift;
constexpr uint32_t kRefCountMask = 0xFFFu << kRefCountShift;
constexpr int kGCRootShift = 18;
constexpr uint32_t kGCRootMask = 0x3Fu << kGCRootShift;
constexpr uint32_t kMaxRefCountHit = 1u << 24;
constexpr int kTypeShift = kKivValueTypeShift;
constexpr uint32_t kTypeMask = 0x7Fu << kTypeShift;

constexpr int32_t kMaxRefCount = 4095;
constexpr int32_t kMaxGCRoot = 63;

static_assert(kTypeShift == 25, "the type sits in the top seven bits");
static_assert((kRefCountMask & kGCRootMask) == 0 && (kGCRootMask & kMaxRefCountHit) == 0 &&
                  (kMaxRefCountHit & kTypeMask) == 0,
              "header fields do not overlap");

constexpr int32_t RefCountOf(uint32_t word) { return static_cast<int32_t>((word & kRefCountMask) >> kRefCountShift); }
constexpr int32_t GCRootOf(uint32_t word) { return static_cast<int32_t>((word & kGCRootMask) >> kGCRootShift); }
constexpr int32_t TypeOf(uint32_t word) { return KivTypeOfHeaderWord(word); }
constexpr uint32_t WithRefCount(uint32_t word, int32_t count) {
    return (word & ~kRefCountMask) | (static_cast<uint32_t>(count) << kRefCountShift);
}
constexpr uint32_t WithGCRoot(uint32_t word, int32_t root) {
    return (word & ~kGCRootMask) | (static_cast<uint32_t>(root) << kGCRootShift);
}
constexpr uint32_t WithType(uint32_t word, int32_t type) {
    return (word & ~kTypeMask) | (static_cast<uint32_t>(type) << kTypeShift);
}

}  // namespace KivHeader

// The word itself. Update() applies `change` (word -> word) atomically and
// returns the word it replaced.
class KivValueBitfield {
  public:
    uint32_t Load() const { return mWord.load(std::memory_order_acquire); }
    void Store(uint32_t word) { mWord.store(word, std::memory_order_release); }

    template <class Change>
    uint32_t Update(Change change) {
        uint32_t old = mWord.load(std::memory_order_relaxed);
        while (!mWord.compare_exchange_weak(old, change(old), std::memory_order_acq_rel, std::memory_order_relaxed)) {
        }
        return old;
    }
    // Sets or clears `bits`; returns the previous word.
    uint32_t SetBits(uint32_t bits, bool on) {
        return on ? mWord.fetch_or(bits, std::memory_order_acq_rel) : mWord.fetch_and(~bits, std::memory_order_acq_rel);
    }

  private:
    std::atomic<uint32_t> mWord{0};
};
static_assert(sizeof(KivValueBitfield) == 4, "the header is one 32-bit word");
