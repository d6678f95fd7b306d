// Laying arenas out, adding and allocating objects, enumerating and
// releasing them, and resolving object ids.
#include "engine/arena/core/arena.h"

#include <cstring>

#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_passes.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/arena/refix/dynamic_subreferences.h"
#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/core/memory/align.h"

namespace qv::core::arena {
namespace {

const qv::Resource kNoResource;

// Per-object work in the passes needs nothing for these types, and they may
// share an address.
bool MayShareAddress(uint32_t typeId) {
    return typeId == QVOBJECTTYPE_NULL || typeId == QVOBJECTTYPE_NA || typeId == QVOBJECTTYPE_RAW;
}

}  // namespace

qv::ResourceDescriptor Arena::ReadDescriptor(uint32_t offset) const {
    qv::ResourceDescriptor descriptor;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t alignment = Field(offset + 8 * i + 4);
        descriptor.GetBaseResourceDescriptor(i) =
            qv::BaseResourceDescriptor(Field(offset + 8 * i), alignment == 0 ? 1 : alignment);
    }
    return descriptor;
}

void Arena::WriteDescriptor(uint32_t offset, const qv::ResourceDescriptor& descriptor) {
    for (uint32_t i = 0; i < 4; ++i) {
        SetField(offset + 8 * i, descriptor.GetBaseResourceDescriptor(i).GetSize());
        SetField(offset + 8 * i + 4, descriptor.GetBaseResourceDescriptor(i).GetAlignment());
    }
}

ArenaNative* Arena::GetNative() const { return static_cast<ArenaNative*>(ref::RefTable::Resolve(Field(kRecReserved1))); }

const qv::Resource& Arena::GetResource() const {
    const ArenaNative* native = GetNative();
    return native != nullptr ? native->resource : kNoResource;
}

ArenaGroup* Arena::GetArenaGroup() const {
    const ArenaNative* native = GetNative();
    return native != nullptr ? native->group : nullptr;
}

void Arena::SetArenaGroup(ArenaGroup* group) {
    if (ArenaNative* native = GetNative()) native->group = group;
}

qv::ResourceDescriptor Arena::GetResourceDescriptor(uint32_t dictSize, bool virt, uint32_t arenaId,
                                                    const void* sections,
                                                    const qv::ResourceDescriptor& poolDescriptor) {
    qv::ResourceDescriptor descriptor(kArenaRecordSize, qv_ARENA_ALIGNMENT);
    if (!virt) {
        QV_ASSERT_MSG(sections != nullptr, "sections_");
        if (sections != nullptr)
            descriptor += qv::ResourceDescriptor(ArenaSectionsGetSize(static_cast<const uint8_t*>(sections)), 4);
        descriptor += poolDescriptor;
    }
    QV_ASSERT(dictSize <= QVARENA_OBJECT_IDX_MASK + 1);
    const uint32_t entries = dictSize <= QVARENA_MAX_DICT_ENTRIES ? dictSize : QVARENA_MAX_DICT_ENTRIES;
    descriptor += qv::ResourceDescriptor(entries * kDictEntrySize, 4);
    return descriptor;
}

qv::ResourceDescriptor Arena::GetResourceDescriptor(uint32_t dictSize, bool virt, uint32_t arenaId,
                                                    const void* sections, uint32_t poolSize) {
    QV_REPORT_DEPRECATED("Use Arena::GetResourceDescriptor which accepts a ResourceDescriptor instead of poolSize.");
    return GetResourceDescriptor(dictSize, virt, arenaId, sections, qv::ResourceDescriptor(poolSize, 4));
}

Arena* Arena::Initialize(const qv::Resource& resource, uint32_t dictSize, bool virt, uint32_t arenaId, void* sections,
                         uint32_t poolSize, ArenaGroup* arenaGroup) {
    QV_REPORT_DEPRECATED("Use Arena::Initialize which accepts a ResourceDescriptor instead of poolSize.");
    return Initialize(resource, dictSize, virt, arenaId, sections, qv::ResourceDescriptor(poolSize, 4), arenaGroup);
}

