// Address-to-handle table for graphics objects: linear probing with
// tombstones, 2^15 slots. Each handle is a one-handle block of the reference
// table owned by the object itself.
#include "engine/graphics/object_ref.h"

#include <cstddef>

#include "engine/core/debug/assert.h"

namespace qv::graphics {
namespace {

constexpr uint32_t kSlots = 1u << 15;
// Marks a slot whose object was forgotten. Address 1 can't belong to an aligned object, and it
// differs from null, which means the slot was never used.
const void* const kTombstone = reinterpret_cast<const void*>(uintptr_t(1));

struct Slot {
    const void* object;
    core::ref::RefHandle handle;
};
Slot s_slots[kSlots];
uint32_t s_numHeld = 0;

// The shifts fold high bits into low ones around the multiply, since the mask keeps only the low
// 15 bits and aligned addresses differ little there.
uint32_t HashOf(const void* object) {
    uint64_t v = reinterpret_cast<uintptr_t>(object);
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    return uint32_t(v) & (kSlots - 1);
}

// A null slot ends the search, while a tombstone is stepped over because the object may lie
// further along its probe run. The loop is bounded by kSlots since tombstones can use up the null
// slots.
Slot* Find(const void* object) {
    for (uint32_t i = 0, index = HashOf(object); i < kSlots; ++i, index = (index + 1) & (kSlots - 1)) {
        Slot& slot = s_slots[index];
        if (slot.object == object) return &slot;
        if (slot.object == nullptr) return nullptr;
    }
    return nullptr;
}

}  // namespace

core::ref::RefHandle ObjectRef::HandleOf(const void* object) {
    if (object == nullptr) return core::ref::kNullRef;
    if (Slot* slot = Find(object)) return slot->handle;
    QV_ASSERT_MSG(s_numHeld < kSlots - 1, "Too many graphics objects are referenced");
    if (s_numHeld >= kSlots - 1) return core::ref::kNullRef;
    const core::ref::RefHandle handle = core::ref::RefTable::AcquireBlock(1, object);
    if (handle == core::ref::kNullRef) return core::ref::kNullRef;
    core::ref::RefTable::Set(handle, const_cast<void*>(object));
    // Find has already shown the object to be absent, so the first tombstone can be reused without
    // creating a duplicate. The limit on s_numHeld guarantees a free slot, which is what ends this
    // loop.
    for (uint32_t index = HashOf(object);; index = (index + 1) & (kSlots - 1)) {
        Slot& slot = s_slots[index];
        if (slot.object == nullptr || slot.object == kTombstone) {
            slot = {object, handle};
            ++s_numHeld;
            return handle;
        }
    }
}

void ObjectRef::Forget(const void* object) {
    if (object == nullptr) return;
    Slot* slot = Find(object);
    if (slot == nullptr) return;
    core::ref::RefTable::ReleaseBlock(slot->handle);
    // Writing null here would cut the probe run and hide objects stored beyond this slot.
    slot->object = kTombstone;
    slot->handle = core::ref::kNullRef;
    --s_numHeld;
}

uint32_t ObjectRef::NumHeld() { return s_numHeld; }

}  // namespace qv::graphics
