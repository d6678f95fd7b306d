// The one step the arena fix-up pass takes per stored atom: the arena's own
// table (as loaded, after FixupChecked) names the string of the id the save
// wrote, and the fix-up atom callback (the process-wide table's when null)
// gives the atom the running process knows that string by.
#pragma once

#include <cstdint>

#include "engine/arena/registry/atom_callbacks.h"
#include "engine/atom/static_atom_table.h"

namespace qv::core::atom {

// qvINVALID_ATOM_ID (reported) when the arena has no table or the id names
// none of its atoms.
uint16_t FixupSavedAtom(const StaticAtomTable* arenaAtomTable, uint16_t savedAtomID,
                        qv::core::arena::FixupAtomCallback* fixupAtomCallback);

}  // namespace qv::core::atom
