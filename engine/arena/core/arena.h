// qv::core::arena::Arena: a block of typed objects with a dictionary, saved
// as one relocatable image and loaded back in place.
//
// Design fact: the Arena object is the 152-byte arena record at the start of
// its main memory, in its stored byte layout, read and written field by
// field. Its 32-bit fields keep their stored meaning, except that in memory
// `dictStart` and `sections` are offsets from the arena (base is 0) and the
// reserved word at 0x40 holds the reference-table handle of the arena's
// native side structure (ArenaNative), which keeps every native pointer:
// the resource, the group, the unfix context, the sections block, registry
// records and external arenas. Dictionary entries hold reference handles,
// so an object id resolves to a Ref32 without any search.
#pragma once

#include <cstdint>

#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/format/arena_dict_entry.h"
#include "engine/arena/format/arena_format.h"
#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {

class ArenaGroup;
class FixupAtomCallback;
struct ArenaNative;

// One object of an arena as GetExportedObjectByIndex reports it.
struct ExportedObject {
    uint32_t typeId = 0;  // 0 when the type is not registered
    void* object = nullptr;
    qv::Resource resource;
    qv::ResourceDescriptor resourceDescriptor;
};

constexpr uint32_t kInvalidEntryIndex = 0xFFFFFFFF;

class Arena {
  public:
    // The memory an arena of this shape needs. `sections` is the block's
    // manifest (unused for a virtual arena).
    static qv::ResourceDescriptor GetResourceDescriptor(uint32_t dictSize, bool virt, uint32_t arenaId,
                                                        const void* sections,
                                                        const qv::ResourceDescriptor& poolDescriptor);
    // Deprecated: a pool of `poolSize` bytes at alignment 4.
    static qv::ResourceDescriptor GetResourceDescriptor(uint32_t dictSize, bool virt, uint32_t arenaId,
                                                        const void* sections, uint32_t poolSize);

    // Lays a new arena out in the resource and adds it to `arenaGroup` (when
    // given). Null (reported) for id 0, an id already in the group, more
    // than 0x400000 entries, a misaligned or missing memory block.
    static Arena* Initialize(const qv::Resource& resource, uint32_t dictSize, bool virt, uint32_t arenaId,
                             void* sections, const qv::ResourceDescriptor& poolDescriptor, ArenaGroup* arenaGroup);
    static Arena* Initialize(const qv::Resource& resource, uint32_t dictSize, bool virt, uint32_t arenaId,
                             void* sections, uint32_t poolSize, ArenaGroup* arenaGroup);

    // Loads an image: one block holding the image's base resources one after
    // another; the same with the block's size, which the image must fit; or
    // the base resources already separated. The image is checked completely
    // before it is touched; null when it is refused or fix-up fails. On
    // success the arena is in `arenaGroup`.
    static Arena* InitializeFromMemoryDump(void* memoryBlock, FixupAtomCallback* fixupAtomCallback,
                                           ArenaGroup* arenaGroup);
    static Arena* InitializeFromMemoryDump(void* memoryBlock, uint64_t blockSize, FixupAtomCallback* fixupAtomCallback,
                                           ArenaGroup* arenaGroup);
    static Arena* InitializeFromMemoryDump(const qv::Resource& resource, FixupAtomCallback* fixupAtomCallback,
                                           ArenaGroup* arenaGroup);

    // Adds an object (and one entry before it per extra base resource it
    // has) and returns the index of its own entry; kInvalidEntryIndex, with
    // nothing added, when the dictionary has no room for all its entries.
    uint32_t AddObject(const qv::Resource& resource, uint32_t typeId, const qv::ResourceDescriptor& descriptor);
    // Memory inside the arena; an empty resource (reported) in a virtual
    // arena or when the request does not fit.
    qv::Resource Allocate(const qv::ResourceDescriptor& descriptor);
    // Destructs the objects of a non-virtual arena, leaves the group and
    // drops the native side structure. The memory stays with its owner.
    void Release();

    uint32_t GetNumEntries() const { return Field(kRecNumUsed); }
    uint32_t GetDictCapacity() const { return Field(kRecNumEntries); }
    uint32_t GetArenaId() const { return Field(kRecArenaId); }
    bool IsVirtual() const { return Field(kRecVirt) != 0; }
    bool GetExportedObjectByIndex(uint32_t index, ExportedObject* retVal) const;

