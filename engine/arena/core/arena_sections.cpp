// The section records' pass callbacks. The records stay in their stored form
// in memory (type ids, arena ids, offsets); what they point at lives in the
// arena's native side structure, so unfix only sizes them, refix writes
// them for the image, and fix-up resolves what the loader has not.
#include "engine/arena/core/arena_sections.h"

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_pass_internal.h"
#include "engine/arena/core/arena_passes.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/core/memory/memory_hooks.h"
#include "engine/core/memory/align.h"

namespace qv::core::arena {
namespace {

// Handles the records of an arena's sections block in three passes, through callbacks found by
// type id in the arena type registry. The manifest's callbacks run those of the records it lists,
// so a caller starts a pass on the manifest alone. Unfix adds up record sizes in one shared
// context, refix writes the records through the iterator in the manifest's order, and fix-up
// checks or resolves them on load. The sizes counted, the offsets written and the bytes emitted
// must agree, so a change to one record's layout touches all three. The rest of the code registers
// these callbacks and builds new blocks.
uint32_t Word(const uint8_t* record, uint32_t word) { return LoadU32(record + 4 * word); }

const qv_ArenaTypeRegistry* Registry() { return GetArenaTypeRegistry(); }

// Writes a record's words and advances the offset past them.
void Emit(ArenaIterator* it, const uint32_t* words, uint32_t count) {
    // Room for eight words; the longest record written in one call here, the subreferences record,
    // has seven. A longer one needs a larger buffer, as count is not checked.
    uint8_t bytes[4 * 8];
    for (uint32_t i = 0; i < count; ++i) StoreU32(bytes + 4 * i, words[i]);
    it->WriteExtra(bytes, 4 * count, 0);
}
void EmitWord(ArenaIterator* it, uint32_t word) { Emit(it, &word, 1); }

// Manifest.
UnfixContextImpl* ManifestUnfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT(context);  // "offset"
    if (context == nullptr) return context;
    auto* manifest = static_cast<uint8_t*>(object);
    const uint32_t count = Word(manifest, kSectionCountWord);
    // The context is shared with every listed record below, so extraSize ends as the total of the
    // manifest and all records behind it.
    context->extraSize += ManifestRecordSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Word 3 + i, right behind the three header words, holds the listed record's byte offset
        // from the start of the manifest.
        uint8_t* listed = manifest + Word(manifest, 3 + i);
        const ArenaTypeReg* reg = SectionTypeReg(listed, "listedSection.typeReg");
        if (reg != nullptr && reg->unfix != nullptr) reg->unfix(listed, context);
    }
    return context;
}

void ManifestRefix(void* object, uint32_t position, ArenaIterator* it) {
    it->DebugCheckWritten();
    auto* manifest = static_cast<uint8_t*>(object);
    const uint32_t count = Word(manifest, kSectionCountWord);
    const uint32_t header[3] = {QVOBJECTTYPE_SECTIONMANIFEST, count, kSectionHeaderSize};
    Emit(it, header, 3);
    // The image lays the listed records out behind the manifest in order.
    uint32_t at = ManifestRecordSize(count);
    // Offsets are worked out again from the record sizes, not copied from memory. With four listed
    // records, three header words and four offsets take 28 bytes, so the first record must start
    // at 28 and each later one where the one before it ends.
    for (uint32_t i = 0; i < count; ++i) {
        EmitWord(it, at);
        at += SectionRecordSize(manifest + Word(manifest, 3 + i));
    }
    // Must run in the same order as the loop above, and each refix must write exactly the bytes
    // SectionRecordSize reports, or the offsets already written would point at the wrong places.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* listed = manifest + Word(manifest, 3 + i);
        const ArenaTypeReg* reg = SectionTypeReg(listed, "typeReg_");
        if (reg != nullptr && reg->refix != nullptr) reg->refix(listed, position, it);
    }
}

bool ManifestFixup(void* object, ArenaIterator* it) {
    auto* manifest = static_cast<uint8_t*>(object);
    const uint32_t count = Word(manifest, kSectionCountWord);
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* listed = manifest + Word(manifest, 3 + i);
        const ArenaTypeReg* reg = SectionTypeReg(listed, "typeReg_");
        // The &= does not short-circuit, so the remaining records are still fixed up after one has
        // failed. A record whose type has no registration is reported by SectionTypeReg but does
        // not turn the result false.
        if (reg != nullptr && reg->fixup != nullptr) ok &= reg->fixup(listed, it);
    }
    return ok;
}

