// Arena conversion of a record's 32-bit references to other graphics
// objects: on save each becomes the object's id in the arena being written
// (null stays null); on load each id is checked against the type of what it
// must name before it becomes a reference again.
#pragma once

#include <cstdint>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/core/ref/ref32.h"

namespace qv::graphics {

template <typename T>
void UnfixRefs(core::arena::UnfixContextImpl* context, core::ref::Ref32<T>* refs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        refs[i] = core::ref::Ref32<T>::FromHandle(refs[i].IsNull() ? core::arena::kNullObjectId
                                                                   : context->arena->RefToId(refs[i]));
}

// False when an id names nothing of `typeId` (or nothing, unless `mayBeNull`).
template <typename T>
bool FixupRefs(core::arena::ArenaIterator* iterator, core::ref::Ref32<T>* refs, uint32_t count, uint32_t typeId,
               bool mayBeNull, const char* what) {
    bool fixed = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t field = refs[i].GetHandle();
        fixed = core::arena::ArenaFixupTypedId(iterator, field, typeId, mayBeNull, what) && fixed;
        refs[i] = core::ref::Ref32<T>::FromHandle(field);
    }
    return fixed;
}

}  // namespace qv::graphics
