// The arena's native side structure and its reference block.
#include "engine/arena/core/arena_native.h"

#include <cstring>

#include "engine/core/memory/align.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::arena {

// Lays out the structure, the type pointers and the external slots in one block, so a single Free
// releases all three. Each array offset is rounded up to its element's alignment.
ArenaNative* ArenaNative::Create(Arena* arena, uint32_t numEntries, uint32_t numTypes, uint32_t numSlots,
                                 uint32_t numSubreferences) {
    const size_t typesAt = SizeAlign(sizeof(ArenaNative), alignof(const ArenaTypeReg*));
    const size_t slotsAt = SizeAlign(typesAt + sizeof(const ArenaTypeReg*) * numTypes, alignof(ArenaExternalSlot));
    const size_t size = slotsAt + sizeof(ArenaExternalSlot) * numSlots;
    auto* block = static_cast<uint8_t*>(
        qv::GetDefaultAllocator()->Alloc(size, "ArenaNative", 0, alignof(ArenaNative)));
    if (block == nullptr) return nullptr;
    // Zeroing leaves the fields not set below, such as group, unfixContext and saveSubrefs, null
    // until a caller fills them.
    std::memset(block, 0, size);
    auto* native = reinterpret_cast<ArenaNative*>(block);
    native->arena = arena;
    native->numTypes = numTypes;
    native->typeRegs = reinterpret_cast<const ArenaTypeReg**>(block + typesAt);
    native->numSlots = numSlots;
    native->slots = reinterpret_cast<ArenaExternalSlot*>(block + slotsAt);
    native->numSubreferences = numSubreferences;
    // With 10 entries and 3 subreferences this is 14 handles: offset 0 for the structure, 1 to 10
    // for entries, 11 to 13 for subreferences.
    native->refCount = 1 + numEntries + numSubreferences;
    native->refFirst = ref::RefTable::AcquireBlock(native->refCount, arena);
    if (native->refFirst == ref::kNullRef || !ref::RefTable::Set(native->refFirst, native)) {
        // A failed Set leaves an acquired block that has to be given back; a failed acquire leaves
        // nothing.
        if (native->refFirst != ref::kNullRef) ref::RefTable::ReleaseBlock(native->refFirst);
        qv::GetDefaultAllocator()->Free(block);
        return nullptr;
    }
    return native;
}

void ArenaNative::Destroy(ArenaNative* native) {
    if (native == nullptr) return;
    // The first handle is read from the structure, so its block is released before the memory
    // goes.
    ref::RefTable::ReleaseBlock(native->refFirst);
    qv::GetDefaultAllocator()->Free(native);
}

}  // namespace qv::core::arena
