// Base's allocation through the strategy word and its reference counting.
#include "quib/core/base/base.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {

// Carries an SDK object from allocation to deletion. operator new puts the strategy's pointer in
// front of the object and operator delete finds it there, so deleting needs nothing but the
// object's address. Taking the first reference pulls an object out of the garbage collector, and
// dropping the last one deletes it through the virtual destructor.
void* Base::operator new(size_t size, const char* file, int line, uint32_t flags, MemoryStrategy* strategy) noexcept {
    // Null from this noexcept form makes the new expression skip the constructor and yield null,
    // so the creator gets a null pointer.
    if (!QUIB_CHECK(strategy != NULL, kNullObjectMessage)) return nullptr;
    // With 8-byte pointers, a 40-byte object takes a 48-byte block and starts at its byte 8.
    void* block = AllocateFrom(strategy, size + kObjectHeaderSize, file, line, flags);
    if (block == nullptr) {
        QUIB_FAIL("false", "Base::operator new OUT OF MEMORY trying to allocate %d bytes in %s at %d",
                  static_cast<int>(size), file != nullptr ? file : "", line);
        return nullptr;
    }
    memcpy(block, &strategy, sizeof strategy);
    return static_cast<char*>(block) + kObjectHeaderSize;
}

// The strategy argument is not needed: the header was written before the constructor ran.
void Base::operator delete(void* object, const char*, int, uint32_t, MemoryStrategy*) noexcept {
    Base::operator delete(object);
}

void Base::operator delete(void* object) noexcept {
    if (object == nullptr) {
        QUIB_FAIL("pObject != NULL", "Base::operator delete attempted to deallocate a NULL object");
        return;
    }
    MemoryStrategy* strategy = GetMemoryStrategy(object);
    strategy->MemoryDeallocate(static_cast<char*>(object) - kObjectHeaderSize);
}

MemoryStrategy* Base::GetMemoryStrategy(const void* object) {
    MemoryStrategy* strategy = nullptr;
    memcpy(&strategy, static_cast<const char*>(object) - kObjectHeaderSize, sizeof strategy);
    return strategy;
}

Base::~Base() {
    QUIB_CHECK_AS(GetReferenceCount() == 0, "GetReferenceCount() == 0",
                  "Delete of an object prior to its reference count being zero.");
    // Deleted directly while held: the collector must not delete it again.
    if (!QUIB_CHECK_AS(!IsOwnedByGarbageCollector(), "!bOwnedByGarbageCollector",
                       "Delete of an object that the garbage collector still holds.")) {
        if (GarbageCollector* collector = GarbageCollector::GetInstance()) collector->RemoveObject(this);
    }
}

void Base::SetOwnedByGarbageCollector(bool owned) {
    if (owned)
        m_State |= kOwnedByGarbageCollectorBit;
    else
        m_State &= ~kOwnedByGarbageCollectorBit;
}

void Base::IncrementReferenceCount() {
    QUIB_CHECK_AS(!(GetReferenceCount() != 0 && IsOwnedByGarbageCollector()),
                  "!(uReferenceCount != 0 && bOwnedByGarbageCollector)",
                  "Object has a non-zero reference count and is owned by the garbage collector.");
    const uint32_t count = GetReferenceCount();
    // A count of 1021 still goes to an exact 1022; the next take, from 1022, reports and pins it
    // at 1023.
    if (count >= kSaturatedReferenceCount - 1) {
        // Reaching the top value pins the object: from here on releases can
        // no longer be matched to takes.
        QUIB_FAIL("uReferenceCount < 1022", "Base::IncrementReferenceCount overflow; the object is kept for good.");
        m_State = (m_State & ~kReferenceCountMask) | kSaturatedReferenceCount;
    } else {
        m_State = (m_State & ~kReferenceCountMask) | (count + 1);
    }
    // The new reference takes the object over from the collector: RemoveObject drops its slot and
    // clears the flag, so Collect will not delete it.
    if (IsOwnedByGarbageCollector()) {
        if (GarbageCollector* collector = GarbageCollector::GetInstance()) collector->RemoveObject(this);
    }
}

void Base::DecrementReferenceCount() {
    const uint32_t count = GetReferenceCount();
    if (count == 0) {
        QUIB_FAIL("uReferenceCount > 0", "Base::DecrementReferenceCount underflow.");
        return;
    }
    // A pinned object ignores releases, so it does not reach the delete below.
    if (count == kSaturatedReferenceCount) return;
    // Masking out only the count keeps the collector flag and the derived classes' bits.
    m_State = (m_State & ~kReferenceCountMask) | (count - 1);
    if (count - 1 > 0) return;
    if (IsOwnedByGarbageCollector()) {
        if (GarbageCollector* collector = GarbageCollector::GetInstance()) collector->RemoveObject(this);
    }
    delete this;
}

}  // namespace Quib
