// Default-pool dynamic vertex buffers: the buffers of dynamic vertex-buffer
// objects, and a ring of four internal buffers into which direct dispatch
// and immediate mode write each frame's vertices, with a discard lock at the
// first use of a buffer in a frame and no-overwrite locks after. Entries
// come from a fixed-size free list. Process-wide, game thread only.
#pragma once

#include <cstdint>

#include "engine/graphics/dynamic_buffer_list.h"
#include "engine/graphics/free_list.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

class DynamicVertexBufferManager {
  public:
    static constexpr uint32_t kNumInternalBuffers = 4;
    static constexpr uint32_t kDefaultBufferSize = 131072;

    // Bytes of each internal buffer; read at Initialize (0: none).
    static void SetBufferSize(uint32_t bytes) { s_settingBufferSize = bytes; }
    static uint32_t GetBufferSize() { return s_settingBufferSize; }

    static bool Initialize();
    static void Release();
    static bool IsInitialized() { return s_initialized; }

    // A buffer of `byteSize` for `owner` (a dynamic vertex-buffer object
    // whose buffer pointer is cleared when the buffer goes), reusing free
    // entries; a Direct3D result.
    static int32_t Allocate(uint32_t byteSize, d3d9::IDirect3DVertexBuffer9** out, uint32_t* owner);
    static void Free(d3d9::IDirect3DVertexBuffer9* buffer);
    // Room for `count` vertices of `stride` in the ring; the Direct3D lock
    // result. A buffer whose lock is still open is passed over, so two
    // primitives may be written at once.
    static int32_t Lock(uint32_t stride, uint32_t count, d3d9::IDirect3DVertexBuffer9** buffer, void** vertices,
                        uint32_t* firstVertex);
    static int32_t Unlock(d3d9::IDirect3DVertexBuffer9* buffer);
    static void NextFrame();
    static void ReleaseResources();
    static void RestoreResources();
    static void Purge();

  private:
    using List = DynamicBufferList<d3d9::IDirect3DVertexBuffer9>;
    struct Ring {
        d3d9::IDirect3DVertexBuffer9* buffer;
        uint32_t size;
        uint32_t position;
        bool locked;  // a lock of it is open: the next lock takes another buffer
    };
    static int32_t Create(uint32_t byteSize, uint32_t format, d3d9::IDirect3DVertexBuffer9** out);

    static inline uint32_t s_settingBufferSize = kDefaultBufferSize;
    static inline bool s_initialized = false;
    static inline D3D9FreeList s_entries;
    static inline List s_list;
    static inline Ring s_ring[kNumInternalBuffers] = {};
    static inline uint32_t s_current = 0;
    static inline uint32_t s_ringSize = 0;  // the setting taken at Initialize
};

}  // namespace qv::graphics