// Types.
UnfixContextImpl* TypesUnfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT(object && context);  // "obj", "offset"
    if (object == nullptr || context == nullptr) return context;
    context->extraSize += TypesRecordSize(Word(static_cast<uint8_t*>(object), kSectionCountWord));
    return context;
}

// The count comes from the stored record, while the ids come from the view, which supplies the
// leading fixed types from a constant table.
void TypesRefix(void* object, uint32_t, ArenaIterator* it) {
    const auto* record = static_cast<const uint8_t*>(object);
    const SectionsView view = SectionsView::Of(it->GetArena()->GetNative()->sections);
    const uint32_t count = Word(record, kSectionCountWord);
    const uint32_t header[3] = {QVOBJECTTYPE_SECTIONTYPES, count, kSectionHeaderSize};
    Emit(it, header, 3);
    const qv_ArenaTypeRegistry* registry = Registry();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t typeId = view.TypeAt(i);
        // An unregistered type is written as 0 instead of being dropped. Dropping it would shift
        // the ids behind it, and the type indexes that Arena::UnfixNext stored in the dictionary
        // would then name other types.
        EmitWord(it, registry != nullptr && registry->Find(typeId) != nullptr ? typeId : 0);
    }
}

// Only reports problems: an unregistered type, or one that still has the default fix-up, does not
// fail the load here. The first loop looks at types that dictionary entries use, the second at the
// listed types, used or not.
bool TypesFixup(void* object, ArenaIterator* it) {
    const auto* record = static_cast<const uint8_t*>(object);
    Arena* arena = it->GetArena();
    const ArenaNative* native = arena->GetNative();
    const ArenaDictEntry* dict = arena->GetDict();
    for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
        const uint32_t typeId = dict[i].GetTypeId();
        if (typeId == QVOBJECTTYPE_NULL) continue;
        const uint32_t typeIndex = dict[i].GetTypeIndex();
        // The index was read from the dictionary, so it is checked against the number of
        // registrations; one out of range is treated like a type without a registration.
        const ArenaTypeReg* reg = typeIndex < native->numTypes ? native->typeRegs[typeIndex] : nullptr;
        if (reg == nullptr)
            qv_AssertObjectTypeIdNotFound(typeId, " in arena dictionary");
        else if (reg->fixup == qv_DefaultFixupCB)
            qv_AssertObjectTypeIdNotFound(typeId, " - no fixup function has been registered");
    }
    const uint32_t count = Word(record, kSectionCountWord);
    for (uint32_t i = 0; i < count && i < native->numTypes; ++i)
        if (native->typeRegs[i] == nullptr)
            QV_PRINT(nullptr, "Type %u not registered.", LoadU32(record + kSectionHeaderSize + 4 * i));
    return true;
}

// External arenas.
UnfixContextImpl* ExternalArenasUnfix(void* object, UnfixContextImpl* context) {
    if (context == nullptr) return context;
    // Counts both arrays of the record, the ids and the equally long one behind them, so that the
    // total matches what ExternalArenasRefix emits.
    context->extraSize += ExternalArenasRecordSize(Word(static_cast<uint8_t*>(object), kSectionCountWord));
    return context;
}

void ExternalArenasRefix(void* object, uint32_t, ArenaIterator* it) {
    const auto* record = static_cast<const uint8_t*>(object);
    const Arena* arena = it->GetArena();
    const ArenaNative* native = arena->GetNative();
    const uint32_t count = Word(record, kSectionCountWord);
    // The third word is the offset of the second array, just behind the ids. With 5 slots the ids
    // fill bytes 12 to 31 and the word is 32.
    const uint32_t header[3] = {QVOBJECTTYPE_SECTIONEXTERNALARENAS, count, 12 + 4 * count};
    Emit(it, header, 3);
    for (uint32_t slot = 0; slot < count; ++slot) {
        // Starts from the stored id, so an external slot that has no arena attached keeps the id
        // it was given. The fixed slots are overwritten with this arena's id or the null id, and a
        // resolved slot takes the id its arena has now.
        uint32_t id = LoadU32(record + kSectionHeaderSize + 4 * slot);
        if (slot == kArenaSlotSelf || slot == kArenaSlotSubreferences)
            id = arena->GetArenaId();
        else if (slot == kArenaSlotNull)
            id = QVARENA_ARENA_ID_NULL;
        else if (slot < native->numSlots && native->slots[slot].arena != nullptr)
            id = native->slots[slot].arena->GetArenaId();
        EmitWord(it, id);
    }
    // Accounts for the second array of one word per slot without supplying any data for it.
    it->WriteExtra(nullptr, 0, 4 * count);
}

