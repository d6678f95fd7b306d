// Managed-pool Direct3D buffers shared by many static index or vertex
// buffers: ranges are handed out by (stride, usage) from free blocks of
// shared buffers, merged back when freed, and buffers with nothing in use
// are released by Purge. Record entries come from fixed-size free lists.
// The index and the vertex manager are one design with their own texts and
// buffer kind. Process-wide, game thread only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/graphics/free_list.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

enum class BufferKind { Index, Vertex };

template <BufferKind kKind>
class StaticBufferManager {
  public:
    using D3DBuffer = std::conditional_t<kKind == BufferKind::Index, d3d9::IDirect3DIndexBuffer9,
                                         d3d9::IDirect3DVertexBuffer9>;
    static constexpr uint32_t kDefaultBlockSize = 131072;

    // Bytes of a shared buffer (0: no sharing); read at each allocation.
    static void SetBlockSize(uint32_t bytes) { s_blockSize = bytes; }
    static uint32_t GetBlockSize() { return s_blockSize; }

    static bool Initialize();
    static void Release();
    static bool IsInitialized() { return s_initialized; }

    // A range of `length` bytes; the buffer and the range's first element
    // (offset / stride). A Direct3D result.
    static int32_t Allocate(uint32_t stride, uint32_t usage, uint32_t length, bool shareable, D3DBuffer** buffer,
                            uint32_t* firstElement);
    // Gives a range back; freeing never releases a Direct3D buffer.
    static void Free(uint32_t stride, uint32_t usage, uint32_t length, D3DBuffer* buffer, uint32_t offset);
    // Releases the buffers that have nothing in use.
    static void Purge();
    // Walks the free lists and checks their links (reported).
    static bool Check();

    // For tests: Direct3D buffers made so far and free blocks of all strides.
    static uint32_t NumCreatedBuffers();
    static uint32_t NumFreeBlocks();

  private:
    struct AvailableBlockEntry {
        uint32_t offset;
        uint32_t byteSizeRemaining;
        D3DBuffer* buffer;
        AvailableBlockEntry* next;
        AvailableBlockEntry* previous;
    };
    struct CreatedEntry {
        D3DBuffer* buffer;
        uint32_t size;
        CreatedEntry* next;
    };
    struct StrideUsageEntry {
        uint16_t stride;
        uint16_t usage;
        AvailableBlockEntry* availableList;
        CreatedEntry* createdList;
        StrideUsageEntry* next;
    };

    static StrideUsageEntry* FindStride(uint32_t stride, uint32_t usage);
    static void Unlink(StrideUsageEntry& entry, AvailableBlockEntry* block);
    static void PushFront(StrideUsageEntry& entry, AvailableBlockEntry* block);
    static int32_t Create(uint32_t size, uint32_t stride, uint32_t usage, D3DBuffer** buffer);

    static inline bool s_initialized = false;
    static inline uint32_t s_blockSize = kDefaultBlockSize;
    static inline D3D9FreeList s_strideEntries;
    static inline D3D9FreeList s_blockEntries;
    static inline D3D9FreeList s_createdEntries;
    static inline StrideUsageEntry* s_strides = nullptr;
};

using IndexBufferManager = StaticBufferManager<BufferKind::Index>;
using VertexBufferManager = StaticBufferManager<BufferKind::Vertex>;

}  // namespace qv::graphics
