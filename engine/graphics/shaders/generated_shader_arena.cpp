// Generated shaders in arenas.
#include "engine/graphics/shaders/generated_shader_arena.h"

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/shaders/shader_code.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// GetFunction with a null buffer only reports the byte size of the code. The pixel flag must match
// the real interface of the shader, since the cast is unchecked.
uint32_t FunctionSize(d3d9::IUnknown* shader, bool pixel) {
    d3d9::UINT size = 0;
    if (pixel) {
        static_cast<d3d9::IDirect3DPixelShader9*>(shader)->GetFunction(nullptr, &size);
    } else {
        static_cast<d3d9::IDirect3DVertexShader9*>(shader)->GetFunction(nullptr, &size);
    }
    return size;
}

// Written over a refused record's version token (the load gives the record
// back afterwards): that record added no entry, so its destruct must not
// release the entry of another arena that has the same key.
constexpr uint32_t kRefusedRecordMark = 0;

// Real Direct3D 9 bytecode starts with a nonzero version token, so the mark cannot be mistaken for
// a shader. The caller must know that the record reaches at least four bytes past codeOffset.
bool IsRefusedRecord(const GeneratedShaderArenaSide& side, const uint8_t* record) {
    uint32_t versionToken;
    std::memcpy(&versionToken, record + side.codeOffset, sizeof versionToken);
    return versionToken == kRefusedRecordMark;
}

// Rounds up to a multiple of four: 130 becomes 132, and 132 stays.
uint32_t Align4(uint32_t size) { return (size + 3) & ~3u; }

// Vertex records store no UV mapping, yet the cache key includes one. They all share this constant
// block, so a lookup at load and one at destruct use the same key.
const uint8_t* RecordUV(const GeneratedShaderArenaSide& side, const uint8_t* record) {
    static const uint8_t kNone[kUVMappingBytes] = {};
    return side.pixel ? record : kNone;
}
// A pixel record holds the UV mapping, then the effects; a vertex record starts with the effects.
// In both, the code follows at codeOffset.
const uint8_t* RecordEffects(const GeneratedShaderArenaSide& side, const uint8_t* record) {
    return side.pixel ? record + kUVMappingBytes : record;
}

}  // namespace

// Must add up exactly what WriteGeneratedShadersToArena later fills: the same entries, with the
// same padding. With 100 bytes of code and a recordExtra of 30, a record takes 130 bytes and
// counts as 132.
ResourceDescriptor GeneratedShadersGetResourceDescriptor(const GeneratedShaderArenaSide& side) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < side.cache->GetCount(); ++i) {
        d3d9::IUnknown* shader = side.cache->At(i).shader;
        if (shader != nullptr) total += Align4(FunctionSize(shader, side.pixel) + side.recordExtra);
    }
    return ResourceDescriptor(total, 4);
}

// Expects memory of the size reported by GeneratedShadersGetResourceDescriptor, with no change to
// the cache in between. Entries without a shader are skipped in both.
bool WriteGeneratedShadersToArena(const GeneratedShaderArenaSide& side, core::arena::Arena* arena,
                                  const Resource& resource) {
    QV_ASSERT(arena != NULL);
    if (arena == nullptr) return false;
    QV_ASSERT(!arena->IsVirtual());
    auto address = reinterpret_cast<uintptr_t>(resource.GetMainMemory());
    QV_ASSERT((address & 3) == 0);
    if (arena->IsVirtual() || address == 0) return false;
    for (uint32_t i = 0; i < side.cache->GetCount(); ++i) {
        GeneratedShaderEntry& entry = side.cache->At(i);
        if (entry.shader == nullptr) continue;
        address = (address + 3) & ~uintptr_t(3);
        d3d9::UINT size = FunctionSize(entry.shader, side.pixel);
        const uint32_t objectSize = size + side.recordExtra;
        auto* record = reinterpret_cast<uint8_t*>(address);
        // Clears the whole header first, so any gap between the key bytes and the code is zero
        // too.
        std::memset(record, 0, side.codeOffset);
        if (side.pixel) {
            std::memcpy(record, entry.uvMapping, kUVMappingBytes);
            std::memcpy(record + kUVMappingBytes, entry.effect, kEffectSlots);
        } else {
            std::memcpy(record, entry.effect, kEffectSlots);
        }
        if (side.pixel) {
            static_cast<d3d9::IDirect3DPixelShader9*>(entry.shader)->GetFunction(record + side.codeOffset, &size);
        } else {
            static_cast<d3d9::IDirect3DVertexShader9*>(entry.shader)->GetFunction(record + side.codeOffset, &size);
        }
        // The record ends with bytes that carry nothing: zeroed, so that a save
        // holds no leftover memory and equal caches save equal bytes.
        std::memset(record + side.codeOffset + size, 0, side.recordExtra - side.codeOffset);
        // A failure stops the walk at once. Records added before it stay in the arena, and their
        // entries keep the new arena id.
        if (arena->AddObject(Resource(record), side.typeId, ResourceDescriptor(objectSize, 4)) == ~0u) return false;
        entry.arenaId = arena->GetArenaId();
        address += objectSize;
    }
    return true;
}

