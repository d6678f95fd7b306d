// Default-pool dynamic index buffers: the buffers of dynamic index-buffer
// objects (one entry list per index format), and per format a pair of
// internal buffers that per-frame indices are written into, with a discard
// lock when a buffer starts over and no-overwrite locks after. Entries come
// from fixed-size free lists. Process-wide, game thread only.
#pragma once

#include <cstdint>

#include "engine/graphics/dynamic_buffer_list.h"
#include "engine/graphics/free_list.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

class DynamicIndexBufferManager {
  public:
    static constexpr uint32_t kDefaultIndexCount = 256;

    // Indices per internal buffer, read at Initialize (0: none).
    static void SetIndexCount(uint32_t count) { s_settingIndexCount = count; }

    static bool Initialize();
    static void Release();
    static bool IsInitialized() { return s_initialized; }

    static int32_t Allocate(uint32_t byteSize, d3d9::D3DFORMAT format, d3d9::IDirect3DIndexBuffer9** out,
                            uint32_t* owner);
    static void Free(d3d9::IDirect3DIndexBuffer9* buffer);
    static int32_t Lock(d3d9::D3DFORMAT format, uint32_t count, d3d9::IDirect3DIndexBuffer9** buffer, void** indices,
                        uint32_t* firstIndex);
    static int32_t Unlock(d3d9::IDirect3DIndexBuffer9* buffer);
    static void NextFrame();
    static void ReleaseResources();
    static void RestoreResources();
    static void Purge();

  private:
    using List = DynamicBufferList<d3d9::IDirect3DIndexBuffer9>;
    struct Ring {
        d3d9::IDirect3DIndexBuffer9* buffer;
        uint32_t size;
        uint32_t position;
    };
    // 0: 16-bit, 1: 32-bit; false (reported) for other formats.
    static bool FormatSlot(d3d9::D3DFORMAT format, uint32_t* slot);
    static int32_t Create(uint32_t byteSize, uint32_t format, d3d9::IDirect3DIndexBuffer9** out);

    static inline uint32_t s_settingIndexCount = kDefaultIndexCount;
    static inline uint32_t s_indexCount = 0;
    static inline bool s_initialized = false;
    static inline D3D9FreeList s_entries;
    static inline List s_lists[2] = {};
    static inline Ring s_ring[2][2] = {};
    static inline uint32_t s_current[2] = {};
};

}  // namespace qv::graphics
