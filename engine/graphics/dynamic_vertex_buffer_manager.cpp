// The dynamic vertex buffers and the per-frame ring.
#include "engine/graphics/dynamic_vertex_buffer_manager.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"

namespace qv::graphics {
namespace {

using namespace d3d9;

// Manages dynamic vertex buffers: a list of buffers handed out to owners, and a ring of internal
// ones that take per-frame vertices. Lock finds room in the ring for a stride and count and marks
// the buffer locked, Unlock clears the mark, and NextFrame rewinds the ring and moves to the next
// buffer. Ring buffers come from the same list but without an owner handle. Initialize must come
// first, and a lost device takes ReleaseResources, then RestoreResources.
uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

// The list's format value is unused, and the 0 passed to Direct3D means no fixed vertex format, so
// one buffer can hold vertices of differing strides.
int32_t DynamicVertexBufferManager::Create(uint32_t byteSize, uint32_t, IDirect3DVertexBuffer9** out) {
    IDirect3DDevice9* device = D3D9ActiveState::m_d3d9Device;
    const HRESULT hr = device != nullptr ? device->CreateVertexBuffer(byteSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                      0, D3DPOOL_DEFAULT, out)
                                         : E_FAIL;
    if (hr < 0) QV_PRINT(nullptr, "Failed to create the vertex buffer\n");
    return hr;
}

bool DynamicVertexBufferManager::Initialize() {
    if (s_initialized) {
        QV_PRINT(nullptr, "DynamicVertexBufferManager has already been initialized\n");
        return false;
    }
    if (!s_entries.Initialize(static_cast<uint32_t>(List::EntrySize()), 4)) return false;
    // Allocate checks this flag, so it must be set before the ring is filled. It stays set when a
    // buffer fails, which leaves the cleanup to Release.
    s_initialized = true;
    s_list.Open(&s_entries, Create, 0);
    s_current = 0;
    s_ringSize = s_settingBufferSize;
    for (Ring& ring : s_ring) ring = {};
    // Size 0 is a valid setting: Allocate still serves owners, but Lock then returns
    // E_OUTOFMEMORY.
    if (s_ringSize == 0) {
        QV_PRINT(nullptr,
                 "DynamicVertexBufferManager did not create an internal set of VertexBuffers since the number of "
                 "vertices to use was set to zero\n");
        return true;
    }
    for (uint32_t i = 0; i < kNumInternalBuffers; ++i) {
        if (Allocate(s_ringSize, &s_ring[i].buffer, nullptr) < 0) {
            QV_PRINT(nullptr, "Failed to allocate internal buffer %d of size %d\n", int(i), int(s_ringSize));
            return false;
        }
        s_ring[i].size = s_ringSize;
    }
    return true;
}

void DynamicVertexBufferManager::Release() {
    if (!s_initialized) return;
    // The ring does not own its buffers, so it just forgets them; Close releases each one once.
    for (Ring& ring : s_ring) ring = {};
    s_list.Close();
    s_entries.Release();
    s_initialized = false;
}

int32_t DynamicVertexBufferManager::Allocate(uint32_t byteSize, IDirect3DVertexBuffer9** out,
                                             uint32_t* owner) {
    QV_ASSERT_MSG(byteSize, "Zero is an invalid size");
    if (!s_initialized || byteSize == 0 || out == nullptr) return E_FAIL;
    return s_list.Allocate(byteSize, out, owner);
}

// Keeps the device buffer in the list for reuse; Purge is what lets it go.
void DynamicVertexBufferManager::Free(IDirect3DVertexBuffer9* buffer) { s_list.Free(buffer); }

int32_t DynamicVertexBufferManager::Lock(uint32_t stride, uint32_t count, IDirect3DVertexBuffer9** buffer,
                                         void** vertices, uint32_t* firstVertex) {
    QV_ASSERT_MSG(stride > 0, "Vertex stride must be greater than zero");
    QV_ASSERT_MSG(count > 0, "Zero is an invalid number of vertices");
    QV_ASSERT_MSG(vertices, "Invalid pointer to return the start of the vertex data");
    if (stride == 0 || count == 0 || vertices == nullptr || buffer == nullptr || firstVertex == nullptr)
        return E_FAIL;
    if (!s_initialized || s_ringSize == 0) {
        QV_PRINT(nullptr, "No internal dynamic VertexBuffers have been created\n");
        return E_OUTOFMEMORY;
    }
    // In 64 bits, because a stride of 65536 times 65536 vertices would wrap to 0.
    const uint64_t wanted = uint64_t(stride) * count;
    if (wanted > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    const uint32_t bytes = uint32_t(wanted);
    // Draws address the data by vertex number, so the start must be a multiple of this stride,
    // whatever stride was written before. At position 100 with stride 32 the start is 128, which
    // is vertex 4.
    uint32_t start = RoundUp(s_ring[s_current].position, stride);
    uint32_t end = start + bytes;
    // A locked buffer is passed over even if it has room, so a second lock can be served while the
    // first is still open.
    if (uint64_t(start) + bytes > s_ring[s_current].size || s_ring[s_current].locked) {
        bool found = false;
        for (uint32_t i = 0; i < kNumInternalBuffers && !found; ++i) {
            // Rounded anew for each buffer, since their positions differ. The first unlocked one
            // with room wins, searching from index 0.
            const uint32_t candidateStart = RoundUp(s_ring[i].position, stride);
            if (!s_ring[i].locked && uint64_t(candidateStart) + bytes <= s_ring[i].size) {
                s_current = i;
                start = candidateStart;
                end = start + bytes;
                found = true;
            }
        }
        if (!found) {
            // No unlocked buffer has room, so the next one starts over at 0 and its old contents
            // are discarded. If that one is locked, the one after it is taken.
            s_current = (s_current + 1) % kNumInternalBuffers;
            if (s_ring[s_current].locked) s_current = (s_current + 1) % kNumInternalBuffers;
            start = 0;
            end = bytes;
        }
    }
    Ring& ring = s_ring[s_current];
    // A request larger than the buffer always arrives with start 0, so end already equals bytes
    // and remains right for the new buffer.
    if (ring.size < bytes) {
        if (ring.buffer != nullptr) Free(ring.buffer);
        ring.buffer = nullptr;
        const HRESULT hr = Allocate(bytes, &ring.buffer, nullptr);
        if (hr < 0) {
            QV_PRINT(nullptr, "Failed to re-allocate a dynamic vertex buffer to %d bytes\n", int(bytes));
            return hr;
        }
        ring.size = bytes;
        ring.position = 0;
    }
    // Null when an earlier enlargement failed or the device's resources are released.
    if (ring.buffer == nullptr) return E_OUTOFMEMORY;
    HRESULT hr;
    // No-overwrite keeps the vertices that earlier draws may still be reading; discard at 0 gives
    // them up for fresh memory.
    if (start > 0) {
        hr = ring.buffer->Lock(start, bytes, vertices, D3DLOCK_NOOVERWRITE);
        *firstVertex = start / stride;
    } else {
        hr = ring.buffer->Lock(0, bytes, vertices, D3DLOCK_DISCARD);
        *firstVertex = 0;
    }
    *buffer = ring.buffer;
    ring.position = end;
    // A failed lock leaves the buffer unmarked, as no Unlock will follow it.
    ring.locked = hr >= 0;
    return hr;
}

int32_t DynamicVertexBufferManager::Unlock(IDirect3DVertexBuffer9* buffer) {
    if (buffer == nullptr) return E_FAIL;
    // A buffer handed out by Allocate matches no ring entry and is simply unlocked.
    for (Ring& ring : s_ring)
        if (ring.buffer == buffer) ring.locked = false;
    return buffer->Unlock();
}

void DynamicVertexBufferManager::NextFrame() {
    if (!s_initialized) return;
    // Makes the first lock in each buffer a discard again.
    for (Ring& ring : s_ring) ring.position = 0;
    s_current = (s_current + 1) % kNumInternalBuffers;
}

void DynamicVertexBufferManager::ReleaseResources() {
    if (!s_initialized) return;
    s_list.ReleaseBuffers();
    // Already released by the list. The size is kept for RestoreResources.
    for (Ring& ring : s_ring) ring.buffer = nullptr;
}

void DynamicVertexBufferManager::RestoreResources() {
    if (!s_initialized) return;
    s_list.RestoreBuffers();
    s_current = 0;
    if (s_ringSize == 0) return;
    for (uint32_t i = 0; i < kNumInternalBuffers; ++i) {
        Ring& ring = s_ring[i];
        ring.position = 0;
        // An enlarged buffer returns at its enlarged size; size 0, left when Initialize stopped
        // early, falls back to s_ringSize. The null owner leaves the entry to be marked free at
        // the next device loss.
        if (Allocate(ring.size ? ring.size : s_ringSize, &ring.buffer, nullptr) < 0) {
            QV_PRINT(nullptr, "Failed to reacquire Direct3D VB for internal buffer %d of size %d\n", int(i),
                     int(ring.size));
            break;
        }
    }
}

void DynamicVertexBufferManager::Purge() {
    s_list.Purge("Purging %d bytes of Direct3D dynamic VertexBuffer\n", 0);
}

}  // namespace qv::graphics
