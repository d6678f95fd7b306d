// References to object ids during the unfix pass. A reference of an entry
// of this arena, of the null arena or of an external arena maps to its id
// by arithmetic on the arena's handle block; an address (or a reference to
// a place inside an object) is searched for in the dictionaries and, inside
// an object, becomes a subreference.
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_pass_internal.h"
#include "engine/core/debug/assert.h"

namespace qv::core::arena {
namespace {

// Means "not found" inside this file, and is kept apart from kNullObjectId, which is a valid
// answer. The public conversions turn it into a null id or a false result before returning.
constexpr uint32_t kNoId = 0xFFFFFFFF;
// Handles for new subreferences are acquired this many at a time, so most subreferences need no
// call to AcquireBlock.
constexpr uint32_t kSubrefHandleBlock = 256;

// The id of the entry of `arena` whose object starts at `address`, or kNoId.
uint32_t FindBaseObject(const Arena* arena, const void* address) {
    const ArenaDictEntry* dict = arena->GetDict();
    for (uint32_t i = 0; i < arena->GetNumEntries(); ++i)
        if (dict[i].GetPtr() != ref::kNullRef && ref::RefTable::Resolve(dict[i].GetPtr()) == address) return i;
    return kNoId;
}

// The entry whose range [object, object + size) holds `address`, or kNoId.
uint32_t FindContainingObject(const Arena* arena, const void* address, uint32_t& offset) {
    const ArenaDictEntry* dict = arena->GetDict();
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
        // Entries of the null type are left out, so no address can count as lying inside one.
        if (dict[i].GetPtr() == ref::kNullRef || dict[i].GetTypeId() == QVOBJECTTYPE_NULL) continue;
        const auto start = reinterpret_cast<uintptr_t>(ref::RefTable::Resolve(dict[i].GetPtr()));
        // The subtraction comes after at >= start, so it cannot wrap. The range is half open: an
        // object of 16 bytes holds offsets 0 to 15, and one of size zero holds nothing.
        if (start != 0 && at >= start && at - start < dict[i].GetSize()) {
            offset = static_cast<uint32_t>(at - start);
            return i;
        }
    }
    return kNoId;
}

// The entry of a slot's arena that `handle` is, by its handle block.
uint32_t EntryOfRef(const Arena* arena, ref::RefHandle handle) {
    const ArenaNative* native = arena != nullptr ? arena->GetNative() : nullptr;
    if (native == nullptr) return kNoId;
    const uint32_t index = native->EntryOfRef(handle, arena->GetNumEntries(), arena->GetDict());
    return index == ArenaNative::kNotAnEntry ? kNoId : index;
}

}  // namespace

// Slots that object ids may name, in the order the search tries them.
static bool SearchableSlot(const ArenaNative* native, uint32_t slot) {
    // The subreference slot is passed over because its dictionary lists places inside objects, not
    // objects. A slot with no arena is passed over because the searches would dereference it.
    return slot != kArenaSlotSubreferences && native->slots[slot].arena != nullptr;
}

static ref::RefHandle TakeSubrefHandle(ArenaIterator& it, void* address);

// Groups the lookups behind the public conversions. Its state lives in the save's iterator: a
// sorted address index for this arena's own objects and a hash table for subreferences already
// made. Without an iterator, Find scans the dictionaries and makes no subreference.
struct ObjectIdSearch {
    using IndexEntry = ArenaIterator::AddressIndexEntry;
    using SubrefSlot = ArenaIterator::SubrefSlot;
    static constexpr uint32_t kNoSubref = 0xFFFFFFFF;