// The loader has resolved every slot in the group and reported the missing.
bool ExternalArenasFixup(void*, ArenaIterator*) { return true; }

// Subreferences.
UnfixContextImpl* SubreferencesUnfix(void*, UnfixContextImpl* context) {
    // The size does not depend on the number of subreferences: their records and dictionary lie
    // outside the sections, where ArenaPasses::UnfixSubreferenceData places them behind the
    // arena's dictionary.
    if (context != nullptr) context->extraSize += kSubreferencesRecordSize;
    return context;
}

// The positions and the count come from the iterator, so the unfix pass must have run to its end
// before this record is written; the subreference data gets its place only in the last step of
// that pass.
void SubreferencesRefix(void*, uint32_t, ArenaIterator* it) {
    const uint32_t count = ArenaPasses::SubrefCount(*it);
    const uint32_t words[7] = {QVOBJECTTYPE_SECTIONSUBREFERENCES,
                               count,
                               0,
                               0,
                               ArenaPasses::SubrefDictPosition(*it),
                               ArenaPasses::SubrefRecordsPosition(*it),
                               count};
    Emit(it, words, 7);
}

// Each subreference's handle gets the address inside its object.
bool SubreferencesFixup(void*, ArenaIterator* it) {
    Arena* arena = it->GetArena();
    const ArenaNative* native = arena->GetNative();
    for (uint32_t n = 0; n < native->numSubreferences; ++n) {
        const ArenaSectionSubreferencesRecord& record = native->subrefRecords[n];
        const uint32_t id = record.GetObjectId();
        // One object id carries both the slot of the target arena and the index of the entry in
        // that arena's dictionary.
        const uint32_t slot = ObjectIdArenaIndex(id);
        const uint32_t entry = ObjectIdEntryIndex(id);
        void* address = nullptr;
        const Arena* target = slot < native->numSlots ? native->slots[slot].arena : nullptr;
        // The order of the tests matters, as the dictionary is read only once the target exists
        // and the entry is in range. A subreference may not name another subreference. The offset
        // must lie inside the object: for a size of 16, offset 15 resolves and 16 is reported.
        if (slot != kArenaSlotSubreferences && target != nullptr && entry < target->GetNumEntries() &&
            record.GetOffset() < target->GetDict()[entry].GetSize()) {
            // An entry in range that has no object in memory leaves the address null without a
            // report.
            if (auto* object = static_cast<uint8_t*>(target->GetEntryObject(entry))) address = object + record.GetOffset();
        } else {
            QV_FAIL_MSG("Subreference %u (object 0x%x, offset %u) does not resolve", n, id, record.GetOffset());
        }
        // Reached on every path, so a handle that did not resolve is set to null and does not keep
        // an earlier value.
        ref::RefTable::Set(native->subrefDict[n].GetPtr(), address);
    }
    return true;
}

// Atoms.
UnfixContextImpl* AtomsUnfix(void*, UnfixContextImpl* context) {
    // Assigns instead of adding, because the running total is first rounded up to a multiple of 4:
    // a total of 30 would become 32 before this record's size is added.
    if (context != nullptr) context->extraSize = SizeAlign(context->extraSize, 4u) + kAtomsRecordSize;
    return context;
}

void AtomsRefix(void* object, uint32_t, ArenaIterator* it) {
    QV_ASSERT(object && it);  // "obj && refixContext"
    // The table's object id is what AtomsFixup reads back on load; an id of 0 there means that the
    // arena has no atom table.
    const uint32_t words[3] = {QVOBJECTTYPE_SECTIONATOMS, 0, ArenaPasses::AtomTableId(*it)};
    Emit(it, words, 3);
}

// A damaged atom table fails the load: the objects' atoms could not be read.
bool AtomsFixup(void* object, ArenaIterator* it) {
    const uint32_t id = Word(static_cast<uint8_t*>(object), kAtomsTableIdWord);
    // An arena without atoms has no table to check, which is a success and leaves the iterator's
    // fix-up table unset.
    if (id == 0) return true;
    Arena* arena = it->GetArena();
    auto* table = static_cast<qv::core::atom::StaticAtomTable*>(arena->IdToObject(id));
    const uint32_t entry = ObjectIdEntryIndex(id);
    // The entry index is tested before the dictionary is read with it. The entry's size goes to
    // FixupChecked, which gives the check a bound for the table's contents.
    if (table == nullptr || entry >= arena->GetNumEntries() ||
        !table->FixupChecked(arena->GetDict()[entry].GetSize())) {
        // The failure is recorded on the iterator as well as returned, so it does not depend on
        // the callers passing the result up.
        ArenaPasses::FailLoad(*it);
        return false;
    }
    // Handed over only after the table was accepted; until then no object's fix-up can get it from
    // the iterator.
    ArenaPasses::SetFixupAtomTable(*it, table);
    return true;
}

}  // namespace

