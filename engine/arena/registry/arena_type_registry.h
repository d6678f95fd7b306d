// The arena type registry: one record of four callbacks per object type id,
// kept in a buffer that the application hands to qvArenaOpen. Records are
// appended in registration order and never removed; lookups are linear.
//
// A record holds native function pointers, so it is memory-only and its size
// follows the pointer size (kArenaTypeRegSize); the number of records a
// buffer holds is computed from that size, never assumed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core::arena {

class UnfixContextImpl;
class ArenaIterator;

using ArenaUnfixCallback = UnfixContextImpl* (*)(void* object, UnfixContextImpl* context);
using ArenaRefixCallback = void (*)(void* object, uint32_t position, ArenaIterator* iterator);
using ArenaFixupCallback = bool (*)(void* object, ArenaIterator* iterator);
using ArenaDestructCallback = void (*)(void* object);

struct ArenaTypeReg {
    uint32_t typeId;
    ArenaUnfixCallback unfix;
    ArenaRefixCallback refix;
    ArenaFixupCallback fixup;
    ArenaDestructCallback destruct;  // may be null
};
constexpr size_t kArenaTypeRegSize = sizeof(ArenaTypeReg);
static_assert(kArenaTypeRegSize == 4 * sizeof(void*) + (sizeof(void*) == 4 ? 4 : 8),
              "one id and four callbacks, padded to pointer alignment");

struct qv_ArenaTypeRegHeader {
    uint32_t capacity;
    uint32_t count;
};
// The buffer start is rounded up to this, so that records are aligned.
constexpr size_t kArenaTypeRegistryAlignment = alignof(ArenaTypeReg);

UnfixContextImpl* qv_DefaultUnfixCB(void* object, UnfixContextImpl* context);
void qv_DefaultRefixCB(void* object, uint32_t position, ArenaIterator* iterator);
bool qv_DefaultFixupCB(void* object, ArenaIterator* iterator);

// Callbacks for types whose objects need no work in any pass.
UnfixContextImpl* qv_PassThroughUnfixCB(void* object, UnfixContextImpl* context);
void qv_PassThroughRefixCB(void* object, uint32_t position, ArenaIterator* iterator);
bool qv_PassThroughFixupCB(void* object, ArenaIterator* iterator);

class qv_ArenaTypeRegistry {
  public:
    // Lays the registry out in the buffer; null (reported) when the aligned
    // buffer cannot hold the header and one record.
    static qv_ArenaTypeRegistry* Open(void* buffer, size_t size);

    // A new record with the default callbacks; null (reported) when full.
    ArenaTypeReg* Add(uint32_t typeId);
    // The first record of the id, or null.
    ArenaTypeReg* Find(uint32_t typeId);
    const ArenaTypeReg* Find(uint32_t typeId) const;
    // Find, else Add: null only when the registry is full. Registrants check it.
    ArenaTypeReg* Get(uint32_t typeId);

    uint32_t Size() const { return m_header.count; }
    uint32_t Capacity() const { return m_header.capacity; }
    const ArenaTypeReg* Record(uint32_t index) const { return index < m_header.count ? Records() + index : nullptr; }

  private:
    ArenaTypeReg* Records() { return reinterpret_cast<ArenaTypeReg*>(this + 1); }
    const ArenaTypeReg* Records() const { return reinterpret_cast<const ArenaTypeReg*>(this + 1); }

    qv_ArenaTypeRegHeader m_header;
};
static_assert(sizeof(qv_ArenaTypeRegistry) == 8 && sizeof(qv_ArenaTypeRegistry) % alignof(ArenaTypeReg) == 0);

// Registers `typeId` with the four callbacks; false (reported) when full.
bool RegisterArenaType(qv_ArenaTypeRegistry* registry, uint32_t typeId, ArenaUnfixCallback unfix,
                       ArenaRefixCallback refix, ArenaFixupCallback fixup, ArenaDestructCallback destruct);

// The name of a type id in diagnostics, or null.
const char* GetArenaTypeName(uint32_t typeId);
// Reports a type id that is missing or unusable, by name when it has one.
void qv_AssertObjectTypeIdNotFound(uint32_t typeId, const char* suffix);

}  // namespace qv::core::arena