Arena* Arena::Initialize(const qv::Resource& resource, uint32_t dictSize, bool virt, uint32_t arenaId, void* sections,
                         const qv::ResourceDescriptor& poolDescriptor, ArenaGroup* arenaGroup) {
    auto* memory = static_cast<uint8_t*>(resource.GetMainMemory());
    if (memory == nullptr || !IsMemAligned(memory, qv_ARENA_ALIGNMENT)) {
        QV_ASSERT_MSG(memory != nullptr && IsMemAligned(memory, qv_ARENA_ALIGNMENT),
                      "arena must have alignment of at least qv_ARENA_ALIGNMENT");
        return nullptr;
    }
    if (arenaGroup != nullptr && arenaGroup->FindArena(arenaId) != nullptr) {
        QV_FAIL_MSG("ArenaId 0x%x already in use.", arenaId);
        return nullptr;
    }
    if (arenaId == 0 || arenaId == ArenaIdMapHashTraits::BadKey()) {
        QV_FAIL_MSG("Arena ID must be non-zero");
        return nullptr;
    }
    if (dictSize > QVARENA_MAX_DICT_ENTRIES) {
        QV_FAIL_MSG("Dictionary size too big.");
        return nullptr;
    }
    ArenaSectionsShape shape;
    shape.numExternalArenas = kArenaSlotFirstExternal;
    uint32_t sectionsSize = 0;
    if (!virt) {
        if (sections == nullptr || !IsMemAligned(sections, 4) ||
            !ReadArenaSectionsShape(static_cast<const uint8_t*>(sections), UINT32_MAX, shape)) {
            QV_FAIL_MSG("sections_");
            return nullptr;
        }
        sectionsSize = ArenaSectionsGetSize(static_cast<const uint8_t*>(sections));
    }

    auto* arena = reinterpret_cast<Arena*>(memory);
    std::memset(memory, 0, kArenaRecordSize);
    std::memcpy(memory, kArenaTemplate, kArenaTemplateSize);
    arena->SetField(kRecArenaId, arenaId);

    uint32_t position = kArenaRecordSize;
    if (!virt) {
        position = SizeAlign(position, 4u) + sectionsSize;
        position = SizeAlign(position, 4u) + poolDescriptor.GetSize();
    }
    const auto* sectionBytes = static_cast<uint8_t*>(sections);
    const bool sectionsInside = sectionBytes != nullptr && sectionBytes >= memory &&
                                sectionBytes < memory + SizeAlign(position, 4u);
    arena->SetField(kRecDictStart, SizeAlign(position, 4u));
    arena->SetField(kRecNumEntries, dictSize);
    arena->SetField(kRecNumUsed, 0);
    arena->SetField(kRecSections, sectionsInside ? static_cast<uint32_t>(sectionBytes - memory) : 0);
    const qv::ResourceDescriptor descriptor = GetResourceDescriptor(dictSize, virt, arenaId, sections, poolDescriptor);
    arena->WriteDescriptor(kRecResourceDescriptor, descriptor);
    arena->WriteDescriptor(kRecResourcesUsed, virt ? descriptor : qv::ResourceDescriptor(kArenaRecordSize, 4));
    arena->SetField(kRecVirt, virt ? 1 : 0);

    ArenaNative* native = ArenaNative::Create(arena, dictSize, shape.numTypes, shape.numExternalArenas, 0);
    if (native == nullptr) return nullptr;
    arena->SetField(kRecReserved1, native->refFirst);
    native->resource = resource;
    native->sections = static_cast<uint8_t*>(sections);
    if (!virt) {
        const uint8_t* types = sectionBytes + shape.types + kSectionHeaderSize;
        if (const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry())
            for (uint32_t i = 0; i < shape.numTypes; ++i) native->typeRegs[i] = registry->Find(LoadU32(types + 4 * i));
    }
    native->slots[kArenaSlotSelf] = {arena, arena->GetDict()};
    if (Arena* nullArena = ArenaManager().Data().GetNullArena())
        native->slots[kArenaSlotNull] = {nullArena, nullArena->GetDict()};
    native->slots[kArenaSlotSubreferences] = {arena, nullptr};

    if (arenaGroup != nullptr && !arenaGroup->AddArena(arena)) {
        ArenaNative::Destroy(native);
        arena->SetField(kRecReserved1, 0);
        return nullptr;
    }
    return arena;
}

