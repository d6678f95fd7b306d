// The sorted cache of generated shaders shared by the pixel and vertex
// generators: up to 256 entries ordered by their key (the effect list
// compared as text, then, for pixel shaders, the 17 UV-mapping bytes), each
// with its Direct3D shader, the frame of its last use and where it came
// from. When full, the least recently used entry gives way. Rendering thread
// only.
//
// A shader loaded from an arena belongs to the arena record it came from:
// when its entry is replaced by a later record of the same key, or evicted,
// the cache holds it aside until that record's destruct releases it. The
// held list grows through the engine's default allocator as far as the
// records require; only a refused allocation releases a shader early.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_interfaces.h"

namespace qv {
class IResourceAllocator;
}  // namespace qv

namespace qv::graphics {

constexpr uint32_t kGeneratedShaderCacheSize = 256;
constexpr uint32_t kEffectSlots = 32;
constexpr uint32_t kUVMappingBytes = 17;

struct GeneratedShaderEntry {
    uint8_t uvMapping[kUVMappingBytes];  // all 0 for vertex shaders
    uint8_t effect[kEffectSlots];
    d3d9::IUnknown* shader;
    uint32_t lastUse;
    bool fromArena;
    uint32_t arenaId;
    const void* record;  // the arena record that owns the shader, if any
};

// An arena record's shader that the cache no longer hands out.
struct HeldArenaShader {
    const void* record;
    d3d9::IUnknown* shader;
};

class GeneratedShaderCache {
  public:
    explicit GeneratedShaderCache(bool withUVMapping) : m_withUVMapping(withUVMapping) {}

    // Empty, the last-selected entry the (zeroed) first one.
    void Reset();
    // Index of the equal entry, or the one's complement of the insertion place.
    int32_t Find(const uint8_t* effect, const uint8_t* uvMapping) const;
    // Inserts at the key's place (evicting the least recently used entry
    // when full, with `fullMessage`); the entry becomes the last selected.
    GeneratedShaderEntry* Insert(const uint8_t* effect, const uint8_t* uvMapping, d3d9::IUnknown* shader,
                                 const char* fullMessage);
    // Removes an entry (later ones move down); the last selected becomes the
    // entry now in its place.
    void Remove(uint32_t index);
    // Releases every shader in use (each must have one) and every held
    // one; the count stays.
    void ReleaseShaders();
    // Keeps an arena record's shader that has left its entry until the record
    // releases it. Without memory to keep it, it is released at once (unbound
    // first) and reported.
    void Hold(const void* record, d3d9::IUnknown* shader);
    // Releases the held shader of `record`; false when none is held for it.
    bool ReleaseHeld(const void* record);
    // The last selected entry's shader when its key is this one, marked as
    // used this frame; null otherwise. The fast path of a draw that keeps the
    // shader of the draw before.
    d3d9::IUnknown* LastIfEqual(const uint8_t* effect, const uint8_t* uvMapping);
    // The shader of the entry with this key, which becomes the last selected
    // and is marked as used this frame; null when no entry has the key.
    d3d9::IUnknown* Select(const uint8_t* effect, const uint8_t* uvMapping);

    uint32_t GetCount() const { return m_count; }
    GeneratedShaderEntry& At(uint32_t index) { return m_entries[index]; }

  private:
    bool Equal(const GeneratedShaderEntry& entry, const uint8_t* effect, const uint8_t* uvMapping) const;
    int Compare(const GeneratedShaderEntry& entry, const uint8_t* effect, const uint8_t* uvMapping) const;
    HeldArenaShader& HeldAt(uint32_t index);
    // Room for at least one more held shader; false when memory is refused.
    bool GrowHeld();
    void FreeHeldOverflow();

    bool m_withUVMapping;
    GeneratedShaderEntry m_entries[kGeneratedShaderCacheSize] = {};
    uint32_t m_count = 0;
    GeneratedShaderEntry* m_last = m_entries;
    // The held shaders are one list: positions below kGeneratedShaderCacheSize
    // in m_held, the rest in m_heldOverflow, which exists only while the
    // list is longer than m_held and comes from m_heldAllocator.
    HeldArenaShader m_held[kGeneratedShaderCacheSize] = {};
    HeldArenaShader* m_heldOverflow = nullptr;
    uint32_t m_heldOverflowCapacity = 0;
    IResourceAllocator* m_heldAllocator = nullptr;
    uint32_t m_heldCount = 0;
};

// Compares two 0-terminated effect lists as text.
int CompareEffectLists(const uint8_t* a, const uint8_t* b);

}  // namespace qv::graphics