// Walks the manifest once and keeps a pointer to each known record, with the counts of types and
// arena slots. A null manifest gives the default view, unknown record types are passed over, and
// if a type is listed twice the later record wins. The view points into the block, so it must not
// outlive it.
SectionsView SectionsView::Of(uint8_t* manifest) {
    SectionsView view;
    view.manifest = manifest;
    if (manifest == nullptr) return view;
    const uint32_t count = Word(manifest, kSectionCountWord);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* record = manifest + Word(manifest, 3 + i);
        switch (Word(record, kSectionTypeIdWord)) {
            case QVOBJECTTYPE_SECTIONTYPES:
                view.types = record;
                view.numTypes = Word(record, kSectionCountWord);
                break;
            case QVOBJECTTYPE_SECTIONEXTERNALARENAS:
                view.externalArenas = record;
                view.numSlots = Word(record, kSectionCountWord);
                break;
            case QVOBJECTTYPE_SECTIONSUBREFERENCES:
                view.subreferences = record;
                break;
            case QVOBJECTTYPE_SECTIONATOMS:
                view.atoms = record;
                break;
            default:
                break;
        }
    }
    return view;
}

// The leading indexes are answered from the constant table whatever the record holds, and even if
// there is no types record. Later ones are read from the record, and one past its end gives
// 0xFFFFFFFF.
uint32_t SectionsView::TypeAt(uint32_t index) const {
    if (index < kNumFixedTypes - 1) return kFixedTypeIds[index];
    return index < numTypes ? LoadU32(types + kSectionHeaderSize + 4 * index) : 0xFFFFFFFF;
}

// Returns numTypes when the type is absent, so callers must test the result against numTypes
// before using it as an index. If an id is listed twice, the lower index is returned.
uint32_t SectionsView::FindType(uint32_t typeId) const {
    for (uint32_t i = 0; i < numTypes; ++i)
        if (TypeAt(i) == typeId) return i;
    return numTypes;
}

// ManifestRefix relies on these sizes for its offsets. An unknown type counts as 0 bytes and so
// takes up no room there.
uint32_t SectionRecordSize(const uint8_t* record) {
    switch (Word(record, kSectionTypeIdWord)) {
        case QVOBJECTTYPE_SECTIONMANIFEST:
            return ManifestRecordSize(Word(record, kSectionCountWord));
        case QVOBJECTTYPE_SECTIONTYPES:
            return TypesRecordSize(Word(record, kSectionCountWord));
        case QVOBJECTTYPE_SECTIONEXTERNALARENAS:
            return ExternalArenasRecordSize(Word(record, kSectionCountWord));
        case QVOBJECTTYPE_SECTIONSUBREFERENCES:
            return kSubreferencesRecordSize;
        case QVOBJECTTYPE_SECTIONATOMS:
            return kAtomsRecordSize;
        default:
            return 0;
    }
}

// Gives null, after an assertion, both when there is no registry and when the type is not in it,
// so callers have to check the result. The expression is only the text of that assertion.
const ArenaTypeReg* SectionTypeReg(const uint8_t* record, const char* expression) {
    const qv_ArenaTypeRegistry* registry = Registry();
    const ArenaTypeReg* reg = registry != nullptr ? registry->Find(Word(record, kSectionTypeIdWord)) : nullptr;
    QV_ASSERT_MSG(reg, "%s", expression);
    return reg;
}

bool ArenaRegisterSectionFixupCallbacks(qv_ArenaTypeRegistry* registry) {
    struct Entry {
        uint32_t typeId;
        ArenaFixupCallback fixup;
    };
    const Entry entries[] = {{QVOBJECTTYPE_SECTIONMANIFEST, ManifestFixup},
                             {QVOBJECTTYPE_SECTIONTYPES, TypesFixup},
                             {QVOBJECTTYPE_SECTIONEXTERNALARENAS, ExternalArenasFixup},
                             {QVOBJECTTYPE_SECTIONSUBREFERENCES, SubreferencesFixup},
                             {QVOBJECTTYPE_SECTIONATOMS, AtomsFixup}};
    // Starts false for a null registry; the loop then changes nothing. Otherwise one type that
    // cannot be had makes the result false, but the others still get their callbacks.
    bool registered = registry != nullptr;
    for (const Entry& e : entries) {
        ArenaTypeReg* reg = registry != nullptr ? registry->Get(e.typeId) : nullptr;
        if (reg != nullptr) reg->fixup = e.fixup;
        registered &= reg != nullptr;
    }
    return registered;
}

