// The dynamic vertex buffers and the per-frame ring.
#include "engine/graphics/dynamic_vertex_buffer_manager.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"

namespace qv::graphics {
namespace {

using namespace d3d9;

uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

int32_t DynamicVertexBufferManager::Create(Entry& entry, uint32_t byteSize) {
    IDirect3DDevice9* device = D3D9ActiveState::m_d3d9Device;
    IDirect3DVertexBuffer9* buffer = nullptr;
    const HRESULT hr = device != nullptr ? device->CreateVertexBuffer(byteSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                      0, D3DPOOL_DEFAULT, &buffer)
                                         : E_FAIL;
    if (hr < 0) {
        QV_PRINT(nullptr, "Failed to create the vertex buffer\n");
        entry.buffer = nullptr;
        return hr;
    }
    entry.buffer = buffer;
    entry.size = byteSize;
    return D3D_OK;
}

bool DynamicVertexBufferManager::Initialize() {
    if (s_initialized) {
        QV_PRINT(nullptr, "DynamicVertexBufferManager has already been initialized\n");
        return false;
    }
    if (!s_entries.Initialize(sizeof(Entry), 4)) return false;
    s_initialized = true;
    s_list = nullptr;
    s_current = 0;
    s_ringSize = s_settingBufferSize;
    for (Ring& ring : s_ring) ring = {};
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
    for (Ring& ring : s_ring) ring = {};
    for (Entry* entry = s_list; entry != nullptr;) {
        Entry* next = entry->next;
        if (entry->buffer != nullptr) entry->buffer->Release();
        s_entries.Free(entry);
        entry = next;
    }
    s_list = nullptr;
    s_entries.Release();
    s_initialized = false;
}

int32_t DynamicVertexBufferManager::Allocate(uint32_t byteSize, IDirect3DVertexBuffer9** out,
                                             uint32_t* owner) {
    QV_ASSERT_MSG(byteSize, "Zero is an invalid size");
    if (!s_initialized || byteSize == 0 || out == nullptr) return E_FAIL;
    Entry* candidate = nullptr;
    Entry* lastFree = nullptr;
    for (Entry* entry = s_list; entry != nullptr; entry = entry->next) {
        if (entry->inUse) continue;
        if (entry->size == byteSize && entry->buffer != nullptr) {
            entry->inUse = 1;
            entry->owner = owner;
            *out = entry->buffer;
            return D3D_OK;
        }
        if (candidate == nullptr && entry->size >= byteSize) candidate = entry;
        lastFree = entry;
    }
    if (candidate == nullptr) candidate = lastFree;
    if (candidate != nullptr) {
        if (candidate->buffer != nullptr) candidate->buffer->Release();
        candidate->buffer = nullptr;
    } else {
        candidate = static_cast<Entry*>(s_entries.Alloc());
        if (candidate == nullptr) {
            QV_PRINT(nullptr, "Unable to allocate an entry on the free list\n");
            return E_OUTOFMEMORY;
        }
        *candidate = Entry{nullptr, 0, 0, nullptr, s_list};
        s_list = candidate;
    }
    const HRESULT hr = Create(*candidate, byteSize);
    if (hr < 0) return hr;
    candidate->inUse = 1;
    candidate->owner = owner;
    *out = candidate->buffer;
    return D3D_OK;
}

void DynamicVertexBufferManager::Free(IDirect3DVertexBuffer9* buffer) {
    for (Entry* entry = s_list; entry != nullptr; entry = entry->next) {
        if (entry->buffer != buffer) continue;
        entry->inUse = 0;
        if (entry->owner != nullptr) *entry->owner = 0;
        entry->owner = nullptr;
        return;
    }
}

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
    const uint64_t wanted = uint64_t(stride) * count;
    if (wanted > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    const uint32_t bytes = uint32_t(wanted);
    uint32_t start = RoundUp(s_ring[s_current].position, stride);
    uint32_t end = start + bytes;
    if (uint64_t(start) + bytes > s_ring[s_current].size || s_ring[s_current].locked) {
        bool found = false;
        for (uint32_t i = 0; i < kNumInternalBuffers && !found; ++i) {
            const uint32_t candidateStart = RoundUp(s_ring[i].position, stride);
            if (!s_ring[i].locked && uint64_t(candidateStart) + bytes <= s_ring[i].size) {
                s_current = i;
                start = candidateStart;
                end = start + bytes;
                found = true;
            }
        }
        if (!found) {
            s_current = (s_current + 1) % kNumInternalBuffers;
            if (s_ring[s_current].locked) s_current = (s_current + 1) % kNumInternalBuffers;
            start = 0;
            end = bytes;
        }
    }
    Ring& ring = s_ring[s_current];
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
    if (ring.buffer == nullptr) return E_OUTOFMEMORY;
    HRESULT hr;
    if (start > 0) {
        hr = ring.buffer->Lock(start, bytes, vertices, D3DLOCK_NOOVERWRITE);
        *firstVertex = start / stride;
    } else {
        hr = ring.buffer->Lock(0, bytes, vertices, D3DLOCK_DISCARD);
        *firstVertex = 0;
    }
    *buffer = ring.buffer;
    ring.position = end;
    ring.locked = hr >= 0;
    return hr;
}

int32_t DynamicVertexBufferManager::Unlock(IDirect3DVertexBuffer9* buffer) {
    if (buffer == nullptr) return E_FAIL;
    for (Ring& ring : s_ring)
        if (ring.buffer == buffer) ring.locked = false;
    return buffer->Unlock();
}

void DynamicVertexBufferManager::NextFrame() {
    if (!s_initialized) return;
    for (Ring& ring : s_ring) ring.position = 0;
    s_current = (s_current + 1) % kNumInternalBuffers;
}

void DynamicVertexBufferManager::ReleaseResources() {
    if (!s_initialized) return;
    for (Entry* entry = s_list; entry != nullptr; entry = entry->next) {
        if (entry->buffer != nullptr) entry->buffer->Release();
        entry->buffer = nullptr;
        if (entry->owner != nullptr)
            *entry->owner = 0;
        else
            entry->inUse = 0;
    }
    for (Ring& ring : s_ring) ring.buffer = nullptr;
}

void DynamicVertexBufferManager::RestoreResources() {
    if (!s_initialized) return;
    for (Entry* entry = s_list; entry != nullptr; entry = entry->next) {
        if (!entry->inUse || entry->buffer != nullptr) continue;
        if (Create(*entry, entry->size) >= 0 && entry->owner != nullptr) *entry->owner = entry->buffer->GetHandle();
    }
    s_current = 0;
    if (s_ringSize == 0) return;
    for (uint32_t i = 0; i < kNumInternalBuffers; ++i) {
        Ring& ring = s_ring[i];
        ring.position = 0;
        if (Allocate(ring.size ? ring.size : s_ringSize, &ring.buffer, nullptr) < 0) {
            QV_PRINT(nullptr, "Failed to reacquire Direct3D VB for internal buffer %d of size %d\n", int(i),
                     int(ring.size));
            break;
        }
    }
}

void DynamicVertexBufferManager::Purge() {
    Entry** link = &s_list;
    while (Entry* entry = *link) {
        if (entry->inUse) {
            link = &entry->next;
            continue;
        }
        *link = entry->next;
        if (entry->owner != nullptr) *entry->owner = 0;
        if (entry->buffer != nullptr) {
            QV_PRINT(nullptr, "Purging %d bytes of Direct3D dynamic VertexBuffer\n", int(entry->size));
            entry->buffer->Release();
        }
        s_entries.Free(entry);
    }
}

}  // namespace qv::graphics
