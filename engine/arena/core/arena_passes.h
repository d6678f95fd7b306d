// Where the passes meet loading, releasing and the module's opening.
//
// ArenaRunFixupPass runs the fix-up pass on a validated, relocated image;
// on failure it destructs what it fixed up, last first, and returns false.
// ArenaRunDestructPass calls every object's destruct callback, last first.
// ArenaRegisterCoreSectionTypes registers the section and atom-table types
// with their callbacks; the two halves register the sections' fix-up
// callbacks (loading) and their unfix and refix callbacks (saving).
#pragma once

#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {

class Arena;
class FixupAtomCallback;
class qv_ArenaTypeRegistry;

class ArenaLoadJournal;

// With a journal, each object is copied into it before a fix-up that may
// change it runs.
bool ArenaRunFixupPass(Arena* arena, const qv::Resource& resource, FixupAtomCallback* fixupAtomCallback,
                       ArenaLoadJournal* journal = nullptr);
void ArenaRunDestructPass(Arena* arena);
bool ArenaRegisterCoreSectionTypes(qv_ArenaTypeRegistry* registry);
bool ArenaRegisterSectionFixupCallbacks(qv_ArenaTypeRegistry* registry);
bool ArenaRegisterSectionUnfixCallbacks(qv_ArenaTypeRegistry* registry);

}  // namespace qv::core::arena