// Sets only unfix and refix and leaves fixup alone, so it can run before or after
// ArenaRegisterSectionFixupCallbacks without undoing it.
bool ArenaRegisterSectionUnfixCallbacks(qv_ArenaTypeRegistry* registry) {
    struct Entry {
        uint32_t typeId;
        ArenaUnfixCallback unfix;
        ArenaRefixCallback refix;
    };
    const Entry entries[] = {{QVOBJECTTYPE_SECTIONMANIFEST, ManifestUnfix, ManifestRefix},
                             {QVOBJECTTYPE_SECTIONTYPES, TypesUnfix, TypesRefix},
                             {QVOBJECTTYPE_SECTIONEXTERNALARENAS, ExternalArenasUnfix, ExternalArenasRefix},
                             {QVOBJECTTYPE_SECTIONSUBREFERENCES, SubreferencesUnfix, SubreferencesRefix},
                             {QVOBJECTTYPE_SECTIONATOMS, AtomsUnfix, AtomsRefix}};
    bool registered = registry != nullptr;
    for (const Entry& e : entries) {
        ArenaTypeReg* reg = registry != nullptr ? registry->Get(e.typeId) : nullptr;
        if (reg != nullptr) {
            reg->unfix = e.unfix;
            reg->refix = e.refix;
        }
        registered &= reg != nullptr;
    }
    return registered;
}

// Each step runs even when an earlier one has failed, since &= evaluates its right side every
// time. A false result can therefore leave part of the types registered.
bool ArenaRegisterCoreSectionTypes(qv_ArenaTypeRegistry* registry) {
    bool registered = ArenaRegisterSectionFixupCallbacks(registry);
    registered &= ArenaRegisterSectionUnfixCallbacks(registry);
    registered &= registry != nullptr && registry->Get(QVOBJECTTYPE_ARENALOCALATOMTABLE) != nullptr;
    registered &= qv::core::atom::StaticAtomTable::RegisterFixupCallbacks(registry);
    registered &= qv::core::atom::StaticAtomTable::RegisterUnfixCallbacks(registry);
    return registered;
}

qv::ResourceDescriptor ArenaSectionsGetResourceDescriptor(uint32_t numTypes, const uint32_t*,
                                                          uint32_t numExternalArenas, Arena* const*) {
    // For 3 own types and 2 external arenas this is 136 + 12 + 16 = 164 bytes. The alignment is 4
    // because the block consists of 32-bit words.
    return qv::ResourceDescriptor(ArenaSectionsBlockSize(numTypes, numExternalArenas), 4);
}

void* ArenaSectionsInitialize(const qv::Resource& resource, uint32_t numTypes, const uint32_t* typeIds,
                              uint32_t numExternalArenas, Arena* const* externalArenas) {
    auto* block = static_cast<uint8_t*>(resource.GetMainMemory());
    QV_ASSERT(block);  // "section"
    if (block == nullptr) return nullptr;
    const qv_ArenaTypeRegistry* registry = Registry();
    for (uint32_t i = 0; i < numTypes; ++i) {
        if (registry == nullptr || registry->Find(typeIds[i]) == nullptr) {
            qv_AssertObjectTypeIdNotFound(
                typeIds[i],
                " in type registry. All types present in Arena types section must have been previously registered. "
                "Check that one of InitializeArenaCallbacks, RegisterReadCallbacks or RegisterWriteCallbacks has "
                "been called.");
        }
    }
    uint32_t ids[QVARENA_MAX_ARENA_SLOTS];
    // The leading slots belong to the arena itself, so external arenas can fill only what remains
    // of the slot limit. The clamp also keeps the loop below inside ids; arenas past the limit are
    // left out of the block.
    const uint32_t numIds = numExternalArenas < QVARENA_MAX_ARENA_SLOTS - kArenaSlotFirstExternal
                                ? numExternalArenas
                                : QVARENA_MAX_ARENA_SLOTS - kArenaSlotFirstExternal;
    // A null arena is written as id 0 and not skipped, so the arenas after it keep their slot
    // numbers.
    for (uint32_t i = 0; i < numIds; ++i) ids[i] = externalArenas[i] != nullptr ? externalArenas[i]->GetArenaId() : 0;
    // The block names this arena's own slots by id once the arena exists;
    // Arena::Initialize fills them in memory.
    WriteArenaSectionsBlock(block, 0, typeIds, numTypes, ids, numIds);
    return block;
}