void AddGeneratedShaderFromArena(const GeneratedShaderArenaSide& side, const uint8_t* uvMapping,
                                 const uint8_t* effect, const uint32_t* byteCode, uint32_t arenaId,
                                 const void* record) {
    QV_ASSERT(uvMapping != NULL);
    QV_ASSERT(effect != NULL);
    QV_ASSERT(byteCode != NULL);
    d3d9::IUnknown* shader = nullptr;
    // A record saved on a stronger device is not handed to this one.
    if (ShaderBytecodeFitsDevice(byteCode, side.pixel)) {
        if (side.pixel) {
            d3d9::IDirect3DPixelShader9* created = nullptr;
            if (S::m_d3d9Device->CreatePixelShader(byteCode, &created) >= 0) shader = created;
        } else {
            d3d9::IDirect3DVertexShader9* created = nullptr;
            if (S::m_d3d9Device->CreateVertexShader(byteCode, &created) >= 0) shader = created;
        }
    }
    // Nothing in the cache has been touched yet, so an existing entry with the same key survives
    // when the shader is refused or cannot be created.
    if (shader == nullptr) {
        QV_PRINT(nullptr, "%s", side.noShaderMessage);
        return;
    }
    GeneratedShaderEntry* entry = nullptr;
    const int32_t index = side.cache->Find(effect, uvMapping);
    if (index >= 0) {
        entry = &side.cache->At(static_cast<uint32_t>(index));
        // The old shader is given up in one of three ways. One that did not come from an arena is
        // released. One owned by a different record, or replaced by a call without a record, is
        // held until that record is destroyed. One from this same record, now fixed up again, is
        // released.
        if (!entry->fromArena) {
            if (entry->shader != nullptr) entry->shader->Release();
        } else if (entry->record != record || record == nullptr) {
            // The earlier record still owns its shader: it keeps it until it goes.
            side.cache->Hold(entry->record, entry->shader);
        } else if (entry->shader != nullptr) {
            entry->shader->Release();
        }
        QV_PRINT(nullptr, "%s", side.overwriteMessage);
        entry->shader = shader;
        entry->lastUse = S::m_frameCounter;
    } else {
        entry = side.cache->Insert(effect, uvMapping, shader, nullptr);
    }
    if (entry == nullptr) return;
    entry->fromArena = true;
    entry->arenaId = arenaId;
    // The destruct compares this address with its own record to tell whether the entry is still
    // its own.
    entry->record = record;
}

bool GeneratedShaderRecordFixup(const GeneratedShaderArenaSide& side, void* record,
                                core::arena::ArenaIterator* iterator) {
    QV_ASSERT(NULL != record);
    QV_ASSERT(NULL != iterator);
    auto* bytes = static_cast<uint8_t*>(record);
    auto* byteCode = reinterpret_cast<uint32_t*>(bytes + side.codeOffset);
    // The device reads the stream to its end token: it must be inside the
    // record before it is handed over.
    if (iterator != nullptr && iterator->GetCurrentObject() == record) {
        // The size is known only while the iterator stands on this record; otherwise the stream
        // check is skipped.
        const uint32_t recordSize = iterator->GetCurrentObjectSize();
        // The size comparison comes first because the subtraction after it is unsigned and would
        // wrap for a record shorter than codeOffset.
        if (recordSize < side.codeOffset ||
            !ShaderBytecodeEndsWithin(byteCode, recordSize - side.codeOffset, nullptr)) {
            QV_PRINT(nullptr, "%s", side.damagedMessage);
            // The mark is written only if the token lies inside the record.
            if (recordSize >= side.codeOffset + sizeof(uint32_t)) byteCode[0] = kRefusedRecordMark;
            return false;
        }
    }
    const uint32_t arenaId = iterator != nullptr && iterator->GetArena() != nullptr ? iterator->GetArena()->GetArenaId() : 0;
    AddGeneratedShaderFromArena(side, RecordUV(side, bytes), RecordEffects(side, bytes), byteCode, arenaId, record);
    // Also true when the device would not take the shader: the record is intact, it just adds no
    // entry to the cache.
    return true;
}

// Looks for the record's shader among the held ones before the live entries, because the entry now
// found under its key may belong to a newer record.
void GeneratedShaderRecordDestruct(const GeneratedShaderArenaSide& side, void* record) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    if (IsRefusedRecord(side, bytes)) return;
    // Replaced or evicted since it was loaded: the cache held it aside.
    if (side.cache->ReleaseHeld(record)) return;
    const int32_t index = side.cache->Find(RecordEffects(side, bytes), RecordUV(side, bytes));
    if (index < 0) return;
    GeneratedShaderEntry& entry = side.cache->At(static_cast<uint32_t>(index));
    // The entry was created at run time and only saved into an arena. Its shader stays in use, and
    // just the arena id is cleared.
    if (!entry.fromArena) {
        entry.arenaId = 0;
        return;
    }
    // Another record's shader stays. One handed over without a record goes
    // with any record of its key.
    if (entry.record != record && entry.record != nullptr) return;
    // The release must precede Remove, after which the reference to the entry can no longer be
    // used.
    if (entry.shader != nullptr) entry.shader->Release();
    side.cache->Remove(static_cast<uint32_t>(index));
}

bool RegisterGeneratedShaderRecordType(const GeneratedShaderArenaSide& side, core::arena::qv_ArenaTypeRegistry* registry,
                                       core::arena::ArenaFixupCallback fixup, core::arena::ArenaDestructCallback destruct) {
    using namespace core::arena;
    if (registry == nullptr) registry = GetArenaTypeRegistry();
    if (registry == nullptr ||
        !RegisterArenaType(registry, side.typeId, qv_PassThroughUnfixCB, qv_PassThroughRefixCB, fixup, destruct,
                           sizeof(uint32_t))) {
        return false;
    }
    // Set after registration, since the type is looked up in the registry. The minimum covers the
    // header and the version token, which the destruct reads without checking the size.
    SetArenaTypeMinimumSize(registry->Get(side.typeId), side.codeOffset + sizeof(uint32_t));
    return true;
}

}  // namespace qv::graphics
