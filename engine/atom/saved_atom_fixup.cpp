// Turning a stored atom id back into the process's atom.
#include "engine/atom/saved_atom_fixup.h"

#include "engine/atom/atom_callback_adaptors.h"
#include "engine/core/debug/assert.h"

namespace qv::core::atom {

// Translates a saved id in two steps, id to string through the arena's table and string to id
// through the callback, because the two sides number their atoms independently.
uint16_t FixupSavedAtom(const StaticAtomTable* arenaAtomTable, uint16_t savedAtomID,
                        qv::core::arena::FixupAtomCallback* fixupAtomCallback) {
    QV_ASSERT_MSG(arenaAtomTable != nullptr,
                  "There wasn't an atom table in the arena being fixed up. This means that UnfixAtom was not called "
                  "during Unfix.");
    if (arenaAtomTable == nullptr) return qvINVALID_ATOM_ID;
    // AtSavedID rather than At: saved ids can have gaps between blocks of 50, while the flattened
    // table's ids run consecutively.
    const char* string = arenaAtomTable->AtSavedID(savedAtomID);
    if (string == nullptr) return qvINVALID_ATOM_ID;
    if (fixupAtomCallback == nullptr) fixupAtomCallback = GetProcessAtomTableFixupCallback();
    return fixupAtomCallback->GetAtomID(string);
}

}  // namespace qv::core::atom