qv::ResourceDescriptor ArenaSectionsGetResourceDescriptor(uint32_t numTypes, uint32_t* typeIds,
                                                          uint32_t numExternalArenas, Arena** externalArenas) {
    QV_REPORT_DEPRECATED(
        "Use ArenaSectionsGetResourceDescriptor(uint32_t numTypes, const uint32_t* typeIds, uint32_t "
        "numExternalArenas, Arena* const * externalArenas)");
    // The casts select the const overload. Without them, overload resolution would choose this
    // function again and it would call itself without end.
    return ArenaSectionsGetResourceDescriptor(numTypes, static_cast<const uint32_t*>(typeIds), numExternalArenas,
                                              static_cast<Arena* const*>(externalArenas));
}

void* ArenaSectionsInitialize(const qv::Resource& resource, uint32_t numTypes, uint32_t* typeIds,
                              uint32_t numExternalArenas, Arena** externalArenas) {
    QV_REPORT_DEPRECATED(
        "Use ArenaSectionsInitialize(uint32_t numTypes, const uint32_t* typeIds, uint32_t numExternalArenas, "
        "Arena* const * externalArenas)");
    // Needs the same casts to const as the deprecated descriptor function above, for the same
    // reason.
    return ArenaSectionsInitialize(resource, numTypes, static_cast<const uint32_t*>(typeIds), numExternalArenas,
                                   static_cast<Arena* const*>(externalArenas));
}

// The size follows from the number of types and arenas registered at this moment.
// ArenaSectionsDefaultInitialize reads both counts again, so neither may grow between the two
// calls, or the block would need more than was reserved.
uint32_t ArenaSectionsDefaultGetSize() {
    QV_REPORT_DEPRECATED("");
    return ArenaSectionsBlockSize(GetNumRegisteredTypes(), qv_GetNumArenas());
}

uint32_t ArenaSectionsDefaultGetAlign() {
    QV_REPORT_DEPRECATED("");
    return 4;
}

// Copies the registered type ids and arena pointers into temporary arrays and builds the block
// from them. The returned manifest lies in the resource's memory, so the arrays can be freed
// before returning. It stays null if either array could not be allocated.
void* ArenaSectionsDefaultInitialize(const qv::Resource& resource) {
    QV_REPORT_DEPRECATED("");
    const uint32_t numTypes = GetNumRegisteredTypes();
    const uint32_t numArenas = qv_GetNumArenas();
    // One byte at least, so an empty list is still an allocation to check.
    auto* typeIds =
        static_cast<uint32_t*>(QvHookAlignedAlloc(sizeof(uint32_t) * numTypes + 1, alignof(uint32_t), __FILE__, __LINE__));
    auto* arenas =
        static_cast<Arena**>(QvHookAlignedAlloc(sizeof(Arena*) * numArenas + 1, alignof(Arena*), __FILE__, __LINE__));
    QV_ASSERT(typeIds);
    QV_ASSERT(arenas);
    void* manifest = nullptr;
    if (typeIds != nullptr && arenas != nullptr) {
        // The number actually copied is passed on, not the number asked for, so entries that were
        // never filled are not read.
        const uint32_t copiedTypes = CopyRegisteredTypeIds(typeIds, numTypes);
        const uint32_t copiedArenas = qv_CopyArenaPtrs(arenas, numArenas);
        manifest = ArenaSectionsInitialize(resource, copiedTypes, static_cast<const uint32_t*>(typeIds), copiedArenas,
                                           static_cast<Arena* const*>(arenas));
    }
    // Each array is tested on its own, since one allocation can succeed while the other fails.
    if (typeIds != nullptr) QvHookAlignedFree(typeIds);
    if (arenas != nullptr) QvHookAlignedFree(arenas);
    return manifest;
}

void ArenaSectionsDefaultRelease() { QV_REPORT_DEPRECATED(""); }

void ArenaSectionsRelease() { QV_PRINT(nullptr, "Temporary function ArenaSectionsRelease called"); }

}  // namespace qv::core::arena
