// The registry in its caller's buffer and the default callbacks.
#include "engine/arena/registry/arena_type_registry.h"

#include <bit>
#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::core::arena {

// Keeps type records in a caller's buffer and, in one process-wide table, the distinct callbacks
// that those records refer to by number. Open lays out the header and must come first; Get then
// finds or appends a record, and RegisterArenaType fills it, each callback assignment passing
// through Intern. Registries share the table, so a callback has the same number in all of them. A
// record fresh from Add holds the reporting default callbacks until a registrant replaces them.
ArenaCallbackTable::Generic ArenaCallbackTable::sCallbacks[kCapacity] = {};

namespace {
uint32_t gNumCallbacks = 1;  // number 0 stays null
}  // namespace

// A repeated callback gets its earlier number back: interning f, g, f yields 1, 2, 1. Null
// occupies number 0, so 4,095 distinct callbacks fit.
uint32_t ArenaCallbackTable::Intern(Generic callback) {
    if (callback == nullptr) return 0;
    for (uint32_t i = 1; i < gNumCallbacks; ++i)
        if (sCallbacks[i] == callback) return i;
    if (gNumCallbacks == kCapacity) {
        QV_FAIL_MSG("Ran out of arena callback numbers; the callback is left null");
        return 0;
    }
    sCallbacks[gNumCallbacks] = callback;
    return gNumCallbacks++;
}

uint32_t ArenaCallbackTable::Size() { return gNumCallbacks - 1; }

UnfixContextImpl* qv_DefaultUnfixCB(void* object, UnfixContextImpl* context) {
    QV_FAIL_MSG("Unregistered unfix callback");
    return context;
}
void qv_DefaultRefixCB(void* object, uint32_t position, ArenaIterator* iterator) {
    QV_FAIL_MSG("Unregistered refix callback");
}
bool qv_DefaultFixupCB(void* object, ArenaIterator* iterator) {
    QV_FAIL_MSG("Unregistered fixup callback");
    return true;
}

UnfixContextImpl* qv_PassThroughUnfixCB(void* object, UnfixContextImpl* context) { return context; }
void qv_PassThroughRefixCB(void* object, uint32_t position, ArenaIterator* iterator) {}
bool qv_PassThroughFixupCB(void* object, ArenaIterator* iterator) { return true; }

qv_ArenaTypeRegistry* qv_ArenaTypeRegistry::Open(void* buffer, size_t size) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t aligned = (start + kArenaTypeRegistryAlignment - 1) & ~uintptr_t(kArenaTypeRegistryAlignment - 1);
    const size_t lost = aligned - start;
    // Rounding up can skip more bytes than a tiny buffer has; without this test the unsigned
    // subtraction would wrap to a huge size.
    const size_t alignedSize = size > lost ? size - lost : 0;
    if (buffer == nullptr || alignedSize < sizeof(qv_ArenaTypeRegHeader) + sizeof(ArenaTypeReg)) {
        QV_ASSERT_MSG(buffer != nullptr && alignedSize >= sizeof(qv_ArenaTypeRegHeader) + sizeof(ArenaTypeReg),
                      "Type registry too small to register any types");
        return nullptr;
    }
    auto* registry = reinterpret_cast<qv_ArenaTypeRegistry*>(aligned);
    // For example, 100 bytes starting at address 0x1002 lose 2 to alignment and 8 to the header;
    // the remaining 90 hold 4 records of 20.
    const size_t capacity = (alignedSize - sizeof(qv_ArenaTypeRegHeader)) / sizeof(ArenaTypeReg);
    registry->m_header.capacity = capacity > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(capacity);
    // The record area is left uninitialised; count alone marks which records are valid.
    registry->m_header.count = 0;
    return registry;
}

// Does not look for the id first. A second record of the same id would stay hidden, because Find
// stops at the first; Get avoids that.
ArenaTypeReg* qv_ArenaTypeRegistry::Add(uint32_t typeId) {
    if (Size() == Capacity()) {
        QV_ASSERT_MSG(Size() != Capacity(), "Ran out of type registry space; provide more to qvArenaOpen");
        return nullptr;
    }
    ArenaTypeReg* record = Records() + m_header.count++;
    *record = ArenaTypeReg{typeId, qv_DefaultUnfixCB, qv_DefaultRefixCB, qv_DefaultFixupCB, nullptr, 1, 0};
    return record;
}

ArenaTypeReg* qv_ArenaTypeRegistry::Find(uint32_t typeId) {
    for (uint32_t i = 0; i < m_header.count; ++i)
        if (Records()[i].typeId == typeId) return Records() + i;
    return nullptr;
}

const ArenaTypeReg* qv_ArenaTypeRegistry::Find(uint32_t typeId) const {
    return const_cast<qv_ArenaTypeRegistry*>(this)->Find(typeId);
}

ArenaTypeReg* qv_ArenaTypeRegistry::Get(uint32_t typeId) {
    ArenaTypeReg* record = Find(typeId);
    return record != nullptr ? record : Add(typeId);
}

bool RegisterArenaType(qv_ArenaTypeRegistry* registry, uint32_t typeId, ArenaUnfixCallback unfix,
                       ArenaRefixCallback refix, ArenaFixupCallback fixup, ArenaDestructCallback destruct,
                       uint32_t alignment) {
    ArenaTypeReg* record = registry != nullptr ? registry->Get(typeId) : nullptr;
    if (record == nullptr) {
        QV_FAIL_MSG("Type 0x%x could not be registered", typeId);
        return false;
    }
    // An id that is already present is overwritten in place, but its minimumSize stays as it was.
    record->unfix = unfix;
    record->refix = refix;
    record->fixup = fixup;
    record->destruct = destruct;
    SetArenaTypeAlignment(record, alignment);
    return true;
}

void SetArenaTypeAlignment(ArenaTypeReg* record, uint32_t alignment) {
    QV_ASSERT_MSG(std::has_single_bit(alignment), "A type's alignment must be a power of two");
    // A refused value, such as 0 or 12, keeps the earlier alignment, which is 1 in a new record.
    if (record != nullptr && std::has_single_bit(alignment)) record->alignment = alignment;
}

void SetArenaTypeMinimumSize(ArenaTypeReg* record, uint32_t size) {
    if (record != nullptr) record->minimumSize = size;
}

}  // namespace qv::core::arena
