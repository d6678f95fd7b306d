// The process-wide atom table and the passes' default callbacks over it.
#include "engine/atom/process_atom_table.h"

#include "engine/atom/atom_callback_adaptors.h"

namespace qv::core::atom {

namespace {

// Holds the process's single table and its static buffer, lays them out on the first initialise
// call, and hands out the table and two callbacks bound to it.
StaticAtomTable sProcessAtomTable;
alignas(8) uint8_t sProcessAtomTableBuffer[kProcessAtomTableBufferSize];

}  // namespace

bool InitializeProcessAtomTable() {
    // A second layout would reset the counts and empty both arrays, so ids already handed out
    // would lose their strings.
    if (sProcessAtomTable.IsInitialized()) return true;
    return sProcessAtomTable.Initialize(sProcessAtomTableBuffer, kProcessAtomTableBufferSize,
                                        kProcessAtomTableNumAtomIDs);
}

StaticAtomTable* GetProcessAtomTable() { return &sProcessAtomTable; }

StaticAtomTableFixupAtomCallback* GetProcessAtomTableFixupCallback() {
    // Built on the first call and kept until the process ends, so the returned pointer stays
    // usable.
    static StaticAtomTableFixupAtomCallback sCallback(&sProcessAtomTable);
    return &sCallback;
}

StaticAtomTableUnfixAtomCallback* GetProcessAtomTableUnfixCallback() {
    static StaticAtomTableUnfixAtomCallback sCallback(&sProcessAtomTable);
    return &sCallback;
}

}  // namespace qv::core::atom
