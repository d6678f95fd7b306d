// DynamicAtomTable: a list of 50-id static tables.
#include "engine/atom/dynamic_atom_table.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert_text.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::atom {

// Spreads atoms over a growing list of fixed-size static tables and presents them under one 16-bit
// id space. An atom's id combines its table's position in the list with its local id there.
// Look-ups by string go through the hash index, or through each table in turn once the index is
// unusable, while look-ups by id go straight to the table. Both Register overloads search first,
// add tables as needed, store the string in a table and only then index it, because the index
// points at the stored string.
DynamicAtomTable::DynamicAtomTable(qv::IResourceAllocator* allocator) : allocator(allocator) {}

// Both allocations are made before any member changes, so a failure leaves the existing list as it
// was. Only the pointer array is replaced; the tables themselves stay put, which keeps the string
// addresses held by the index valid.
bool DynamicAtomTable::AddTable() {
    QV_ASSERT(allocator);
    if (allocator == nullptr) return false;
    QV_ASSERT_MSG(numTables < kMaxTables, "A dynamic atom table holds at most %u tables of %u ids", kMaxTables,
                  kAtomIDsPerTable);
    if (numTables >= kMaxTables) return false;

    auto** array = static_cast<StaticAtomTable**>(allocator->AllocWithAlignment(
        (numTables + 1) * sizeof(StaticAtomTable*), alignof(StaticAtomTable*), "DynamicAtomTable array"));
    void* block = allocator->AllocWithAlignment(kTableBlockSize, 4, "DynamicAtomTable table");
    QV_ASSERT(array && block);
    if (array == nullptr || block == nullptr) {
        if (array != nullptr) allocator->Free(array);
        if (block != nullptr) allocator->Free(block);
        return false;
    }
    if (numTables != 0) {
        std::memcpy(array, staticAtomTableArray, numTables * sizeof(StaticAtomTable*));
        allocator->Free(staticAtomTableArray);
    }
    auto* table = new (block) StaticAtomTable();
    // The table object and its buffer share one block, with the buffer right behind the object, so
    // Release frees both with a single call.
    table->Initialize(static_cast<uint8_t*>(block) + sizeof(StaticAtomTable), kTableBufferSize, kAtomIDsPerTable);
    array[numTables] = table;
    staticAtomTableArray = array;
    ++numTables;
    return true;
}

void DynamicAtomTable::Release() {
    // This comes before the early return so that an index marked unusable is reset even when there
    // are no tables. Its slots also point into the blocks freed below, so they must not outlast
    // them.
    if (allocator != nullptr) index.Release(*allocator);
    if (numTables == 0) return;
    QV_ASSERT(staticAtomTableArray);
    if (staticAtomTableArray != nullptr) {
        for (uint32_t i = 0; i < numTables; ++i) {
            QV_ASSERT(staticAtomTableArray[i]);
            if (staticAtomTableArray[i] != nullptr) allocator->Free(staticAtomTableArray[i]);
        }
        allocator->Free(staticAtomTableArray);
    }
    staticAtomTableArray = nullptr;
    numTables = 0;
}

// On a miss atomID holds qvINVALID_ATOM_ID, since neither search writes it without a match.
bool DynamicAtomTable::FindID(const char* string, uint16_t& atomID) const {
    atomID = qvINVALID_ATOM_ID;
    QV_ASSERT(string);
    if (string == nullptr || numTables == 0) return false;
    if (index.Usable()) return index.Find(AtomHashIndex::MakeKey(string), atomID);
    return FindInTables(string, atomID);
}

// The search the index stands in for, used when it could not get memory.
bool DynamicAtomTable::FindInTables(const char* string, uint16_t& atomID) const {
    // The hash is computed once and reused for all the tables, whose local ids then need the table
    // index to become combined ids.
    const uint32_t hash = StaticAtomTable::HashString(string);
    for (uint32_t tableIndex = 0; tableIndex < numTables; ++tableIndex) {
        uint16_t localID;
        if (staticAtomTableArray[tableIndex]->FindIDWithHash(string, hash, localID)) {
            atomID = MakeAtomID(localID, tableIndex);
            return true;
        }
    }
    return false;
}

