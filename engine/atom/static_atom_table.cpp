// StaticAtomTable: layout, registration and lookup.
#include "engine/atom/static_atom_table.h"

#include <cstring>

#include "engine/atom/atom_table_layout.h"
#include "engine/core/debug/assert_text.h"
#include "engine/core/memory/fnv_hash.h"

namespace qv::core::atom {

using namespace atom_layout;

// Stores strings and their ids in one buffer, addressed by byte offsets from a header. Initialize
// checks the arguments, then Layout writes the header and marks both arrays empty; until then
// lookups and registrations fail. A lookup hashes the string, walks the hash-id array to an id,
// follows the string-offset array to the text and compares it. Registration walks the same path,
// takes the empty slot it stops at and appends the string after the last one. Nothing here removes
// an atom, which is why a probe may stop at the first empty slot.
uint32_t StaticAtomTable::MinTableSizeForTotalAtomLength(uint16_t numAtomIDs, uint32_t totalAtomLength) {
    QV_ASSERT(totalAtomLength > 0);
    QV_ASSERT(numAtomIDs > 0);
    return totalAtomLength + 6u * numAtomIDs + kHeaderSize;
}

uint32_t StaticAtomTable::MinTableSizeForAverageAtomLength(uint16_t numAtomIDs, uint32_t averageAtomLength) {
    QV_ASSERT(averageAtomLength > 0);
    QV_ASSERT(numAtomIDs > 0);
    return MinTableSizeForTotalAtomLength(numAtomIDs, averageAtomLength * numAtomIDs);
}

bool StaticAtomTable::Initialize(void* buffer, uint32_t bufferSizeInBytes, uint16_t numAtomIDs) {
    QV_ASSERT(buffer);
    QV_ASSERT(numAtomIDs > 0);
    QV_ASSERT(bufferSizeInBytes >= MinTableSizeForAverageAtomLength(numAtomIDs, 2));
    // Eight bytes per id are six for the two arrays plus two of string, enough for one character
    // and its NUL. For 500 ids the least buffer is 24 + 4,000 = 4,024 bytes.
    if (buffer == nullptr || numAtomIDs == 0 || bufferSizeInBytes < kHeaderSize + 8u * numAtomIDs) return false;
    return Layout(buffer, bufferSizeInBytes, numAtomIDs);
}

bool StaticAtomTable::Layout(void* buffer, uint32_t bufferSizeInBytes, uint16_t numAtomIDs) {
    const intptr_t distance = reinterpret_cast<intptr_t>(buffer) - reinterpret_cast<intptr_t>(this);
    // The object keeps a signed 32-bit distance instead of a pointer, so object and buffer must
    // keep their relative position: moving one alone breaks the table. A distance of 0 is refused
    // because it marks an uninitialised table.
    const bool reachable = distance != 0 && distance >= INT32_MIN && distance <= INT32_MAX &&
                           bufferSizeInBytes <= static_cast<uint32_t>(INT32_MAX) &&
                           bufferSizeInBytes >= kHeaderSize + 6u * numAtomIDs;
    QV_ASSERT_MSG(reachable, "The atom table's buffer must lie within 2 GiB of the table object.");
    if (!reachable) return false;

    StoreS32(m_table, static_cast<int32_t>(distance));
    // Both arrays are placed back from the buffer's end. With 500 ids in 19,040 bytes the string
    // offsets start at 17,040 and the hash ids at 16,040, which leaves 16,016 bytes for strings
    // after the header.
    const uint32_t indices = bufferSizeInBytes - 4u * numAtomIDs;
    const uint32_t hashIDs = bufferSizeInBytes - 6u * numAtomIDs;
    SetField32(kAtomStrings, kHeaderSize);
    SetField32(kNextFreeByte, kHeaderSize);
    SetField32(kAtomStringIndices, indices);
    SetField32(kHashIDArray, hashIDs);
    SetField16(kNumAtomIDs, numAtomIDs);
    SetField16(kFreeAtomIDs, numAtomIDs);
    SetField16(kNextAtomID, 0);
    SetField16(kReserved, 0);
    uint8_t* header = Header();
    // Filling with 0xFF bytes gives every string offset and every hash slot its empty mark at
    // once.
    std::memset(header + indices, 0xFF, 4u * numAtomIDs);
    std::memset(header + hashIDs, 0xFF, 2u * numAtomIDs);
    return true;
}

bool StaticAtomTable::IsInitialized() const { return LoadS32(m_table) != 0; }

uint8_t* StaticAtomTable::Header() const {
    const int32_t offset = LoadS32(m_table);
    if (offset == 0) return nullptr;
    return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + offset;
}

// These four accessors do not test for a null header, so a caller must have checked that the table
// is initialised.
uint32_t StaticAtomTable::Field32(uint32_t offset) const { return LoadU32(Header() + offset); }
void StaticAtomTable::SetField32(uint32_t offset, uint32_t value) { StoreU32(Header() + offset, value); }
uint16_t StaticAtomTable::Field16(uint32_t offset) const { return LoadU16(Header() + offset); }
void StaticAtomTable::SetField16(uint32_t offset, uint16_t value) { StoreU16(Header() + offset, value); }

uint32_t StaticAtomTable::StringIndexOf(uint16_t atomID) const {
    return LoadU32(Header() + Field32(kAtomStringIndices) + 4u * atomID);
}

uint16_t StaticAtomTable::SlotID(uint32_t slot) const { return LoadU16(Header() + Field32(kHashIDArray) + 2u * slot); }

const char* StaticAtomTable::StringAt(uint32_t stringIndex) const {
    // The index counts from the start of the string area, not from the header, and must not be the
    // invalid index.
    return reinterpret_cast<const char*>(Header() + Field32(kAtomStrings) + stringIndex);
}

bool StaticAtomTable::CheckInitialized() const {
    QV_ASSERT_TEXT_MSG(IsInitialized(), "(Members*)0 != table", "NULL table pointer. Initialize may not have been called");
    return IsInitialized();
}

uint32_t StaticAtomTable::HashString(const char* string) { return QvHash32String(string, kFnv32OffsetBasis); }

uint16_t StaticAtomTable::HashIDArrayIndex(const char* string) const {
    if (!CheckInitialized()) return 0;
    // The slot where Register starts probing. It must equal the start that FindIDWithHash
    // computes, or a registered atom could be missed.
    return static_cast<uint16_t>(HashString(string) % Field16(kNumAtomIDs));
}

bool StaticAtomTable::FindID(const char* string, uint16_t& atomID) const {
    atomID = qvINVALID_ATOM_ID;
    QV_ASSERT(string);
    if (string == nullptr) return false;
    return FindIDWithHash(string, HashString(string), atomID);
}

bool StaticAtomTable::FindIDWithHash(const char* string, uint32_t hash, uint16_t& atomID) const {
    atomID = qvINVALID_ATOM_ID;
    if (!CheckInitialized() || string == nullptr) return false;
    const uint32_t numAtomIDs = Field16(kNumAtomIDs);
    // There are as many slots as ids, so a full table has no empty slot and the walk ends when it
    // returns to its start. With 50 slots, a hash of 149 starts at slot 49 and goes on at slot 0.
    const uint32_t start = hash % numAtomIDs;
    uint32_t slot = start;
    do {
        atomID = SlotID(slot);
        if (atomID == qvINVALID_ATOM_ID) return false;
        // A slot's id always has a string; a damaged table is not followed.
        const uint32_t stringIndex = atomID < numAtomIDs ? StringIndexOf(atomID) : qvINVALID_ATOM_STRING_INDEX;
        if (stringIndex != qvINVALID_ATOM_STRING_INDEX && std::strcmp(StringAt(stringIndex), string) == 0) return true;
        slot = (slot + 1) % numAtomIDs;
    } while (slot != start);
    return false;
}

bool StaticAtomTable::Exists(uint16_t atomID) const {
    if (!CheckInitialized()) return false;
    if (atomID >= Field16(kNumAtomIDs)) return false;
    return StringIndexOf(atomID) != qvINVALID_ATOM_STRING_INDEX;
}

bool StaticAtomTable::Exists(const char* string) const {
    uint16_t atomID;
    return FindID(string, atomID);
}

uint32_t StaticAtomTable::BytesAvailable() const {
    if (!IsInitialized()) return 0;
    // Strings grow up towards the hash-id array, so the gap between the two is what is left.
    return Field32(kHashIDArray) - Field32(kNextFreeByte);
}

bool StaticAtomTable::CanRegisterNewAtom(const char* string) const {
    if (!CheckInitialized() || string == nullptr) return false;
    // The strict comparison keeps a byte for the NUL: a 4-character string needs 5 free bytes. The
    // string is judged as if it were new, so a full table answers false even for one it already
    // holds.
    return Field16(kFreeAtomIDs) != 0 && std::strlen(string) < BytesAvailable();
}

uint16_t StaticAtomTable::NumAtoms() const {
    QV_ASSERT_TEXT_MSG(IsInitialized(), "0 != QvPtrToHostPtr(table)", "StaticAtomTable has not been initialized.");
    if (!IsInitialized()) return 0;
    return static_cast<uint16_t>(Field16(kNumAtomIDs) - Field16(kFreeAtomIDs));
}

uint16_t StaticAtomTable::NumAtomIDs() const { return IsInitialized() ? Field16(kNumAtomIDs) : 0; }

uint32_t StaticAtomTable::BytesUsedByAtomStrings() const {
    QV_ASSERT_TEXT_MSG(IsInitialized(), "0 != QvPtrToHostPtr(table)", "StaticAtomTable has not been initialized.");
    if (!IsInitialized()) return 0;
    // The count includes each string's NUL; Create relies on that to size a flattened table
    // exactly.
    return Field32(kNextFreeByte) - Field32(kAtomStrings);
}

uint16_t StaticAtomTable::NextFreeAtomID() const {
    if (!IsInitialized() || Field16(kFreeAtomIDs) == 0) return qvINVALID_ATOM_ID;
    const uint32_t numAtomIDs = Field16(kNumAtomIDs);
    // Explicit registrations can take ids ahead of kNextAtomID without moving it, so taken ids are
    // skipped: if it is 3 and id 3 was registered explicitly, the result is 4.
    for (uint32_t id = Field16(kNextAtomID); id < numAtomIDs; ++id)
        if (StringIndexOf(static_cast<uint16_t>(id)) == qvINVALID_ATOM_STRING_INDEX) return static_cast<uint16_t>(id);
    return qvINVALID_ATOM_ID;
}

bool StaticAtomTable::Register(const char* string, uint16_t atomID) {
    if (!CheckInitialized()) return false;
    QV_ASSERT(string);
    if (string == nullptr) return false;
    const uint32_t numAtomIDs = Field16(kNumAtomIDs);
    // An id past the string-offset array would be written outside the table.
    QV_ASSERT_MSG(atomID < numAtomIDs, "Atom ID %d is out of range for a table of %d ids", atomID, numAtomIDs);
    if (atomID >= numAtomIDs) return false;

    const uint32_t start = HashIDArrayIndex(string);
    uint32_t slot = start;
    // Looks for the string and for its insertion slot in one walk. The first empty slot proves the
    // string is new and is also where a later lookup will expect it.
    for (;;) {
        const uint16_t foundAtomID = SlotID(slot);
        if (foundAtomID == qvINVALID_ATOM_ID) break;
        const uint32_t atomStringIndex =
            foundAtomID < numAtomIDs ? StringIndexOf(foundAtomID) : qvINVALID_ATOM_STRING_INDEX;
        QV_ASSERT(atomStringIndex != uint32_t(qvINVALID_ATOM_STRING_INDEX));
        if (atomStringIndex != qvINVALID_ATOM_STRING_INDEX && std::strcmp(StringAt(atomStringIndex), string) == 0) {
            QV_ASSERT_MSG(atomID == foundAtomID, "Atom '%s' already exists with ID %d. Can't create it again with an id of %d",
                          string, foundAtomID, atomID);
            // Repeating a registration with the same id succeeds and stores no second copy.
            return atomID == foundAtomID;
        }
        slot = (slot + 1) % numAtomIDs;
        if (slot == start) {
            QV_ASSERT_MSG(0, "The atom table is full. No more atoms can be registered.");
            return false;
        }
    }

    QV_ASSERT_MSG(!Exists(atomID), "Atom ID '%d' has already been registered with string '%s'", atomID,
                  StringAt(StringIndexOf(atomID)));
    if (Exists(atomID)) return false;
    QV_ASSERT_TEXT_MSG(Field16(kFreeAtomIDs) > 0, "table->freeAtomIDs > 0");
    if (Field16(kFreeAtomIDs) == 0) return false;
    const size_t strLen = std::strlen(string);
    QV_ASSERT_MSG(strLen < BytesAvailable(),
                  "Atom '%s'to large to fit into this atom table. It does not have enough available memory.", string);
    if (strLen >= BytesAvailable()) return false;

    // Every refusal comes before this point, so a failed call leaves the table unchanged.
    const uint32_t nextFreeByte = Field32(kNextFreeByte);
    uint8_t* header = Header();
    StoreU16(header + Field32(kHashIDArray) + 2u * slot, atomID);
    // The stored offset is relative to the string area. If "abc" is the first atom it gets offset
    // 0 and fills bytes 24 to 27; the next atom is copied to byte 28 and gets offset 4.
    StoreU32(header + Field32(kAtomStringIndices) + 4u * atomID, nextFreeByte - Field32(kAtomStrings));
    std::memcpy(header + nextFreeByte, string, strLen + 1);
    SetField32(kNextFreeByte, nextFreeByte + static_cast<uint32_t>(strLen) + 1);
    SetField16(kFreeAtomIDs, static_cast<uint16_t>(Field16(kFreeAtomIDs) - 1));
    return true;
}

uint16_t StaticAtomTable::Register(const char* string) {
    QV_ASSERT_TEXT_MSG(IsInitialized(), "(Members*)0 != table", "NULL table pointer. Initialize may not have been called.");
    if (!IsInitialized()) return qvINVALID_ATOM_ID;
    uint16_t atomID;
    // The lookup comes before the check for free ids, so a known string still gets its id from a
    // full table.
    if (FindID(string, atomID)) return atomID;
    if (string == nullptr) return qvINVALID_ATOM_ID;
    QV_ASSERT_TEXT_MSG(Field16(kFreeAtomIDs) > 0, "table->freeAtomIDs > 0",
                       "No free atom id's, so can't register the new atom '%s'.", string);
    atomID = NextFreeAtomID();
    if (atomID == qvINVALID_ATOM_ID) return qvINVALID_ATOM_ID;
    if (!Register(string, atomID)) return qvINVALID_ATOM_ID;
    // Only automatic registration moves this mark, and it took the lowest free id from the mark
    // up, so the next search can start just after it. The highest possible id is 65,534, so the
    // sum still fits in 16 bits.
    SetField16(kNextAtomID, static_cast<uint16_t>(atomID + 1));
    return atomID;
}

uint16_t StaticAtomTable::At(const char* string) const {
    uint16_t atomID;
    if (FindID(string, atomID)) return atomID;
    QV_ASSERT_MSG(0, "Atom '%s' has not been registered.", string != nullptr ? string : "(null)");
    return qvINVALID_ATOM_ID;
}

const char* StaticAtomTable::At(uint16_t atomID) const {
    QV_ASSERT_TEXT_MSG(IsInitialized(), "0 != QvPtrToHostPtr(table)", "StaticAtomTable has not been initialized.");
    if (!IsInitialized()) return nullptr;
    QV_ASSERT_MSG(Exists(atomID), "Atom id %d does not exist.", atomID);
    if (!Exists(atomID)) return nullptr;
    return StringAt(StringIndexOf(atomID));
}

void StaticAtomTable::RegisterAtomsWith(StaticAtomTable& table) const {
    QV_ASSERT_TEXT_MSG(IsInitialized(), "0 != QvPtrToHostPtr(table)", "StaticAtomTable has not been initialized.");
    if (!IsInitialized()) return;
    const uint32_t numAtomIDs = Field16(kNumAtomIDs);
    for (uint32_t id = 0; id < numAtomIDs; ++id) {
        const uint32_t stringIndex = StringIndexOf(static_cast<uint16_t>(id));
        // The target picks the ids, so they can differ from this table's: ids 0 and 5 become 0 and
        // 1 in an empty target. A string the target already holds keeps the id it has there.
        if (stringIndex != qvINVALID_ATOM_STRING_INDEX) table.Register(StringAt(stringIndex));
    }
}

}  // namespace qv::core::atom
