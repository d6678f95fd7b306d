// StaticAtomTable in arenas: flattening a dynamic table, the saved form and
// its checks, the ids a save wrote, and the table's arena callbacks.
//
// Saved form: the 4-byte object (the header's offset, 4), then the buffer
// with every reference an offset from the object, all little-endian. In
// memory the references are offsets from the header, so Unfix adds the
// header's offset to each and Fixup takes it off again.
#include <cstring>
#include <new>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/endian_convert.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/atom/atom_table_layout.h"
#include "engine/atom/dynamic_atom_table.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core::atom {

using namespace atom_layout;

// Converts atom tables between their forms in memory and in an image. Create packs a dynamic
// table's atoms into one exactly sized resource with consecutive ids. Unfix rewrites a table in
// place into the saved form; FixupChecked validates loaded bytes and then lets Fixup reverse that
// rewrite. After that, AtSavedID can find the string for an id in the dynamic table's numbering.
// Unfix and Fixup must alternate, because running one of them twice would shift the references by
// the header's offset twice.
bool StaticAtomTable::Create(qv::Resource& resource, DynamicAtomTable& dynamicAtomTable,
                             qv::IResourceAllocator* resourceAllocator, qv::ResourceDescriptor& resourceDescriptor) {
    resource = qv::Resource();
    QV_ASSERT(!dynamicAtomTable.Empty());
    QV_ASSERT(resourceAllocator);
    const uint16_t numAtoms = dynamicAtomTable.NumAtoms();
    QV_ASSERT_MSG(numAtoms > 0, "The dynamic atom table holds no atoms");
    if (dynamicAtomTable.Empty() || resourceAllocator == nullptr || numAtoms == 0) return false;

    const uint32_t stringBytes = dynamicAtomTable.BytesUsedByAtomStrings();
    // For the atoms "a", "bc" and "" the strings take 2 + 3 + 1 = 6 bytes, so the size is 6 + 18 +
    // 24 for the buffer plus 4 for the object, 52 bytes.
    const uint32_t size = MinTableSizeForTotalAtomLength(numAtoms, stringBytes) + sizeof(StaticAtomTable);
    resourceDescriptor = qv::ResourceDescriptor(qv::BaseResourceDescriptor(size, 1));
    resource = resourceAllocator->Allocate(resourceDescriptor, nullptr);
    if (resource.GetMainMemory() == nullptr) return false;

    auto* table = new (resource.GetMainMemory()) StaticAtomTable();
    auto* buffer = static_cast<uint8_t*>(resource.GetMainMemory()) + sizeof(StaticAtomTable);
    if (!table->Layout(buffer, size - sizeof(StaticAtomTable), numAtoms)) {
        resourceAllocator->Free(resource);
        resource = qv::Resource();
        return false;
    }
    dynamicAtomTable.RegisterAtomsWith(*table);
    // The size was counted from the same strings, so a byte left over or a lower count means that
    // an atom was not copied.
    QV_ASSERT(table->NumAtoms() == numAtoms && table->BytesAvailable() == 0);
    return true;
}

const char* StaticAtomTable::AtSavedID(uint16_t savedAtomID) const {
    if (!CheckInitialized() || savedAtomID == qvINVALID_ATOM_ID) return nullptr;
    // Replays the dynamic table's blocks over the atoms in id order: an atom
    // opens a new block when the block has no id or too few string bytes
    // left for it, exactly as the dynamic table decided when it was saved.
    const uint32_t numAtoms = NumAtoms();
    uint32_t blockStart = 0;
    uint32_t inBlock = 0;
    // The replay depends on the block limits being those the ids were saved with. Changing
    // kAtomIDsPerTable or kAverageAtomLength would change which atom an already saved id names.
    uint32_t bytesLeft = DynamicAtomTable::kTableStringBytes;
    for (uint32_t index = 0; index < numAtoms; ++index) {
        if (!Exists(static_cast<uint16_t>(index))) return nullptr;  // not a flattened table
        const char* string = StringAt(StringIndexOf(static_cast<uint16_t>(index)));
        const size_t length = std::strlen(string);
        // The length test mirrors the one in Register, where the NUL needs a byte too: 1,999
        // characters fit an empty block, 2,000 do not. If the two tests differed, the replayed ids
        // would drift from the saved ones.
        if (inBlock == DynamicAtomTable::kAtomIDsPerTable || length >= bytesLeft) {
            blockStart += DynamicAtomTable::kAtomIDsPerTable;
            inBlock = 0;
            bytesLeft = DynamicAtomTable::kTableStringBytes;
        }
        // If the first block runs out of string bytes after 30 atoms, the atom with flattened id
        // 30 opens the second block, so its saved id is 50.
        const uint32_t dynamicID = blockStart + inBlock;
        if (dynamicID == savedAtomID) return string;
        // Replayed ids only rise, so passing the wanted id means it fell in the unused tail of a
        // block, such as 35 in the case above.
        if (dynamicID > savedAtomID) break;
        ++inBlock;
        bytesLeft -= static_cast<uint32_t>(length) + 1;
    }
    QV_FAIL_MSG("Atom id %d does not exist.", savedAtomID);
    return nullptr;
}

