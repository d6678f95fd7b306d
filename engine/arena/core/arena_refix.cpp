// The refix pass: the image goes, in order, to the write callback, and each
// type restores its object right after the object was written.
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_pass_internal.h"
#include "engine/arena/format/arena_record.h"
#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"

namespace qv::core::arena {
namespace {

// Only base resources 0 and 1 are stored; 2 and 3 are sizes alone.
constexpr uint32_t kStoredBaseResources = 2;

// Reports success for each chunk and keeps nothing, so a refix without a caller's callback still
// goes through placement, padding and the types' refix callbacks.
bool DiscardWrite(const void*, uint32_t, uint32_t) { return true; }

}  // namespace

// Pads each stored, non-empty base resource so that the stored bytes before
// the next stored non-empty one are a multiple of its alignment.
qv::ResourceDescriptor ArenaCalculateFinalResourceDescriptor(const qv::ResourceDescriptor& requirements) {
    // Sizes are padded in the copy, while the search for the next part reads the untouched
    // requirements. With part 0 of 100 bytes and part 1 of 50 bytes aligned to 64, part 0 grows to
    // 128 and part 1 stays at 50, as nothing stored follows it. If part 1 is empty, nextAlignment
    // stays 1 and part 0 keeps its 100 bytes.
    qv::ResourceDescriptor final = requirements;
    for (uint32_t i = 0; i < kStoredBaseResources; ++i) {
        qv::BaseResourceDescriptor& part = final.GetBaseResourceDescriptor(i);
        uint32_t nextAlignment = 1;
        for (uint32_t j = i + 1; j < kStoredBaseResources; ++j) {
            const qv::BaseResourceDescriptor& next = requirements.GetBaseResourceDescriptor(j);
            if (next.GetSize() != 0) {
                nextAlignment = next.GetAlignment();
                break;
            }
        }
        if (part.GetSize() == 0) {
            QV_ASSERT_MSG(true, "Empty base resource section %u shouldn't require padding.", i);
            continue;
        }
        part = qv::BaseResourceDescriptor(SizeAlign(part.GetSize(), nextAlignment), part.GetAlignment());
    }
    return final;
}

namespace {

// Both RefixStart overloads ask this before they set a callback field, so a refused start leaves
// the iterator as it was.
bool StartRefix(ArenaIterator& it, bool haveCallback) {
    QV_ASSERT_MSG(it.GetArena() != nullptr, "ArenaIterator has not been initialized.");
    return it.GetArena() != nullptr && haveCallback;
}

}  // namespace

bool Arena::RefixStart(ArenaIterator* iterator, ArenaWriteCallback writeCB) {
    QV_ASSERT(iterator);
    if (iterator == nullptr || !StartRefix(*iterator, true)) return false;
    // One callback form is set and the other cleared, so a callback from an earlier start cannot
    // linger. BeginRefix is still told whether the caller really writes, because DiscardWrite
    // hides that from the field itself.
    iterator->m_writeCB = writeCB != nullptr ? writeCB : DiscardWrite;
    iterator->m_writeCBWithUserData = nullptr;
    iterator->m_userData = nullptr;
    return ArenaPasses::BeginRefix(*iterator, writeCB != nullptr);
}

bool Arena::RefixStart(ArenaIterator* iterator, ArenaWriteCallbackWithUserData writeCB, void* userData) {
    QV_ASSERT(iterator);
    if (iterator == nullptr || !StartRefix(*iterator, true)) return false;
    // Without a callback the user data has no reader, so the plain overload takes over and
    // installs DiscardWrite.
    if (writeCB == nullptr) return RefixStart(iterator, ArenaWriteCallback(nullptr));
    iterator->m_writeCB = nullptr;
    iterator->m_writeCBWithUserData = writeCB;
    iterator->m_userData = userData;
    return ArenaPasses::BeginRefix(*iterator, true);
}

// Prepares the scratch memory, then sends out the arena record and the sections block, which must
// come before any object. RefixNext refuses to run until m_refixStarted is set here.
bool ArenaPasses::BeginRefix(ArenaIterator& it, bool callerWrites) {
    Arena* arena = it.m_arena;
    ArenaNative* native = arena->GetNative();
    if (native == nullptr) return false;
    it.m_finalDescriptor = ArenaCalculateFinalResourceDescriptor(it.m_alignmentRequirements);
    // Base resource 0 is written straight through as objects are visited. Objects of the others
    // turn up in between, so they are gathered in scratch and resource 1 is written at the end.
    for (uint32_t i = 1; i < 4; ++i) {
        const uint32_t size = it.m_finalDescriptor.GetBaseResourceDescriptor(i).GetSize();
        it.m_scratchUsed[i] = 0;
        // Scratch memory that is already in place is kept, and it is not cleared here.
        if (size == 0 || it.m_scratch.GetBaseResource(i) != nullptr) continue;
        void* scratch = it.m_allocator->AllocWithAlignment(
            size, it.m_finalDescriptor.GetBaseResourceDescriptor(i).GetAlignment(), "ArenaRefixScratch");
        if (scratch == nullptr) {
            QV_FAIL_MSG("No memory to place base resource %u of arena 0x%x", i, arena->GetArenaId());
            return false;
        }
        // Alignment gaps between gathered objects are never copied into, so clearing first makes
        // them zeros in the image.
        std::memset(scratch, 0, size);
        it.m_scratch.GetBaseResource(i) = scratch;
    }
    const uint32_t alignment = it.m_alignmentRequirements.GetAlignment();
    // Positions count from base and are aligned as absolute values, so a base off the required
    // alignment cannot yield a correctly aligned image. With base 16 and alignment 64 the
    // remainder is 16 and a real write is refused, while a discarded one may go on.
    if (it.base % alignment != 0 && callerWrites) {
        QV_PRINT(nullptr,
                 "Arena id 0x%p cannot be Refixed with a non-Null writeCB. Its required alignment exceeds that of its "
                 "reloc pointer",
                 reinterpret_cast<void*>(static_cast<uintptr_t>(arena->GetArenaId())));
        return false;
    }
    it.m_refixStarted = true;
    it.m_sizeWritten = 0;
    // Positions start at base, not 0; WriteAdditionalBaseResources subtracts base again to get the
    // byte count.
    it.offset = it.base;
    it.m_index = 0;

    // The record as stored: counts without free entries, positions of this
    // image, the final sizes, and no native word.
    ArenaRecordFields record;
    ReadArenaRecord(reinterpret_cast<const uint8_t*>(arena), record);
    // An atom table added for the save is not in the arena's own dictionary, so it is counted
    // here: 10 entries plus the table store 11. RefixNext and WriteDictionary compute the same
    // total and must stay in step with this one.
    const uint32_t total = arena->GetNumEntries() + (it.m_atomTableAdded ? 1 : 0);
    record.numEntries = total;
    record.numUsed = total;
    record.alignment = alignment;
    record.virt = 0;
    // The header leaves first, so it names the dictionary's position before the objects are
    // placed. WriteDictionary later pads up to that position.
    record.dictStart = it.m_dictStart;
    record.sections = kArenaRecordSize;
    record.base = it.base;
    record.unfixContext = 0;
    record.reserved1 = 0;
    FromResourceDescriptor(it.m_finalDescriptor, record.resourceDescriptor);
    for (uint32_t& word : record.resource) word = 0;
    record.arenaGroup = 0;
    uint8_t bytes[kArenaRecordSize];
    WriteArenaRecord(record, bytes);
    // The stored values go out from a local copy, so the live arena record keeps its own counts
    // and pointers.
    it.WriteExtra(bytes, kArenaRecordSize, 0);
    if (!it.DebugCheckWritten()) return false;

    // The manifest's callback receives the position just past the sections block, whereas an
    // object's callback receives the object's own start.
    const ArenaTypeReg* manifest = SectionTypeReg(native->sections, "typeReg_");
    if (manifest != nullptr && manifest->refix != nullptr)
        manifest->refix(native->sections, it.offset + ArenaSectionsGetSize(native->sections), &it);
    return it.DebugCheckWritten();
}

// Handles one entry per call and returns true for it. The call after the last entry writes the
// dictionary and the tail, ends the save and returns false, so three entries take four calls. A
// caller must loop until false, or the image stays incomplete and the save's atom table is not
// released.
bool Arena::RefixNext(ArenaIterator* iterator) {
    QV_ASSERT(iterator && iterator->m_arena && iterator->m_refixStarted);
    if (iterator == nullptr || iterator->m_arena == nullptr || !iterator->m_refixStarted || iterator->m_finished)
        return false;
    ArenaIterator& it = *iterator;
    Arena* arena = it.m_arena;
    ArenaNative* native = arena->GetNative();
    if (native == nullptr) return false;
    const uint32_t numUsed = arena->GetNumEntries();
    const uint32_t total = numUsed + (it.m_atomTableAdded ? 1 : 0);
    if (it.m_index < total) {
        const uint32_t index = it.m_index++;
        // Index numUsed is reached only when an atom table was added; its entry and memory live in
        // the iterator, not in the arena.
        const bool isAtomTable = index == numUsed;
        ArenaDictEntry& entry = isAtomTable ? it.m_atomTableEntry : arena->GetDict()[index];
        void* object = isAtomTable ? it.m_atomTableResource.GetMainMemory() : arena->GetEntryObject(index);
        const uint32_t typeId = entry.GetTypeId();
        const uint32_t alignment = entry.GetAlignment() == 0 ? 1 : entry.GetAlignment();
        const SectionsView sections = SectionsView::Of(native->sections);
        const uint32_t typeIndex = sections.FindType(typeId);
        QV_ASSERT_MSG(typeIndex < sections.numTypes, "typeIndex<m_arena->sections->Types().numEntries");
        if (!IsBaseResourceType(typeId)) {
            // An offset of 100 with alignment 16 gives reloc 112 and 12 bytes of padding. The new
            // position is kept in the entry because WriteDictionary stores it from there.
            const uint32_t reloc = SizeAlign(it.offset, alignment);
            const uint32_t padding = reloc - it.offset;
            it.offset = reloc;
            entry.Set(ArenaDictEntry::kReloc, reloc);
            if (object == nullptr && entry.GetSize() != 0) {
                // An entry without memory is stored as zeros.
                it.Write(nullptr, 0, padding + entry.GetSize());
            } else {
                it.Write(object, entry.GetSize(), padding);
            }
            it.Advance(entry.GetSize());
            it.m_currentObject = object;
            // The arena's cached type records are tried first, by index in the types record. The
            // added atom table skips them and is looked up in the registry.
            const ArenaTypeReg* typeReg = typeIndex < native->numTypes && !isAtomTable ? native->typeRegs[typeIndex]
                                                                                       : nullptr;
            if (typeReg == nullptr && typeIndex < sections.numTypes)
                if (const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry()) typeReg = registry->Find(typeId);
            // The callback must come after the write: it turns the object back into its live form,
            // which would otherwise end up in the image.
            if (typeReg != nullptr && typeReg->refix != nullptr && object != nullptr)
                typeReg->refix(object, reloc, iterator);
        } else {
            const uint32_t resource = BaseResourceIndexOfType(typeId);
            if (resource < 4) {
                const uint32_t currentUsage = it.m_scratchUsed[resource];
                // The position is relative to the entry's own base resource. With 10 bytes used,
                // alignment 8 and size 20, the object lands at 16 and usage becomes 36.
                const uint32_t at = SizeAlign(currentUsage, alignment);
                const uint32_t padding = at - currentUsage;
                // The sum is taken in 64 bits so that it cannot wrap past the limit.
                const bool fits = uint64_t(currentUsage) + padding + entry.GetSize() <=
                                  it.m_alignmentRequirements.GetBaseResourceDescriptor(resource).GetSize();
                QV_ASSERT_MSG(fits,
                              "currentUsage + static_cast<uint32_t>(padding) + entry.size <= "
                              "iterator.m_alignmentRequirements.GetBaseResourceDescriptor(baseResourceIndex)."
                              "GetSize()");
                auto* scratch = static_cast<uint8_t*>(it.m_scratch.GetBaseResource(resource));
                if (fits && scratch != nullptr && object != nullptr)
                    std::memcpy(scratch + at, object, entry.GetSize());
                entry.Set(ArenaDictEntry::kReloc, at);
                it.m_scratchUsed[resource] = currentUsage + padding + entry.GetSize();
            }
        }
        it.DebugCheckWritten();
        return true;
    }

    // The order matters: the dictionary needs the positions set while objects were placed, the
    // final padding needs the offset after the subreferences, and EndSave frees the atom table
    // last.
    ArenaPasses::WriteDictionary(it);
    ArenaPasses::RefixSubreferenceData(it);
    ArenaPasses::WriteAdditionalBaseResources(it);
    ArenaPasses::EndSave(it);
    return false;
}

void ArenaPasses::WriteDictionary(ArenaIterator& it) {
    Arena* arena = it.m_arena;
    const SectionsView sections = SectionsView::Of(arena->GetNative()->sections);
    [[maybe_unused]] const uint32_t aligned = SizeAlign(it.offset, 4u);
    // A difference means that the objects took another amount of space than was planned, so the
    // position already stored in the header would be wrong.
    QV_ASSERT_MSG(aligned == it.m_dictStart,
                  "Different sizes of extra data used during Arena unfix and refix. Expected size of 0x%p, calculated "
                  "0x%p.",
                  reinterpret_cast<void*>(static_cast<uintptr_t>(it.m_dictStart)),
                  reinterpret_cast<void*>(static_cast<uintptr_t>(aligned)));
    const uint32_t padding = it.m_dictStart > it.offset ? it.m_dictStart - it.offset : 0;
    it.WriteExtra(nullptr, 0, padding);
    const uint32_t numUsed = arena->GetNumEntries();
    const uint32_t total = numUsed + (it.m_atomTableAdded ? 1 : 0);
    for (uint32_t i = 0; i < total; ++i) {
        const ArenaDictEntry& entry = i == numUsed ? it.m_atomTableEntry : arena->GetDict()[i];
        const uint32_t typeIndex = sections.FindType(entry.GetTypeId());
        QV_ASSERT_MSG(typeIndex < sections.numTypes, "typeIndex<arena.sections->Types().numEntries");
        ArenaDictEntry stored;
        // Each entry is rebuilt in a local with its index in the types record, leaving the live
        // dictionary entry unchanged.
        stored.Fill(entry.GetReloc(), 0, entry.GetSize(), entry.GetAlignment(), typeIndex, entry.GetTypeId());
        it.Write(&stored, kDictEntrySize, 0);
    }
    // Write leaves the offset to its caller, so the whole array is accounted for at once.
    it.Advance(total * kDictEntrySize);
}

void ArenaPasses::RefixSubreferenceData(ArenaIterator& it) {
    if (it.m_save == nullptr) return;  // not a save
    const uint32_t count = it.m_save->subrefs.Size();
    // Padding is worked out afresh from the offset for each record, which relies on WriteExtra
    // moving it.
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t padding = SizeAlign(it.offset, 4u) - it.offset;
        it.WriteExtra(&it.m_save->subrefs.Records()[n], kSubreferenceRecordSize, padding);
    }
    const uint32_t padding = SizeAlign(it.offset, 4u) - it.offset;
    // Room for one dictionary entry per subreference follows the records, with no contents
    // supplied. With no subreferences only the alignment padding remains.
    it.WriteExtra(nullptr, 0, padding + count * kDictEntrySize);
}

