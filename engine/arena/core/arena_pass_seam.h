// The places where the arena passes plug into loading and releasing.
//
// ArenaRunFixupPass runs on a validated, relocated image: it is where the
// section fix-ups, atom fix-ups and the per-object fix-up callbacks belong,
// and on failure it destructs what it fixed up. Until the pass is built it
// accepts the image as relocated and calls no object callback.
// ArenaRunDestructPass calls every object's destruct callback, last to first.
// ArenaRegisterCoreSectionTypes registers the section and atom-table types.
#pragma once

#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {

class Arena;
class FixupAtomCallback;
class qv_ArenaTypeRegistry;

bool ArenaRunFixupPass(Arena* arena, const qv::Resource& resource, FixupAtomCallback* fixupAtomCallback);
void ArenaRunDestructPass(Arena* arena);
bool ArenaRegisterCoreSectionTypes(qv_ArenaTypeRegistry* registry);

}  // namespace qv::core::arena