// Registering a known string returns its existing id and stores nothing.
uint16_t DynamicAtomTable::Register(const char* string) {
    uint16_t atomID;
    if (FindID(string, atomID)) return atomID;
    QV_ASSERT(string);
    if (string == nullptr) return qvINVALID_ATOM_ID;

    // Only the last table is tried. Space left in earlier tables, for instance after a long string
    // forced a new one, is not used by this overload.
    if (numTables == 0 || !staticAtomTableArray[numTables - 1]->CanRegisterNewAtom(string)) {
        // A string no fresh table can hold adds no table: an empty table in
        // the middle would shift the ids that a saved table is matched by.
        const bool fits = std::strlen(string) < kTableStringBytes;
        QV_ASSERT_TEXT_MSG(fits, "head->CanRegisterNewAtom(atom)", "Atom '%s' is to large to be allocated", string);
        // The comparison is strict so that one byte remains for the terminator.
        if (!fits) return qvINVALID_ATOM_ID;
        if (!AddTable()) return qvINVALID_ATOM_ID;
        StaticAtomTable* head = staticAtomTableArray[numTables - 1];
        QV_ASSERT_TEXT_MSG(head->CanRegisterNewAtom(string), "head->CanRegisterNewAtom(atom)",
                           "Atom '%s' is to large to be allocated", string);
        if (!head->CanRegisterNewAtom(string)) return qvINVALID_ATOM_ID;
    }
    const uint32_t tableIndex = numTables - 1;
    StaticAtomTable* table = staticAtomTableArray[tableIndex];
    // The id the table would give, checked before it is given: a combined id
    // of 0xFFFF or more would be truncated onto another atom's id.
    const uint32_t combined = tableIndex * kAtomIDsPerTable + table->NextFreeAtomID();
    QV_ASSERT_MSG(combined < qvINVALID_ATOM_ID, "No atom id below %u is left for the new atom '%s'.", qvINVALID_ATOM_ID,
                  string);
    // At 50 ids per table, table 2 with next local id 7 gives 107. The limit falls in table 1310:
    // local id 34 gives 65534 and is accepted, 35 gives 65535 and is refused.
    if (combined >= qvINVALID_ATOM_ID) return qvINVALID_ATOM_ID;
    const uint16_t localID = table->Register(string);
    if (localID == qvINVALID_ATOM_ID) return qvINVALID_ATOM_ID;
    atomID = MakeAtomID(localID, tableIndex);
    AddToIndex(string, atomID);
    return atomID;
}

void DynamicAtomTable::AddToIndex(const char* string, uint16_t atomID) {
    // The slot keeps the pointer it is given, so it gets the table's own string from At rather
    // than the caller's, which may not live as long. The atom must therefore already be registered
    // in its table.
    index.Insert(AtomHashIndex::MakeKey(string), At(atomID), atomID, *allocator);
}