void ArenaPasses::WriteAdditionalBaseResources(ArenaIterator& it) {
    for (uint32_t i = 0; i < kStoredBaseResources; ++i) {
        const uint32_t finalSize = it.m_finalDescriptor.GetBaseResourceDescriptor(i).GetSize();
        uint32_t contribution = 0;
        if (i == 0) {
            // Resource 0 is already out, so its share is the distance covered. From base 0 to
            // offset 100 with a final size of 128, 28 bytes of padding follow.
            contribution = it.offset - it.base;
        } else {
            const void* scratch = it.m_scratch.GetBaseResource(i);
            const uint32_t used = it.m_scratchUsed[i];
            QV_ASSERT_MSG(scratch == nullptr || used != 0,
                          "A resource has been allocated for base resource %u, but the size is 0.", i);
            QV_ASSERT_MSG(used == 0 || scratch != nullptr,
                          "Need to write %u bytes for base resource %u, but the resource ptr is null.", used, i);
            if (scratch != nullptr && used != 0) {
                it.Write(scratch, used, 0);
                contribution = used;
            }
        }
        const uint32_t padding = finalSize > contribution ? finalSize - contribution : 0;
        if (padding != 0) it.Write(nullptr, 0, padding);
        // The offset tracks base resource 0 alone; bytes of resource 1 do not move it.
        if (i == 0) it.offset += padding;
        QV_ASSERT_MSG(contribution + padding == finalSize, "Expected base resource %u size of %u, value was %u", i,
                      finalSize, contribution + padding);
    }
}

// The save is over: the arena's subreferences are its own again and the
// atom table built for the save goes.
void ArenaPasses::EndSave(ArenaIterator& it) {
    // From here on RefixNext returns false at once, so the tail is not written twice.
    it.m_finished = true;
    it.m_saveActive = false;
    if (ArenaNative* native = it.m_arena->GetNative())
        if (native->saveSubrefs == &it.m_save->subrefs) native->saveSubrefs = nullptr;
    // Clearing the resource after the free keeps a stale pointer from being freed again.
    if (it.m_atomTableResource.GetMainMemory() != nullptr) qv::GetDefaultAllocator()->Free(it.m_atomTableResource);
    it.m_atomTableResource = qv::Resource();
}

}  // namespace qv::core::arena