void StaticAtomTable::Unfix(qv::core::arena::UnfixContextImpl* unfixContext) {
    if (!CheckInitialized()) return;
    uint8_t* header = Header();
    // The header's offset and the id count are read first, while both are still in native byte
    // order; the steps below need them after the fields themselves may have been converted.
    const uint32_t headerOffset = static_cast<uint32_t>(LoadS32(m_table));
    const uint32_t numAtomIDs = Field16(kNumAtomIDs);

    // With the buffer right behind the object the header's offset is 4, so a string area at 24 is
    // saved as 28.
    SetField32(kAtomStrings, Field32(kAtomStrings) + headerOffset);
    EndianConvertInPlace32(header + kAtomStrings);
    SetField32(kNextFreeByte, Field32(kNextFreeByte) + headerOffset);
    EndianConvertInPlace32(header + kNextFreeByte);
    // Each array is located and converted before its own reference is changed, because afterwards
    // that field no longer gives an offset from the header. The entries count from the string
    // area, so they change in byte order only.
    uint8_t* indices = header + Field32(kAtomStringIndices);
    for (uint32_t i = 0; i < numAtomIDs; ++i) EndianConvertInPlace32(indices + 4u * i);
    SetField32(kAtomStringIndices, Field32(kAtomStringIndices) + headerOffset);
    EndianConvertInPlace32(header + kAtomStringIndices);
    uint8_t* hashIDs = header + Field32(kHashIDArray);
    for (uint32_t i = 0; i < numAtomIDs; ++i) EndianConvertInPlace16(hashIDs + 2u * i);
    SetField32(kHashIDArray, Field32(kHashIDArray) + headerOffset);
    EndianConvertInPlace32(header + kHashIDArray);
    EndianConvertInPlace16(header + kNumAtomIDs);
    EndianConvertInPlace16(header + kFreeAtomIDs);
    EndianConvertInPlace16(header + kNextAtomID);
    // Converted last. From here the table cannot be used for lookups until Fixup has run.
    EndianConvertInPlace32(m_table);
}

void StaticAtomTable::Fixup() {
    // The object's own offset must be native before Header can find anything else.
    EndianConvertInPlace32(m_table);
    if (!CheckInitialized()) return;
    uint8_t* header = Header();
    const uint32_t headerOffset = static_cast<uint32_t>(LoadS32(m_table));
    // The counts are converted ahead of the arrays because the id count bounds both loops.
    EndianConvertInPlace16(header + kNumAtomIDs);
    EndianConvertInPlace16(header + kFreeAtomIDs);
    EndianConvertInPlace16(header + kNextAtomID);
    const uint32_t numAtomIDs = Field16(kNumAtomIDs);

    EndianConvertInPlace32(header + kAtomStrings);
    SetField32(kAtomStrings, Field32(kAtomStrings) - headerOffset);
    EndianConvertInPlace32(header + kNextFreeByte);
    SetField32(kNextFreeByte, Field32(kNextFreeByte) - headerOffset);
    // The reverse of the order in Unfix: the reference is first made native and relative to the
    // header, and only then can the array it points to be found and converted.
    EndianConvertInPlace32(header + kAtomStringIndices);
    SetField32(kAtomStringIndices, Field32(kAtomStringIndices) - headerOffset);
    uint8_t* indices = header + Field32(kAtomStringIndices);
    for (uint32_t i = 0; i < numAtomIDs; ++i) EndianConvertInPlace32(indices + 4u * i);
    EndianConvertInPlace32(header + kHashIDArray);
    SetField32(kHashIDArray, Field32(kHashIDArray) - headerOffset);
    uint8_t* hashIDs = header + Field32(kHashIDArray);
    for (uint32_t i = 0; i < numAtomIDs; ++i) EndianConvertInPlace16(hashIDs + 2u * i);
}

namespace {

// These two readers convert a copy of the value, so validation leaves the bytes alone. They check
// no bounds; the caller must know that the offset lies inside the table.
uint32_t SavedU32(const uint8_t* bytes, uint32_t offset) { return EndianConvert(LoadU32(bytes + offset)); }
uint16_t SavedU16(const uint8_t* bytes, uint32_t offset) { return EndianConvert(LoadU16(bytes + offset)); }

}  // namespace

