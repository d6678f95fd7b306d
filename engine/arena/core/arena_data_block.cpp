/*
 * Moves outside resource data into raw blocks of an arena when saving and finds it again when
 * loading, by turning handles into object ids' targets and back. On unfix, a raw entry that is
 * large enough is reused, or memory is allocated and added to the dictionary. On fix-up, a stored
 * id is taken out of its field, checked against the dictionary and replaced by the entry's handle
 * only when every check passes. Refix relies on the copy list that the iterator carries from the
 * unfix pass.
 */
#include "engine/arena/core/arena_data_block.h"

#include "engine/arena/core/arena_pass_internal.h"
#include "engine/arena/format/arena_format.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {
namespace {

// The index of the raw entry of `arena` whose handle is `handle`, or the
// entry count.
uint32_t RawEntryOfHandle(const Arena* arena, uint32_t handle) {
    // The entry count doubles as the "not found" result, so callers must compare against it before
    // they index the dictionary. A handle that belongs to an entry of another type gives the same
    // result.
    const uint32_t count = arena->GetNumEntries();
    if (handle == ref::kNullRef) return count;
    for (uint32_t i = 0; i < count; ++i)
        if (arena->GetEntryRef(i) == handle) return arena->GetDict()[i].GetTypeId() == QVOBJECTTYPE_RAW ? i : count;
    return count;
}

// FindType gives an index below numTypes only for a listed type. An arena without a sections block
// lists nothing.
bool ArenaListsType(const Arena* arena, uint32_t typeId) {
    const ArenaNative* native = arena->GetNative();
    if (native == nullptr || native->sections == nullptr) return false;
    const SectionsView sections = SectionsView::Of(native->sections);
    return sections.FindType(typeId) < sections.numTypes;
}

}  // namespace

uint8_t* ArenaDataBlockForUnfix(UnfixContextImpl* context, uint32_t current, uint32_t size, uint32_t* handle) {
    QV_ASSERT(context && context->arena && handle);
    *handle = ref::kNullRef;
    if (context == nullptr || context->arena == nullptr || size == 0) return nullptr;
    Arena* arena = context->arena;
    const uint32_t existing = RawEntryOfHandle(arena, current);
    // With a current block of 256 bytes, a request for 200 reuses it and keeps its handle, while a
    // request for 300 goes on to allocate a new one.
    if (existing < arena->GetNumEntries() && arena->GetDict()[existing].GetSize() >= size) {
        *handle = current;
        return static_cast<uint8_t*>(arena->GetEntryObject(existing));
    }
    // Checked before Allocate, so that a refusal uses up no arena memory.
    if (!ArenaListsType(arena, QVOBJECTTYPE_RAW)) {
        QV_FAIL_MSG("Arena 0x%x lists no raw object type to hold resource data", arena->GetArenaId());
        return nullptr;
    }
    const qv::ResourceDescriptor descriptor(size, 4);
    const qv::Resource memory = arena->Allocate(descriptor);
    if (memory.GetMainMemory() == nullptr) return nullptr;  // reported by the arena
    const uint32_t index = arena->AddObject(memory, QVOBJECTTYPE_RAW, descriptor);
    if (index == kInvalidEntryIndex) return nullptr;
    *handle = arena->GetEntryRef(index);
    return static_cast<uint8_t*>(memory.GetMainMemory());
}

const uint8_t* ArenaDataBlockForFixup(ArenaIterator* iterator, uint32_t& field, uint32_t needed, const char* what) {
    const Arena* arena = iterator != nullptr ? iterator->GetArena() : nullptr;
    const uint32_t id = field;
    // Cleared before the checks, so each failing return leaves a null reference and not a stale id
    // that could be taken for a handle.
    field = ref::kNullRef;
    const uint32_t entry = ObjectIdEntryIndex(id);
    // The order matters: the index is compared with the entry count before the dictionary is read
    // at it.
    if (arena == nullptr || ObjectIdArenaIndex(id) != kArenaSlotSelf || entry >= arena->GetNumEntries() ||
        arena->GetDict()[entry].GetTypeId() != QVOBJECTTYPE_RAW || arena->GetEntryObject(entry) == nullptr) {
        QV_PRINT(nullptr, "There is no %s data in the arena\n", what);
        return nullptr;
    }
    if (arena->GetDict()[entry].GetSize() < needed) {
        QV_PRINT(nullptr, "The %s data in the arena is smaller than its object needs\n", what);
        return nullptr;
    }
    field = arena->GetEntryRef(entry);
    return static_cast<const uint8_t*>(arena->GetEntryObject(entry));
}

void ArenaRefixFromCopy(void* object, uint32_t, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object != nullptr && iterator != nullptr) iterator->GetRefixCopyList().Restore(object);
}

bool ArenaFixupTypedId(ArenaIterator* iterator, uint32_t& field, uint32_t typeId, bool mayBeNull, const char* what) {
    const Arena* arena = iterator != nullptr ? iterator->GetArena() : nullptr;
    const uint32_t id = field;
    field = ref::kNullRef;
    if (arena == nullptr) return false;
    if (id == kNullObjectId) {
        if (!mayBeNull) QV_PRINT(nullptr, "The %s of an object in arena 0x%x is missing\n", what, arena->GetArenaId());
        return mayBeNull;
    }
    const ArenaNative* native = arena->GetNative();
    const uint32_t slot = ObjectIdArenaIndex(id);
    const uint32_t entry = ObjectIdEntryIndex(id);
    const Arena* target = nullptr;
    // The null and subreference slots are refused, as the target must be an arena whose dictionary
    // can confirm the type. An external slot may hold no arena, which the next test catches.
    if (native != nullptr && slot < native->numSlots && slot != kArenaSlotNull && slot != kArenaSlotSubreferences)
        target = slot == kArenaSlotSelf ? arena : native->slots[slot].arena;
    if (target == nullptr || entry >= target->GetNumEntries() || target->GetDict()[entry].GetTypeId() != typeId ||
        target->GetEntryObject(entry) == nullptr) {
        QV_PRINT(nullptr, "The %s of an object in arena 0x%x names no object of its type (id 0x%x)\n", what,
                 arena->GetArenaId(), id);
        return false;
    }
    field = target->GetEntryRef(entry);
    return true;
}

}  // namespace qv::core::arena
