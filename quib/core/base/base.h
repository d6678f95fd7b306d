// Base, the root of every long-lived SDK object: a reference count and the
// collector's ownership flag in one word, and allocation through the
// MemoryStrategy the creator names.
//
// Allocation scheme: Base::operator new asks the strategy for the object's
// size plus kObjectHeaderSize and stores the strategy pointer in that header,
// the pointer-size word directly before the object; operator delete reads it
// back and frees the whole block through the same strategy. Strategies hand
// out pointer-aligned blocks, so the object behind the header is aligned for
// anything up to alignof(void*); SDK classes need no more (AutoRelease checks
// it, and the over-aligned forms of new are deleted). A derived class
// inherits all of this; it only has to pass its creator's file, line, flags
// and strategy to new:
//
//     RefPtr<Thing> thing = AutoRelease(new (__FILE__, __LINE__, 0, strategy) Thing(...));
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "quib/core/base/memory_strategy.h"

namespace Quib {

// The word before each object: one pointer here (the 32-bit design had 4 bytes).
inline constexpr size_t kObjectHeaderSize = sizeof(MemoryStrategy*);
static_assert(kObjectHeaderSize == alignof(void*), "the header keeps the object pointer-aligned");
static_assert(kMemoryStrategyAlignment % kObjectHeaderSize == 0);

class Base {
  public:
    static void* operator new(size_t size, const char* file, int line, uint32_t flags,
                              MemoryStrategy* strategy) noexcept;
    // Only reached when a constructor throws; pairs with the form above.
    static void operator delete(void* object, const char* file, int line, uint32_t flags,
                                MemoryStrategy* strategy) noexcept;
    static void operator delete(void* object) noexcept;
    static void* operator new(size_t, std::align_val_t, const char*, int, uint32_t, MemoryStrategy*) = delete;
    static void operator delete(void*, std::align_val_t) = delete;

    // The strategy recorded in the header of an object made by operator new.
    static MemoryStrategy* GetMemoryStrategy(const void* object);

    Base() = default;
    virtual ~Base();

    uint32_t GetReferenceCount() const { return m_State & kReferenceCountMask; }
    bool IsOwnedByGarbageCollector() const { return (m_State & kOwnedByGarbageCollectorBit) != 0; }

    // At kSaturatedReferenceCount the count is no longer exact: the object is
    // reported and kept for good rather than wrapped to zero and freed early.
    void IncrementReferenceCount();
    // The last reference deletes the object at once.
    void DecrementReferenceCount();

    // The collector alone sets and clears its flag.
    void SetOwnedByGarbageCollector(bool owned);

    static constexpr uint32_t kReferenceCountBits = 10;
    static constexpr uint32_t kReferenceCountMask = (1u << kReferenceCountBits) - 1;
    static constexpr uint32_t kSaturatedReferenceCount = kReferenceCountMask;
    static constexpr uint32_t kOwnedByGarbageCollectorBit = 1u << 10;

    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

  protected:
    // Bits 0-9 the reference count, bit 10 the collector flag; bits 11-31
    // belong to derived classes, and Base never changes them.
    // Invariant: never a non-zero count together with the collector flag.
    uint32_t m_State = 0;
};

// The base of every SDK module interface; allocates as Base does.
class Module : public Base {
  public:
    static void* operator new(size_t size, const char* file, int line, uint32_t flags,
                              MemoryStrategy* strategy) noexcept {
        return Base::operator new(size, file, line, flags, strategy);
    }
    static void operator delete(void* object, const char* file, int line, uint32_t flags,
                                MemoryStrategy* strategy) noexcept {
        Base::operator delete(object, file, line, flags, strategy);
    }
    static void operator delete(void* object) noexcept { Base::operator delete(object); }
    ~Module() override = default;
};

}  // namespace Quib