bool StaticAtomTable::IsValidSavedForm(const void* object, uint32_t sizeInBytes) {
    constexpr uint32_t kObject = sizeof(StaticAtomTable);
    constexpr uint32_t kStrings = kObject + kHeaderSize;
    if (object == nullptr || sizeInBytes < kStrings || sizeInBytes > static_cast<uint32_t>(INT32_MAX)) return false;
    const auto* bytes = static_cast<const uint8_t*>(object);
    const uint8_t* header = bytes + kObject;
    // Only a buffer that starts right behind its object is accepted, which is how Create lays it
    // out.
    if (SavedU32(bytes, 0) != kObject) return false;
    const uint32_t numAtomIDs = SavedU16(header, kNumAtomIDs);
    const uint32_t freeAtomIDs = SavedU16(header, kFreeAtomIDs);
    // A table with no ids must be refused because lookups take the hash modulo this count.
    if (numAtomIDs == 0 || numAtomIDs > kMaxAtomIDs || freeAtomIDs > numAtomIDs) return false;
    if (SavedU16(header, kNextAtomID) > numAtomIDs) return false;
    const uint32_t arrays = 6u * numAtomIDs;
    // Tested before the subtractions below, which would wrap around for a size smaller than the
    // arrays.
    if (sizeInBytes < kStrings + arrays) return false;
    // The array positions are derived from the size and the stored ones must match them. In a
    // 52-byte table with 3 ids the strings start at 28, the hash ids at 34 and the string offsets
    // at 40.
    const uint32_t hashIDArray = sizeInBytes - arrays;
    const uint32_t indexArray = sizeInBytes - 4u * numAtomIDs;
    const uint32_t nextFreeByte = SavedU32(header, kNextFreeByte);
    if (SavedU32(header, kAtomStrings) != kStrings || SavedU32(header, kHashIDArray) != hashIDArray ||
        SavedU32(header, kAtomStringIndices) != indexArray || nextFreeByte < kStrings || nextFreeByte > hashIDArray)
        return false;
    // With the area's last byte a NUL, every string that starts inside it
    // ends inside it.
    const uint32_t stringBytes = nextFreeByte - kStrings;
    if (stringBytes != 0 && bytes[nextFreeByte - 1] != 0) return false;

    uint32_t usedIDs = 0;
    for (uint32_t id = 0; id < numAtomIDs; ++id) {
        const uint32_t stringIndex = SavedU32(bytes, indexArray + 4u * id);
        if (stringIndex == qvINVALID_ATOM_STRING_INDEX) continue;
        if (stringIndex >= stringBytes) return false;
        ++usedIDs;
    }
    // NumAtoms and registration work from the free count alone, so it has to agree with the
    // offsets actually in use.
    if (usedIDs != numAtomIDs - freeAtomIDs) return false;
    uint32_t usedSlots = 0;
    for (uint32_t slot = 0; slot < numAtomIDs; ++slot) {
        const uint16_t id = SavedU16(bytes, hashIDArray + 2u * slot);
        if (id == qvINVALID_ATOM_ID) continue;
        // The range test comes first because the id is then used to index the string-offset array.
        if (id >= numAtomIDs || SavedU32(bytes, indexArray + 4u * id) == qvINVALID_ATOM_STRING_INDEX) return false;
        ++usedSlots;
    }
    // Each registration fills one slot and one string offset, so the two totals must be equal.
    return usedSlots == usedIDs;
}

bool StaticAtomTable::FixupChecked(uint32_t sizeInBytes) {
    // This accepts the saved form only. A second call on the same table is refused, since after
    // Fixup the string area's offset is no longer the saved 28.
    const bool valid = IsValidSavedForm(this, sizeInBytes);
    QV_ASSERT_MSG(valid, "The arena's atom table is damaged; its atoms cannot be used.");
    if (!valid) return false;
    Fixup();
    return true;
}

namespace {

qv::core::arena::UnfixContextImpl* UnfixCallback(void* object, qv::core::arena::UnfixContextImpl* context) {
    // The context goes back as it came: the table's references all stay within its own object and
    // buffer, so Unfix needs nothing from it.
    static_cast<StaticAtomTable*>(object)->Unfix(context);
    return context;
}

void RefixCallback(void* object, uint32_t position, qv::core::arena::ArenaIterator* iterator) {
    // Undoes UnfixCallback's rewrite in place, so the table in memory can be used again. Neither
    // the position nor the iterator is needed.
    static_cast<StaticAtomTable*>(object)->Fixup();
}

// The atoms section fixes the table up before any object needs an atom.
bool FixupCallback(void* object, qv::core::arena::ArenaIterator* iterator) { return true; }

}  // namespace

bool StaticAtomTable::RegisterFixupCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry) {
    QV_ASSERT(registry);
    qv::core::arena::ArenaTypeReg* reg =
        registry != nullptr ? registry->Get(qv::core::arena::QVOBJECTTYPE_ARENALOCALATOMTABLE) : nullptr;
    // The type's entry must already be in the registry; a missing one is not added here.
    if (reg == nullptr) return false;
    // Only this field is set, so the unfix and refix entries stay as they are and the two
    // registrations can be made in either order.
    reg->fixup = FixupCallback;
    return true;
}

bool StaticAtomTable::RegisterUnfixCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry) {
    QV_ASSERT(registry);
    qv::core::arena::ArenaTypeReg* reg =
        registry != nullptr ? registry->Get(qv::core::arena::QVOBJECTTYPE_ARENALOCALATOMTABLE) : nullptr;
    if (reg == nullptr) return false;
    // The pair belongs together: Unfix changes the live table itself, and without the refix entry
    // nothing registered here would change it back.
    reg->unfix = UnfixCallback;
    reg->refix = RefixCallback;
    return true;
}

}  // namespace qv::core::atom
