// The pass seams as they stand before the unfix, refix and fix-up passes:
// loading accepts a relocated image, releasing runs the destruct callbacks.
#include "engine/arena/core/arena_pass_seam.h"

#include <initializer_list>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {

bool ArenaRunFixupPass(Arena* arena, const qv::Resource& resource, FixupAtomCallback* fixupAtomCallback) {
    // The fix-up pass (sections, atoms, then each object's fix-up callback
    // through the types section) plugs in here.
    return arena != nullptr;
}

void ArenaRunDestructPass(Arena* arena) {
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    for (uint32_t index = arena->GetNumEntries(); index > 0; --index) {
        const ArenaDictEntry& entry = arena->GetDict()[index - 1];
        if (entry.GetTypeId() == QVOBJECTTYPE_NULL) continue;
        const ArenaTypeReg* typeReg = registry != nullptr ? registry->Find(entry.GetTypeId()) : nullptr;
        QV_ASSERT(typeReg);
        if (typeReg != nullptr && typeReg->destruct != nullptr) typeReg->destruct(arena->GetEntryObject(index - 1));
    }
}

bool ArenaRegisterCoreSectionTypes(qv_ArenaTypeRegistry* registry) {
    // Records for the section and atom-table types; the section callbacks
    // are installed by the passes that own them, the atom table's here.
    bool registered = true;
    for (uint32_t typeId : std::initializer_list<uint32_t>{QVOBJECTTYPE_SECTIONMANIFEST, QVOBJECTTYPE_SECTIONTYPES, QVOBJECTTYPE_SECTIONEXTERNALARENAS,
                            QVOBJECTTYPE_SECTIONSUBREFERENCES, QVOBJECTTYPE_SECTIONATOMS,
                            QVOBJECTTYPE_ARENALOCALATOMTABLE})
        registered &= registry->Get(typeId) != nullptr;
    registered &= qv::core::atom::StaticAtomTable::RegisterFixupCallbacks(registry);
    registered &= qv::core::atom::StaticAtomTable::RegisterUnfixCallbacks(registry);
    return registered;
}

}  // namespace qv::core::arena
