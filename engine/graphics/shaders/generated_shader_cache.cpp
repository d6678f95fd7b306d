// The generated-shader cache.
#include "engine/graphics/shaders/generated_shader_cache.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/shader.h"

namespace qv::graphics {

// Keeps the shaders in one array sorted by key, so that Find can search it by halves and Insert
// can use the place Find returns. LastIfEqual tries only m_last, while Select does the full
// search. Insert and Remove shift entries, so an entry pointer kept from before either call may
// then refer to another key. On eviction, a shader owned by an arena record goes through Hold to a
// second, unsorted list, where ReleaseHeld finds it by its record. Reset drops pointers without
// releasing them, so ReleaseShaders has to run first while shaders are still kept.
int CompareEffectLists(const uint8_t* a, const uint8_t* b) {
    for (uint32_t i = 0; i < kEffectSlots; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

// The effect list decides first and the mapping bytes only break ties. Without m_withUVMapping the
// mapping is not read, so it may then be null.
int GeneratedShaderCache::Compare(const GeneratedShaderEntry& entry, const uint8_t* effect,
                                  const uint8_t* uvMapping) const {
    const int byEffects = CompareEffectLists(entry.effect, effect);
    if (byEffects != 0 || !m_withUVMapping) return byEffects;
    return std::memcmp(entry.uvMapping, uvMapping, kUVMappingBytes);
}

bool GeneratedShaderCache::Equal(const GeneratedShaderEntry& entry, const uint8_t* effect,
                                 const uint8_t* uvMapping) const {
    return Compare(entry, effect, uvMapping) == 0;
}

d3d9::IUnknown* GeneratedShaderCache::LastIfEqual(const uint8_t* effect, const uint8_t* uvMapping) {
    QV_ASSERT(m_last != nullptr);
    // In an empty cache m_last is the zeroed first slot, whose empty list would equal an empty
    // key; the test for a null shader keeps that from counting as a hit.
    if (m_last == nullptr || m_last->shader == nullptr || !Equal(*m_last, effect, uvMapping)) return nullptr;
    m_last->lastUse = D3D9ActiveState::m_frameCounter;
    return m_last->shader;
}

d3d9::IUnknown* GeneratedShaderCache::Select(const uint8_t* effect, const uint8_t* uvMapping) {
    const int32_t index = Find(effect, uvMapping);
    if (index < 0) return nullptr;
    m_last = &m_entries[index];
    m_last->lastUse = D3D9ActiveState::m_frameCounter;
    return m_last->shader;
}

void GeneratedShaderCache::Reset() {
    m_count = 0;
    // Clearing the first slot is enough, since m_last points there; slots from m_count on are not
    // searched, and Insert clears a slot before filling it.
    std::memset(&m_entries[0], 0, sizeof m_entries[0]);
    m_last = m_entries;
    m_heldCount = 0;
    FreeHeldOverflow();
}

int32_t GeneratedShaderCache::Find(const uint8_t* effect, const uint8_t* uvMapping) const {
    int32_t lower = 0, upper = static_cast<int32_t>(m_count) - 1;
    while (lower <= upper) {
        const int32_t middle = (lower + upper) / 2;
        QV_ASSERT(middle < int32_t(kGeneratedShaderCacheSize));
        const int order = Compare(m_entries[middle], effect, uvMapping);
        if (order == 0) return middle;
        if (order < 0) {
            lower = middle + 1;
        } else {
            upper = middle - 1;
        }
    }
    QV_ASSERT(lower <= int32_t(kGeneratedShaderCacheSize));
    // With three entries and a key between the first two, the search tries 1, then 0, and stops
    // with lower at 1, giving ~1 = -2. The complement keeps even place 0 (~0 = -1) distinct from a
    // hit.
    return ~lower;
}

void GeneratedShaderCache::Remove(uint32_t index) {
    QV_ASSERT(index < m_count);
    if (index >= m_count) return;
    std::memmove(&m_entries[index], &m_entries[index + 1], (m_count - index - 1) * sizeof m_entries[0]);
    --m_count;
    if (m_count == 0) std::memset(&m_entries[0], 0, sizeof m_entries[0]);
    // Removing index 4 of five leaves four entries, so m_last steps back to 3; removing index 1
    // leaves it at 1, on the entry that moved down.
    m_last = &m_entries[index < m_count ? index : (m_count == 0 ? 0 : m_count - 1)];
}

GeneratedShaderEntry* GeneratedShaderCache::Insert(const uint8_t* effect, const uint8_t* uvMapping,
                                                   d3d9::IUnknown* shader, const char* fullMessage) {
    int32_t place = Find(effect, uvMapping);
    QV_ASSERT(place < 0);
    if (place >= 0) return nullptr;
    if (m_count == kGeneratedShaderCacheSize) {
        if (fullMessage != nullptr) QV_PRINT(nullptr, "%s", fullMessage);
        uint32_t oldest = 0;
        for (uint32_t i = 1; i < m_count; ++i) {
            // The strict comparison keeps the lowest index when several entries share the oldest
            // frame.
            if (m_entries[i].lastUse < m_entries[oldest].lastUse) oldest = i;
        }
        GeneratedShaderEntry& evicted = m_entries[oldest];
        if (evicted.fromArena) {
            Hold(evicted.record, evicted.shader);
        } else if (evicted.shader != nullptr) {
            evicted.shader->Release();
        }
        Remove(oldest);
        // The removal may have shifted the insertion place: a key due at 10 belongs at 9 once
        // entry 3 is gone.
        place = Find(effect, uvMapping);
    }
    const uint32_t index = static_cast<uint32_t>(~place);
    QV_ASSERT(index <= m_count);
    std::memmove(&m_entries[index + 1], &m_entries[index], (m_count - index) * sizeof m_entries[0]);
    ++m_count;
    GeneratedShaderEntry& entry = m_entries[index];
    // This also clears fromArena, arenaId and record, so a caller adding an arena shader has to
    // set them on the returned entry; otherwise eviction would release the shader instead of
    // holding it.
    std::memset(&entry, 0, sizeof entry);
    if (m_withUVMapping) std::memcpy(entry.uvMapping, uvMapping, kUVMappingBytes);
    for (uint32_t i = 0; i < kEffectSlots && effect[i] != 0; ++i) entry.effect[i] = effect[i];
    entry.shader = shader;
    entry.lastUse = D3D9ActiveState::m_frameCounter;
    m_last = &entry;
    return &entry;
}

void GeneratedShaderCache::ReleaseShaders() {
    for (uint32_t i = 0; i < m_count; ++i) {
        QV_ASSERT(m_entries[i].shader);
        if (m_entries[i].shader != nullptr) m_entries[i].shader->Release();
        m_entries[i].shader = nullptr;
    }
    for (uint32_t i = 0; i < m_heldCount; ++i) HeldAt(i).shader->Release();
    m_heldCount = 0;
    FreeHeldOverflow();
}

HeldArenaShader& GeneratedShaderCache::HeldAt(uint32_t index) {
    return index < kGeneratedShaderCacheSize ? m_held[index] : m_heldOverflow[index - kGeneratedShaderCacheSize];
}

bool GeneratedShaderCache::GrowHeld() {
    // A larger overflow comes from the allocator of the one it replaces.
    IResourceAllocator* allocator = m_heldOverflow != nullptr ? m_heldAllocator : GetDefaultAllocator();
    // The overflow grows 256, 512, 1024, which together with m_held gives room for 512, 768 and
    // 1280 shaders.
    const uint32_t capacity = m_heldOverflowCapacity == 0 ? kGeneratedShaderCacheSize : m_heldOverflowCapacity * 2;
    auto* grown = static_cast<HeldArenaShader*>(allocator->Alloc(capacity * sizeof(HeldArenaShader),
                                                                 "qv::graphics::GeneratedShaderCache::Hold", 0,
                                                                 alignof(HeldArenaShader)));
    if (grown == nullptr) return false;
    if (m_heldOverflow != nullptr) {
        std::memcpy(grown, m_heldOverflow, m_heldOverflowCapacity * sizeof(HeldArenaShader));
        allocator->Free(m_heldOverflow);
    }
    m_heldOverflow = grown;
    m_heldOverflowCapacity = capacity;
    m_heldAllocator = allocator;
    return true;
}

void GeneratedShaderCache::FreeHeldOverflow() {
    if (m_heldOverflow == nullptr) return;
    m_heldAllocator->Free(m_heldOverflow);
    m_heldOverflow = nullptr;
    m_heldOverflowCapacity = 0;
    m_heldAllocator = nullptr;
}

void GeneratedShaderCache::Hold(const void* record, d3d9::IUnknown* shader) {
    if (shader == nullptr) return;
    if (m_heldCount < kGeneratedShaderCacheSize + m_heldOverflowCapacity || GrowHeld()) {
        HeldAt(m_heldCount++) = {record, shader};
        return;
    }
    // No memory to keep it for its record: it goes now, unbound first so
    // that the device is not left drawing with it. Nothing else refers to
    // it: its entry is gone or has a new shader, and its record's destruct
    // finds nothing held.
    QV_PRINT(nullptr, "%s", "No memory to hold a generated shader for its arena record: released early.\n");
    // The mapping flag also tells which device slot this cache's shaders are bound to: pixel with
    // it, vertex without.
    if (m_withUVMapping) {
        if (D3D9ActiveState::m_pixelShader == shader) D3D9SetDevicePixelShader(nullptr);
    } else if (D3D9ActiveState::m_vertexShader == shader) {
        D3D9SetDeviceVertexShader(nullptr);
    }
    shader->Release();
}

bool GeneratedShaderCache::ReleaseHeld(const void* record) {
    if (record == nullptr) return false;
    for (uint32_t i = 0; i < m_heldCount; ++i) {
        HeldArenaShader& held = HeldAt(i);
        if (held.record != record) continue;
        held.shader->Release();
        // The last held shader fills the gap, so the list keeps no order. Going from 257 to 256,
        // this moves the only overflow item into m_held, which is why the overflow is freed after
        // the copy and not before.
        held = HeldAt(--m_heldCount);
        if (m_heldCount <= kGeneratedShaderCacheSize) FreeHeldOverflow();
        return true;
    }
    return false;
}

}  // namespace qv::graphics