uint32_t Arena::AddObject(const qv::Resource& resource, uint32_t typeId, const qv::ResourceDescriptor& descriptor) {
    ArenaNative* native = GetNative();
    if (native == nullptr) {
        QV_FAIL_MSG("Arena 0x%x has been released", GetArenaId());
        return kInvalidEntryIndex;
    }
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    if (registry == nullptr || registry->Find(typeId) == nullptr) qv_AssertObjectTypeIdNotFound(typeId, " in type registry");

    void* object = resource.GetMainMemory();
    ArenaDictEntry* dict = GetDict();
    const uint32_t numUsed = GetNumEntries();
    if (!MayShareAddress(typeId) && object != nullptr) {
        for (uint32_t i = 0; i < numUsed; ++i) {
            if (ref::RefTable::Resolve(dict[i].GetPtr()) == object) {
                QV_ASSERT_MSG(ref::RefTable::Resolve(dict[i].GetPtr()) != object,
                              "Object 0x%p already is in the arena!", object);
                break;
            }
        }
    }

    uint32_t needed = 1;
    for (uint32_t i = 1; i < 4; ++i) needed += resource.GetBaseResource(i) != nullptr ? 1 : 0;
    if (GetDictCapacity() - numUsed < needed) {
        QV_ASSERT_MSG(GetDictCapacity() - numUsed >= needed, "Dictionary full");
        return kInvalidEntryIndex;
    }

    uint32_t index = numUsed;
    const auto add = [&](void* address, const qv::BaseResourceDescriptor& part, uint32_t type) {
        const ref::RefHandle handle = address != nullptr ? native->EntryRef(index) : ref::kNullRef;
        if (handle != ref::kNullRef && !ref::RefTable::Set(handle, address)) return false;
        dict[index].Fill(handle, 0, part.GetSize(), part.GetAlignment(), ArenaDictEntry::kNoTypeIndex, type);
        ++index;
        return true;
    };
    for (uint32_t i = 1; i < 4; ++i) {
        if (resource.GetBaseResource(i) == nullptr) continue;
        if (!add(resource.GetBaseResource(i), descriptor.GetBaseResourceDescriptor(i), BaseResourceTypeOfIndex(i)))
            return kInvalidEntryIndex;
    }
    if (!add(object, descriptor.GetBaseResourceDescriptor(0), typeId)) return kInvalidEntryIndex;
    SetField(kRecNumUsed, index);
    return index - 1;
}

qv::Resource Arena::Allocate(const qv::ResourceDescriptor& descriptor) {
    if (IsVirtual()) {
        QV_ASSERT_MSG(!IsVirtual(), "Cannot allocate space in a virtual arena");
        return qv::Resource();
    }
    const qv::ResourceDescriptor used = GetResourcesUsed();
    qv::ResourceDescriptor after = used;
    after += descriptor;
    if (!(after <= GetResourceDescriptor())) {
        QV_ASSERT_MSG(after <= GetResourceDescriptor(), "Overflowed while allocating from arena");
        return qv::Resource();
    }
    qv::Resource result = GetResource();
    result += used;
    for (uint32_t i = 0; i < 4; ++i) {
        void*& part = result.GetBaseResource(i);
        const qv::BaseResourceDescriptor& request = descriptor.GetBaseResourceDescriptor(i);
        part = request.GetSize() == 0 || part == nullptr ? nullptr : MemAlign(part, request.GetAlignment());
    }
    WriteDescriptor(kRecResourcesUsed, after);
    return result;
}