    // This arena's objects by address, once per save: a save converts every
    // reference, so a search per reference would make it quadratic.
    static void BuildIndex(ArenaIterator& it, const Arena* arena) {
        if (it.m_addressIndexBuilt) return;
        it.m_addressIndexBuilt = true;
        it.m_save->addressIndex.clear();
        // The largest object size bounds how far back IndexedContainingObject has to walk, so it
        // must cover every entry in the index.
        it.m_addressIndexMaxSize = 0;
        const ArenaDictEntry* dict = arena->GetDict();
        for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
            if (dict[i].GetPtr() == ref::kNullRef) continue;
            const auto start = reinterpret_cast<uintptr_t>(ref::RefTable::Resolve(dict[i].GetPtr()));
            // A handle that resolves to nothing has no address to sort by, so its entry stays out
            // of the index.
            if (start == 0) continue;
            if (!it.m_save->addressIndex.push_back({start, dict[i].GetSize(), i})) {
                it.m_save->addressIndex.clear();
                return;
            }
            if (dict[i].GetSize() > it.m_addressIndexMaxSize) it.m_addressIndexMaxSize = dict[i].GetSize();
        }
        IndexEntry* first = it.m_save->addressIndex.data();
        // Entries with equal start addresses are ordered by dictionary index, so a lookup by
        // address gives the lowest one, as the linear scan in FindBaseObject does.
        std::sort(first, first + it.m_save->addressIndex.size(), [](const IndexEntry& a, const IndexEntry& b) {
            return a.start != b.start ? a.start < b.start : a.index < b.index;
        });
    }

    // The first entry (by index) that starts at `address`, or kNoId.
    static uint32_t IndexedBaseObject(const ArenaIterator& it, uintptr_t address) {
        const IndexEntry* first = it.m_save->addressIndex.data();
        const IndexEntry* last = first + it.m_save->addressIndex.size();
        // lower_bound stops at the first entry starting at or after the address, so equality still
        // has to be tested.
        const IndexEntry* at = std::lower_bound(first, last, address,
                                                [](const IndexEntry& e, uintptr_t a) { return e.start < a; });
        return at != last && at->start == address ? at->index : kNoId;
    }

    // The first entry (by index) whose range holds `address`, or kNoId.
    static uint32_t IndexedContainingObject(const ArenaIterator& it, uintptr_t address, uint32_t& offset) {
        const IndexEntry* first = it.m_save->addressIndex.data();
        // upper_bound gives the first entry that starts beyond the address, so every candidate
        // container lies before it and the walk goes backwards.
        const IndexEntry* at = std::upper_bound(first, first + it.m_save->addressIndex.size(), address,
                                                [](uintptr_t a, const IndexEntry& e) { return a < e.start; });
        uint32_t best = kNoId;
        while (at != first) {
            --at;
            // Starts only get smaller from here, so the distance only grows and even the largest
            // object would end at or before the address.
            if (address - at->start >= it.m_addressIndexMaxSize) break;  // nothing further back reaches it
            // Overlapping objects are settled by the lowest index. For address 0x1050, entry 3 at
            // 0x1040 with size 0x20 beats entry 7 at 0x1000 with size 0x100, and the offset is
            // 0x10.
            if (address - at->start < at->size && at->index < best) {
                best = at->index;
                offset = static_cast<uint32_t>(address - at->start);
            }
        }
        return best;
    }

    static uint32_t HashSlot(uintptr_t address, uint32_t capacity) {
        // Masking with capacity - 1 works as a modulo only for powers of two, which the growth
        // from 64 by doubling keeps. The low two address bits do not take part.
        return static_cast<uint32_t>(((uint64_t(address) >> 2) * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
    }
    static uint32_t FindSubref(const ArenaIterator& it, uintptr_t address) {
        const uint32_t capacity = it.m_save->subrefHash.size();
        if (capacity == 0) return kNoSubref;
        // Linear probing ends at the address or at the first empty slot. RememberSubref fills at
        // most half of the table, so an empty slot exists and the loop ends.
        for (uint32_t slot = HashSlot(address, capacity);; slot = (slot + 1) & (capacity - 1)) {
            const SubrefSlot& s = it.m_save->subrefHash[slot];
            if (s.subref == kNoSubref) return kNoSubref;
            if (s.address == address) return s.subref;
        }
    }
    // Inserts without looking for an equal address, so callers add only addresses that are not yet
    // present, and the table must have a free slot.
    static void Place(qv::SimpleVector<SubrefSlot>& table, uintptr_t address, uint32_t subref) {
        const uint32_t capacity = table.size();
        uint32_t slot = HashSlot(address, capacity);
        while (table[slot].subref != kNoSubref) slot = (slot + 1) & (capacity - 1);
        table[slot] = {address, subref, 0};
    }
    // False when the table could not grow; lookups then miss the entry and
    // a later use of the same place makes another subreference.
    static bool RememberSubref(ArenaIterator& it, uintptr_t address, uint32_t subref) {
        const uint32_t count = subref + 1;
        uint32_t capacity = it.m_save->subrefHash.size();
        // Keeps the load at one half or less. Subreference 32 is the 33rd, and 66 exceeds 64, so
        // the table grows to 128 before it is placed.
        if (2 * count > capacity) {
            uint32_t grown = capacity == 0 ? 64 : 2 * capacity;
            qv::SimpleVector<SubrefSlot> table(it.m_allocator, 0);
            if (!table.resize(grown)) return false;
            for (uint32_t i = 0; i < grown; ++i) table[i] = {0, kNoSubref, 0};
            // Rebuilding from the subreference dictionary rather than from the old table also
            // brings back entries that an earlier failed growth left out. The new one, numbered
            // subref, is placed after the loop.
            for (uint32_t n = 0; n < subref; ++n)
                Place(table, reinterpret_cast<uintptr_t>(ref::RefTable::Resolve(it.m_save->subrefs.Dict()[n].GetPtr())), n);
            if (!it.m_save->subrefHash.resize(grown)) return false;
            std::memcpy(it.m_save->subrefHash.data(), table.data(), sizeof(SubrefSlot) * grown);
            capacity = grown;
        }
        Place(it.m_save->subrefHash, address, subref);
        return true;
    }

    // Steps 1 to 5 of the conversion; kNoId when nothing reachable holds it.
    static uint32_t Find(Arena* arena, ArenaNative* native, ArenaIterator* it, const void* address,
                         ref::RefHandle handle, bool allowNewSubreference) {
        const auto at = reinterpret_cast<uintptr_t>(address);
        uint32_t own = kNoId;
        // During a save the sorted index answers the exact-start search; otherwise the dictionary
        // is scanned.
        if (it != nullptr) {
            BuildIndex(*it, arena);
            own = IndexedBaseObject(*it, at);
        } else {
            own = FindBaseObject(arena, address);
        }
        // An exact start in this arena wins over everything else, so the start of an object gets
        // its own id and not a subreference with offset 0.
        if (own != kNoId) return MakeObjectId(kArenaSlotSelf, own);
        if (it != nullptr) {
            // Reusing the subreference made earlier for this address keeps repeated pointers to
            // one place from adding duplicates.
            const uint32_t existing = FindSubref(*it, at);
            if (existing != kNoSubref) return MakeObjectId(kArenaSlotSubreferences, existing);
        }
        uint32_t offset = 0;
        // A place inside one of this arena's own objects is taken before other arenas are searched
        // at all.
        if (allowNewSubreference && it != nullptr) {
            const uint32_t inside = IndexedContainingObject(*it, at, offset);
            if (inside != kNoId) return AddSubref(*it, MakeObjectId(kArenaSlotSelf, inside), offset, address, handle);
        }
        // The self slot was handled above, so the scan begins at the null slot and goes on through
        // the external ones in slot order.
        for (uint32_t slot = kArenaSlotNull; slot < native->numSlots; ++slot) {
            if (!SearchableSlot(native, slot)) continue;
            const uint32_t index = FindBaseObject(native->slots[slot].arena, address);
            if (index != kNoId) return MakeObjectId(slot, index);
        }
        // Containment in other arenas is a second pass, so an object that starts at the address in
        // a later slot is preferred to one in an earlier slot that merely encloses it.
        if (allowNewSubreference && it != nullptr) {
            for (uint32_t slot = kArenaSlotNull; slot < native->numSlots; ++slot) {
                if (!SearchableSlot(native, slot)) continue;
                const uint32_t inside = FindContainingObject(native->slots[slot].arena, address, offset);
                if (inside != kNoId) return AddSubref(*it, MakeObjectId(slot, inside), offset, address, handle);
            }
        }
        return kNoId;
    }

    // Adds a dictionary entry, which holds the handle, and a record, which holds the container's
    // id and the offset into it. For a place 24 bytes into own entry 5, the record names entry 5
    // in the self slot with offset 24.
    static uint32_t AddSubref(ArenaIterator& it, uint32_t containerId, uint32_t offset, const void* address,
                              ref::RefHandle handle) {
        // A caller that came with a reference keeps that handle in the new entry; a bare address
        // has none, so one is taken from the save's blocks.
        const ref::RefHandle subrefHandle =
            handle != ref::kNullRef ? handle : TakeSubrefHandle(it, const_cast<void*>(address));
        const uint32_t n = it.m_save->subrefs.AddNewSubreference();
        if (n == DynamicArenaSubreferencesData::kAddFailed || subrefHandle == ref::kNullRef) {
            QV_FAIL_MSG("No memory for a subreference");
            // Returning the null id instead of kNoId tells the callers that the failure is already
            // reported, so they do not also call the object inaccessible.
            return kNullObjectId;
        }
        it.m_save->subrefs.Dict()[n].Fill(subrefHandle, 0, 0, 0, 0, 0);
        it.m_save->subrefs.Records()[n].Fill(containerId, offset);
        // The entry is filled first because later growth of the table resolves the addresses of
        // earlier subreferences from the dictionary.
        RememberSubref(it, reinterpret_cast<uintptr_t>(address), n);
        return MakeObjectId(kArenaSlotSubreferences, n);
    }

    // The slot and entry of a reference of a reachable arena's own block.
    static uint32_t FindRef(Arena* arena, ArenaNative* native, ref::RefHandle handle) {
        // Only handle arithmetic and one comparison per arena are needed here, with no address
        // resolved, which is why RefToId tries this before any search.
        const uint32_t own = EntryOfRef(arena, handle);
        if (own != kNoId) return MakeObjectId(kArenaSlotSelf, own);
        for (uint32_t slot = kArenaSlotNull; slot < native->numSlots; ++slot) {
            if (!SearchableSlot(native, slot)) continue;
            const uint32_t index = EntryOfRef(native->slots[slot].arena, handle);
            if (index != kNoId) return MakeObjectId(slot, index);
        }
        return kNoId;
    }

    // Gives null when no iterator is attached or it has no save data, and Find then falls back to
    // scanning.
    static ArenaIterator* SaveIterator(ArenaNative* native) {
        ArenaIterator* it = native->unfixContext != nullptr ? native->unfixContext->iterator : nullptr;
        return it != nullptr && it->m_save != nullptr ? it : nullptr;
    }
};

// Forwards to the ArenaPasses member, declared ahead of the struct so that AddSubref can call it.
static ref::RefHandle TakeSubrefHandle(ArenaIterator& it, void* address) {
    return ArenaPasses::TakeSubrefHandle(it, address);
}

// Hands out handles one by one from the current block and points each at the address. A new block
// is acquired only when the last is used up, so the 257th request acquires the second.
ref::RefHandle ArenaPasses::TakeSubrefHandle(ArenaIterator& it, void* address) {
    if (it.m_subrefHandlesLeft == 0) {
        const ref::RefHandle first = ref::RefTable::AcquireBlock(kSubrefHandleBlock, &it);
        // Each block is listed in the save data before use. If it cannot be listed it is released
        // at once, since no record of it would remain.
        if (first == ref::kNullRef || !it.m_save->handleBlocks.push_back(first)) {
            if (first != ref::kNullRef) ref::RefTable::ReleaseBlock(first);
            return ref::kNullRef;
        }
        it.m_nextSubrefHandle = first;
        it.m_subrefHandlesLeft = kSubrefHandleBlock;
    }
    // The handle counts as used even if Set fails below, so a later call moves on to the next one.
    const ref::RefHandle handle = it.m_nextSubrefHandle++;
    --it.m_subrefHandlesLeft;
    return ref::RefTable::Set(handle, address) ? handle : ref::kNullRef;
}

// Runs only after a conversion has failed. It scans the arenas in the group's map to tell an
// object in an unlisted arena from one in no arena, then reports the failure in both cases.
static void ReportInaccessible(Arena* arena, const void* address) {
    // Is it anywhere in this arena's group?
    uint32_t foundIn = 0;
    // An arena without a group is looked up in the default group instead.
    ArenaGroup* group = arena->GetArenaGroup() != nullptr ? arena->GetArenaGroup() : GetDefaultArenaGroup();
    ArenaIdMap* map = group != nullptr ? group->GetArenaIdMap() : nullptr;
    if (map != nullptr) {
        // Zero stands for "not found", and the loop stops at the first arena that has an object
        // starting at the address; places inside objects are not looked for.
        for (ArenaIdMap::Iterator at = map->Begin(); !(at == map->End()) && foundIn == 0; ++at)
            if (at->datum != nullptr && FindBaseObject(at->datum, address) != kNoId) foundIn = at->datum->GetArenaId();
    }
    if (foundIn != 0)
        QV_PRINT(nullptr,
                 "Object at address 0x%p is not in the list of external arenas for the current arena, but was found "
                 "in the arena id 0x%x",
                 address, foundIn);
    else
        QV_PRINT(nullptr, "Object at address 0x%p has not been added to any arena", address);
    QV_FAIL_MSG("Could not convert object at address 0x%p to ID - object is inaccessible from the current arena",
                address);
}

// Works only while an unfix context is set on the arena. A null pointer quietly becomes the null
// id, whereas an address that cannot be reached is reported before the null id is returned.
uint32_t Arena::ObjectToId(const void* pointer) {
    ArenaNative* native = GetNative();
    QV_ASSERT_MSG(native != nullptr && native->unfixContext != nullptr, "m_unfixContext");
    if (native == nullptr || native->unfixContext == nullptr) return kNullObjectId;
    if (pointer == nullptr) return kNullObjectId;
    const uint32_t id = ObjectIdSearch::Find(this, native, ObjectIdSearch::SaveIterator(native), pointer,
                                             ref::kNullRef, true);
    if (id != kNoId) return id;
    ReportInaccessible(this, pointer);
    return kNullObjectId;
}

uint32_t Arena::RefToId(ref::RefHandle handle) {
    ArenaNative* native = GetNative();
    QV_ASSERT_MSG(native != nullptr && native->unfixContext != nullptr, "m_unfixContext");
    if (native == nullptr || native->unfixContext == nullptr) return kNullObjectId;
    if (handle == ref::kNullRef) return kNullObjectId;
    // Handles from the block of this arena or of a searchable slot are settled here.
    const uint32_t direct = ObjectIdSearch::FindRef(this, native, handle);
    if (direct != kNoId) return direct;
    // Any other reference: a place inside an object, or an object known only
    // by its address.
    void* address = ref::RefTable::Resolve(handle);
    if (address == nullptr) {
        QV_FAIL_MSG("Reference %u resolves to no object", handle);
        return kNullObjectId;
    }
    // The handle goes along with the address, so a new subreference reuses it instead of taking
    // another.
    const uint32_t id =
        ObjectIdSearch::Find(this, native, ObjectIdSearch::SaveIterator(native), address, handle, true);
    if (id != kNoId) return id;
    ReportInaccessible(this, address);
    return kNullObjectId;
}

// Rewrites the field in place from a reference to an object id, but only if an id already exists:
// passing false to Find prevents new subreferences. On failure it returns false without a report
// and the field keeps its reference.
bool Arena::ConvertExistingObjectToId(uint32_t& field) {
    ArenaNative* native = GetNative();
    QV_ASSERT_MSG(native != nullptr && native->unfixContext != nullptr, "m_unfixContext");
    if (native == nullptr || native->unfixContext == nullptr) return false;
    // A null reference counts as converted, since it has a null id to map to.
    if (field == ref::kNullRef) {
        field = kNullObjectId;
        return true;
    }
    uint32_t id = ObjectIdSearch::FindRef(this, native, field);
    if (id == kNoId) {
        // A handle that resolves to null skips the search and leaves the id at kNoId, which ends
        // in the false result below.
        if (void* address = ref::RefTable::Resolve(field))
            id = ObjectIdSearch::Find(this, native, ObjectIdSearch::SaveIterator(native), address, field, false);
    }
    if (id == kNoId) return false;
    field = id;
    return true;
}

}  // namespace qv::core::arena