// Registers a string under an id chosen by the caller. Repeating the same pair succeeds without a
// change; a known string with another id, or an id already taken, fails.
bool DynamicAtomTable::Register(const char* string, uint16_t atomID) {
    QV_ASSERT(string);
    if (string == nullptr) return false;
    uint16_t searchID;
    if (FindID(string, searchID)) {
        QV_ASSERT_MSG(searchID == atomID, "Atom '%s' has already been registered with ID %d. Can't re-register it with ID %d.",
                      string, searchID, atomID);
        return searchID == atomID;
    }
    QV_ASSERT_MSG(!Exists(atomID), "Atom ID %d has already been assigned to '%s'. Can't re-assign it to '%s'.", atomID,
                  At(atomID), string);
    if (Exists(atomID)) return false;
    QV_ASSERT_MSG(atomID != qvINVALID_ATOM_ID, "Atom ID %d is not a valid id for '%s'.", atomID, string);
    if (atomID == qvINVALID_ATOM_ID) return false;

    uint32_t tableIndex;
    uint16_t localID;
    SplitAtomID(atomID, tableIndex, localID);
    // Tables are added until the one that owns the id exists. Id 120 belongs to table 2 as local
    // id 20, so an empty list gains three tables, the first two without atoms. Tables added here
    // stay even if a later step fails.
    while (tableIndex >= numTables)
        if (!AddTable()) return false;
    StaticAtomTable* table = staticAtomTableArray[tableIndex];
    QV_ASSERT_TEXT_MSG(table->CanRegisterNewAtom(string), "table->CanRegisterNewAtom(atom)",
                  "Ran out of memory in table to allocate atom %d:'%s'. DynamicAtomTables store a list of "
                  "StaticAtomTables, the static atom table for this Atom is not big enough. You need to up the "
                  "default atom table size for StaticAtomTables.",
                  atomID, string);
    if (!table->CanRegisterNewAtom(string)) return false;
    if (!table->Register(string, localID)) return false;
    AddToIndex(string, atomID);
    return true;
}

// A missing string is reported by an assertion here, so callers that expect misses should ask
// Exists first.
uint16_t DynamicAtomTable::At(const char* string) const {
    uint16_t atomID;
    if (FindID(string, atomID)) return atomID;
    QV_ASSERT_MSG(0, "AtomID '%s' does not exist.", string != nullptr ? string : "(null)");
    return qvINVALID_ATOM_ID;
}

const char* DynamicAtomTable::At(uint16_t atomID) const {
    uint32_t tableIndex;
    uint16_t localID;
    SplitAtomID(atomID, tableIndex, localID);
    QV_ASSERT_MSG(tableIndex < numTables, "AtomID '%d' does not exist", atomID);
    if (tableIndex >= numTables) return nullptr;
    // The pointer refers to the table's own storage, so it must not be used after Release.
    return staticAtomTableArray[tableIndex]->At(localID);
}

bool DynamicAtomTable::Exists(const char* string) const {
    uint16_t atomID;
    return FindID(string, atomID);
}

bool DynamicAtomTable::Exists(uint16_t atomID) const {
    uint32_t tableIndex;
    uint16_t localID;
    SplitAtomID(atomID, tableIndex, localID);
    // An id beyond the last table is simply absent, which lets Register test an id before its
    // table has been created.
    if (tableIndex >= numTables) return false;
    QV_ASSERT(staticAtomTableArray[tableIndex]);
    return staticAtomTableArray[tableIndex]->Exists(localID);
}

uint16_t DynamicAtomTable::NumAtoms() const {
    uint16_t count = 0;
    for (uint32_t tableLoop = 0; tableLoop < numTables; ++tableLoop) {
        QV_ASSERT(staticAtomTableArray[tableLoop]);
        // The 16-bit sum does not wrap, because atoms have distinct ids below 0xFFFF.
        count = static_cast<uint16_t>(count + staticAtomTableArray[tableLoop]->NumAtoms());
    }
    return count;
}

uint32_t DynamicAtomTable::BytesUsedByAtomStrings() const {
    uint32_t bytes = 0;
    for (uint32_t tableLoop = 0; tableLoop < numTables; ++tableLoop) {
        QV_ASSERT(staticAtomTableArray[tableLoop]);
        bytes += staticAtomTableArray[tableLoop]->BytesUsedByAtomStrings();
    }
    return bytes;
}

// Tables are visited in list order, so atoms from lower id ranges are handed over before those
// from higher ones.
void DynamicAtomTable::RegisterAtomsWith(StaticAtomTable& staticTable) const {
    for (uint32_t tableLoop = 0; tableLoop < numTables; ++tableLoop) {
        QV_ASSERT(staticAtomTableArray[tableLoop]);
        staticAtomTableArray[tableLoop]->RegisterAtomsWith(staticTable);
    }
}

}  // namespace qv::core::atom