void Arena::Release() {
    ArenaNative* native = GetNative();
    if (native == nullptr) {
        QV_FAIL_MSG("Arena 0x%x has been released", GetArenaId());
        return;
    }
    if (!IsVirtual()) ArenaRunDestructPass(this);
    ArenaGroup* group = native->group;
    if (group != nullptr && group->FindArena(GetArenaId()) == this) group->RemoveArena(this);
    ArenaNative::Destroy(native);
    SetField(kRecReserved1, 0);
}

void* Arena::GetEntryObject(uint32_t index) const {
    return index < GetNumEntries() ? ref::RefTable::Resolve(GetDict()[index].GetPtr()) : nullptr;
}

ref::RefHandle Arena::GetEntryRef(uint32_t index) const {
    return index < GetNumEntries() ? GetDict()[index].GetPtr() : ref::kNullRef;
}

bool Arena::GetExportedObjectByIndex(uint32_t index, ExportedObject* retVal) const {
    if (retVal == nullptr) {
        QV_ASSERT(retVal);
        return false;
    }
    if (index >= GetNumEntries()) return false;
    const ArenaDictEntry* dict = GetDict();
    const auto part = [](const ArenaDictEntry& entry) {
        return qv::BaseResourceDescriptor(entry.GetSize(), entry.GetAlignment() == 0 ? 1 : entry.GetAlignment());
    };
    ExportedObject result;
    result.object = ref::RefTable::Resolve(dict[index].GetPtr());
    result.resource.GetMainMemoryRef() = result.object;
    result.resourceDescriptor.GetBaseResourceDescriptor(0) = part(dict[index]);
    for (uint32_t j = index; j > 0; --j) {
        const uint32_t typeId = dict[j - 1].GetTypeId();
        if (typeId < 0x10030 || typeId > 0x10032) break;
        const uint32_t baseResourceTypeId = BaseResourceIndexOfType(typeId);
        QV_ASSERT(!result.resource.GetBaseResource(baseResourceTypeId));
        if (result.resource.GetBaseResource(baseResourceTypeId) != nullptr) continue;
        result.resource.GetBaseResource(baseResourceTypeId) = ref::RefTable::Resolve(dict[j - 1].GetPtr());
        result.resourceDescriptor.GetBaseResourceDescriptor(baseResourceTypeId) = part(dict[j - 1]);
    }
    const qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
    const uint32_t typeId = dict[index].GetTypeId();
    result.typeId = registry != nullptr && registry->Find(typeId) != nullptr ? typeId : 0;
    *retVal = result;
    return true;
}

ref::RefHandle Arena::IdToRef(uint32_t id) const {
    const ArenaNative* native = GetNative();
    const uint32_t slot = ObjectIdArenaIndex(id);
    const uint32_t entry = ObjectIdEntryIndex(id);
    if (native != nullptr && slot < native->numSlots) {
        const ArenaExternalSlot& target = native->slots[slot];
        if (slot == kArenaSlotSubreferences && native->saveSubrefs != nullptr) {
            // A save's subreferences, as made so far.
            if (entry < native->saveSubrefs->Size()) return native->saveSubrefs->Dict()[entry].GetPtr();
        } else if (slot == kArenaSlotSubreferences) {
            if (target.dict != nullptr && entry < native->numSubreferences) return target.dict[entry].GetPtr();
        } else if (target.arena != nullptr && entry < target.arena->GetNumEntries()) {
            return target.arena->GetDict()[entry].GetPtr();
        }
    }
    QV_FAIL_MSG("Object id 0x%x does not resolve in arena 0x%x", id, GetArenaId());
    return ref::kNullRef;
}

void* Arena::IdToObject(uint32_t id) const { return ref::RefTable::Resolve(IdToRef(id)); }

}  // namespace qv::core::arena
