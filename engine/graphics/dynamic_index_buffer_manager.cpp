// The dynamic index buffers and the per-frame pairs.
#include "engine/graphics/dynamic_index_buffer_manager.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"

namespace qv::graphics {
namespace {

using namespace d3d9;

// Keeps dynamic index buffers in one list per index width and writes per-frame indices into a pair
// of internal buffers per width. Lock appends behind the last write or switches to the other
// buffer of the pair, and NextFrame rewinds both. The internal buffers come from the same lists as
// those handed out by Allocate, but have no owner handle, and the lists treat them differently for
// that reason when the device is lost. ReleaseResources must run before RestoreResources, which
// makes the buffers again.
constexpr D3DFORMAT kFormats[2] = {D3DFMT_INDEX16, D3DFMT_INDEX32};
constexpr uint32_t kIndexSize[2] = {2, 4};

}  // namespace

// The slot picks the list, the pair, the current index and the index size alike. It is written
// only when the result is true.
bool DynamicIndexBufferManager::FormatSlot(D3DFORMAT format, uint32_t* slot) {
    if (format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32) {
        *slot = format == D3DFMT_INDEX16 ? 0 : 1;
        return true;
    }
    QV_FAIL_MSG("Only D3DFMT_INDEX16 and D3DFMT_INDEX32 are valid formats");
    return false;
}

// Passed to the lists as their creator. Discard and no-overwrite locks need D3DUSAGE_DYNAMIC,
// which in turn rules out the managed pool. Without a device the result is E_FAIL.
int32_t DynamicIndexBufferManager::Create(uint32_t byteSize, uint32_t format, IDirect3DIndexBuffer9** out) {
    IDirect3DDevice9* device = D3D9ActiveState::m_d3d9Device;
    const D3DFORMAT indexFormat = static_cast<D3DFORMAT>(format);
    const HRESULT hr = device != nullptr ? device->CreateIndexBuffer(byteSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                     indexFormat, D3DPOOL_DEFAULT, out)
                                         : E_FAIL;
    if (hr < 0) QV_PRINT(nullptr, "Failed to create the index buffer\n");
    return hr;
}

bool DynamicIndexBufferManager::Initialize() {
    if (s_initialized) {
        QV_PRINT(nullptr, "DynamicIndexBufferManager has already been initialized\n");
        return false;
    }
    if (!s_entries.Initialize(static_cast<uint32_t>(List::EntrySize()), 4)) return false;
    // Set before the internal buffers are made, because Allocate refuses to work until then. If
    // one of them fails, the flag stays set, so Release still cleans up and another Initialize is
    // refused until it has.
    s_initialized = true;
    for (uint32_t slot = 0; slot < 2; ++slot) s_lists[slot].Open(&s_entries, Create, kFormats[slot]);
    s_current[0] = s_current[1] = 0;
    for (auto& pair : s_ring)
        for (Ring& r : pair) r = {};
    s_indexCount = s_settingIndexCount;
    if (s_indexCount == 0) {
        QV_PRINT(nullptr,
                 "DynamicIndexBufferManager did not create an internal set of IndexBuffers since the number of "
                 "indices to use was set to zero\n");
        return true;
    }
    for (uint32_t slot = 0; slot < 2; ++slot)
        for (uint32_t i = 0; i < 2; ++i) {
            // With the default of 256 indices this gives 512 bytes for 16-bit and 1024 bytes for
            // 32-bit indices.
            const uint32_t bytes = s_indexCount * kIndexSize[slot];
            if (Allocate(bytes, kFormats[slot], &s_ring[slot][i].buffer, nullptr) < 0) {
                QV_PRINT(nullptr, slot == 0 ? "Failed to allocate 16-bit internal buffer %d of size %d\n"
                                            : "Failed to allocate 32-bit internal buffer %d of size %d\n",
                         int(i), int(bytes));
                return false;
            }
            s_ring[slot][i].size = bytes;
        }
    return true;
}

void DynamicIndexBufferManager::Release() {
    if (!s_initialized) return;
    // The pairs only borrow their buffers; Close releases them. The lists must close before
    // s_entries goes, since they give their entries back to it.
    for (auto& pair : s_ring)
        for (Ring& r : pair) r = {};
    for (List& list : s_lists) list.Close();
    s_entries.Release();
    s_initialized = false;
}

int32_t DynamicIndexBufferManager::Allocate(uint32_t byteSize, D3DFORMAT format, IDirect3DIndexBuffer9** out,
                                            uint32_t* owner) {
    QV_ASSERT_MSG(byteSize, "Zero is an invalid size");
    uint32_t slot = 0;
    if (!s_initialized || byteSize == 0 || out == nullptr || !FormatSlot(format, &slot)) return E_FAIL;
    return s_lists[slot].Allocate(byteSize, out, owner);
}

// The device buffer is not released here: its entry is marked free and kept for a later Allocate.
// A buffer found in neither list is ignored.
void DynamicIndexBufferManager::Free(IDirect3DIndexBuffer9* buffer) {
    for (List& list : s_lists)
        if (list.Free(buffer)) return;
}

int32_t DynamicIndexBufferManager::Lock(D3DFORMAT format, uint32_t count, IDirect3DIndexBuffer9** buffer,
                                        void** indices, uint32_t* firstIndex) {
    QV_ASSERT_MSG(count > 0, "Zero is an invalid number of indices");
    QV_ASSERT_MSG(indices, "Invalid pointer to return the start of the index data");
    uint32_t slot = 0;
    if (count == 0 || indices == nullptr || buffer == nullptr || firstIndex == nullptr || !FormatSlot(format, &slot))
        return E_FAIL;
    if (!s_initialized || s_indexCount == 0) {
        QV_PRINT(nullptr, "No internal dynamic IndexBuffers have been created\n");
        return E_OUTOFMEMORY;
    }
    // Multiplied in 64 bits, since 0x80000000 16-bit indices would wrap to 0 bytes and pass the
    // size checks.
    const uint64_t wanted = uint64_t(count) * kIndexSize[slot];
    if (wanted > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    const uint32_t bytes = uint32_t(wanted);
    uint32_t& current = s_current[slot];
    uint32_t start = s_ring[slot][current].position;
    // Say both buffers hold 512 bytes and 200 are wanted. With the current one at 400, the request
    // would end at 600, so the other is tried: at 100 it takes the data there, at 400 it is
    // restarted from 0.
    if (uint64_t(start) + bytes > s_ring[slot][current].size) {
        const uint32_t other = current ^ 1;
        if (uint64_t(s_ring[slot][other].position) + bytes <= s_ring[slot][other].size) {
            current = other;
            start = s_ring[slot][current].position;
        } else {
            current = other;
            start = 0;
        }
    }
    Ring& ring = s_ring[slot][current];
    // Only reached with start 0, as a buffer with enough room is never smaller than the request.
    // The old buffer goes back to the list first, so its entry can be remade at the new size.
    if (ring.size < bytes) {
        if (ring.buffer != nullptr) Free(ring.buffer);
        ring.buffer = nullptr;
        const HRESULT hr = Allocate(bytes, format, &ring.buffer, nullptr);
        if (hr < 0) {
            QV_PRINT(nullptr, "Failed to re-allocate a dynamic index buffer to %d bytes\n", int(bytes));
            return hr;
        }
        ring.size = bytes;
        ring.position = 0;
        start = 0;
    }
    // Null after a failed enlargement, or between ReleaseResources and RestoreResources.
    if (ring.buffer == nullptr) return E_OUTOFMEMORY;
    // Offset 0 discards, so Direct3D can supply fresh memory while earlier draws still read the
    // old. Any later offset promises not to touch what was already written, which holds because
    // position only grows until a restart.
    const HRESULT hr = ring.buffer->Lock(start, bytes, indices, start > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD);
    *firstIndex = start / kIndexSize[slot];
    *buffer = ring.buffer;
    ring.position = start + bytes;
    return hr;
}

int32_t DynamicIndexBufferManager::Unlock(IDirect3DIndexBuffer9* buffer) {
    return buffer != nullptr ? buffer->Unlock() : E_FAIL;
}

void DynamicIndexBufferManager::NextFrame() {
    if (!s_initialized) return;
    for (uint32_t slot = 0; slot < 2; ++slot) {
        // Position 0 makes the first lock of each buffer in the new frame a discard.
        for (Ring& r : s_ring[slot]) r.position = 0;
        s_current[slot] ^= 1;
    }
}

void DynamicIndexBufferManager::ReleaseResources() {
    if (!s_initialized) return;
    for (List& list : s_lists) list.ReleaseBuffers();
    // The lists have already released these buffers. The sizes stay, so that RestoreResources can
    // bring back an enlarged buffer at its enlarged size.
    for (auto& pair : s_ring)
        for (Ring& r : pair) r.buffer = nullptr;
}

void DynamicIndexBufferManager::RestoreResources() {
    if (!s_initialized) return;
    // Remakes the owned buffers and updates their owners' handles. The internal ones have no
    // owner, so ReleaseBuffers marked their entries free, and the Allocate calls below take such
    // entries again.
    for (List& list : s_lists) list.RestoreBuffers();
    s_current[0] = s_current[1] = 0;
    if (s_indexCount == 0) return;
    for (uint32_t slot = 0; slot < 2; ++slot)
        for (uint32_t i = 0; i < 2; ++i) {
            Ring& r = s_ring[slot][i];
            r.position = 0;
            if (Allocate(r.size ? r.size : s_indexCount * kIndexSize[slot], kFormats[slot], &r.buffer, nullptr) < 0) {
                QV_PRINT(nullptr, slot == 0 ? "Failed to reacquire 16-bit internal buffer %d of size %d\n"
                                            : "Failed to reacquire 32-bit internal buffer %d of size %d\n",
                         int(i), int(s_indexCount));
                return;
            }
        }
}

// The internal buffers are in use and stay. What goes are freed entries, such as those left by
// Free.
void DynamicIndexBufferManager::Purge() {
    for (uint32_t slot = 0; slot < 2; ++slot) {
        s_lists[slot].Purge("Purging %d bytes of Direct3D dynamic IndexBuffer (stride %d)\n", kIndexSize[slot]);
    }
}

}  // namespace qv::graphics