    qv::ResourceDescriptor GetResourceDescriptor() const { return ReadDescriptor(kRecResourceDescriptor); }
    qv::ResourceDescriptor GetResourcesUsed() const { return ReadDescriptor(kRecResourcesUsed); }
    const qv::Resource& GetResource() const;
    ArenaGroup* GetArenaGroup() const;

    ArenaDictEntry* GetDict() { return reinterpret_cast<ArenaDictEntry*>(Bytes() + Field(kRecDictStart)); }
    const ArenaDictEntry* GetDict() const {
        return reinterpret_cast<const ArenaDictEntry*>(Bytes() + Field(kRecDictStart));
    }
    // The object of entry `index` (null past numUsed) and its reference.
    void* GetEntryObject(uint32_t index) const;
    ref::RefHandle GetEntryRef(uint32_t index) const;

    // Object ids, resolved through this arena's slots (itself, the null
    // arena, its subreferences and its external arenas). An id whose arena
    // or entry index is out of range is reported and gives null.
    void* IdToObject(uint32_t id) const;
    ref::RefHandle IdToRef(uint32_t id) const;
    template <typename T>
    ref::Ref32<T> IdToRef32(uint32_t id) const {
        return ref::Ref32<T>::FromHandle(IdToRef(id));
    }

    // Saving: UnfixStart, then UnfixNext until false, then RefixStart and
    // RefixNext until false. The refix pass hands the image in order to the
    // write callback; images written to files use base 0. RefixStart is
    // false when the arena's alignment exceeds the base's and a callback
    // was given.
    static bool UnfixStart(Arena* arena, ArenaIterator* iterator, uint32_t base);
    static bool UnfixNext(ArenaIterator* iterator);
    static bool RefixStart(ArenaIterator* iterator, ArenaWriteCallback writeCB);
    static bool RefixStart(ArenaIterator* iterator, ArenaWriteCallbackWithUserData writeCB, void* userData);
    static bool RefixNext(ArenaIterator* iterator);
    // Loading: runs on an image the loader has checked and relocated; the
    // success flag turns false when a type's fix-up fails.
    static bool FixupStart(Arena* arena, ArenaIterator* iterator, const qv::Resource& resource, bool* success);
    static bool FixupStart(Arena* arena, ArenaIterator* iterator, bool* success);
    static bool FixupNext(ArenaIterator* iterator);
    // Destruct callbacks, last entry first.
    static void DestructStart(Arena* arena, ArenaIterator* iterator);
    static bool DestructNext(ArenaIterator* iterator);

    // For unfix callbacks, only while this arena's unfix pass runs: the
    // object id of an address or of a reference (a reference of an entry of
    // this arena or of an arena it reaches resolves without a search). A
    // place inside an object becomes a subreference. An address that no
    // reachable arena holds is reported and stored as null.
    uint32_t ObjectToId(const void* pointer);
    uint32_t RefToId(ref::RefHandle handle);
    template <typename T>
    uint32_t RefToId(ref::Ref32<T> reference) {
        return RefToId(reference.GetHandle());
    }
    // Replaces the reference in `field` by the id of an object already
    // reachable, making no subreference; false (field unchanged) otherwise.
    bool ConvertExistingObjectToId(uint32_t& field);

    // The side structure with the arena's native pointers; null once released.
    ArenaNative* GetNative() const;

    uint32_t Field(uint32_t offset) const { return LoadU32(Bytes() + offset); }
    void SetField(uint32_t offset, uint32_t value) { StoreU32(Bytes() + offset, value); }

  private:
    friend class ArenaGroup;
    uint8_t* Bytes() { return m_record; }
    const uint8_t* Bytes() const { return m_record; }
    qv::ResourceDescriptor ReadDescriptor(uint32_t offset) const;
    void WriteDescriptor(uint32_t offset, const qv::ResourceDescriptor& descriptor);
    void SetArenaGroup(ArenaGroup* group);

    uint8_t m_record[kArenaRecordSize];
};
static_assert(sizeof(Arena) == kArenaRecordSize, "the arena is its stored record");

}  // namespace qv::core::arena
