// Index buffers: ranges from the managers, locks, the vertex range scan.
#include "engine/graphics/index_buffer.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dynamic_index_buffer_manager.h"
#include "engine/graphics/static_buffer_manager.h"
#include "platform/d3d9/d3d9_handles.h"

namespace qv::graphics {
namespace {
using namespace d3d9;
}  // namespace

// Covers only the IndexBuffer record. The indices live in a device buffer that Initialize obtains,
// so the size is the same for any index count.
ResourceDescriptor IndexBuffer::GetResourceDescriptor([[maybe_unused]] const IndexDescriptor* iDes, uint32_t,
                                                      [[maybe_unused]] uint32_t numIndices, uint32_t, uint32_t) {
    QV_ASSERT_MSG(iDes, "Index descriptor is invalid");
    QV_ASSERT_MSG(numIndices, "Cannot pass zero as a number of indices");
    return ResourceDescriptor(sizeof(IndexBuffer), 4);
}

// Constructs the record in the caller's memory and obtains device storage for the indices. It
// returns null for a missing descriptor or memory, zero indices, a size beyond 32 bits or a failed
// allocation; the memory remains the caller's in each case.
IndexBuffer* IndexBuffer::Initialize(const Resource& resource, const IndexDescriptor* iDes, uint32_t,
                                     uint32_t numIndices, uint32_t usage, uint32_t primType) {
    QV_ASSERT_MSG(iDes, "Index descriptor is invalid");
    void* memory = resource.GetMainMemory();
    if (iDes == nullptr || memory == nullptr || numIndices == 0) return nullptr;
    IndexBuffer* ib = new (memory) IndexBuffer();
    ib->m_numIndices = numIndices;
    ib->m_usage = usage;
    ib->m_fmt = iDes->format;
    ib->m_primType = primType;
    // Multiplied in 64 bits so that a large count is refused rather than wrapped: 0x40000000
    // indices of 4 bytes make 0x100000000 bytes, which would be 0 in 32 bits.
    const uint64_t wanted = uint64_t(numIndices) * ib->IndexSize();
    if (wanted > 0xFFFFFFFFu) return nullptr;
    const uint32_t bytes = uint32_t(wanted);
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (ib->IsDynamic()) {
        const HRESULT hr =
            DynamicIndexBufferManager::Allocate(bytes, static_cast<D3DFORMAT>(ib->m_fmt), &buffer, &ib->m_buffer);
        if (hr < 0) {
            QV_PRINT(nullptr, "Dynamic index buffer allocation failed, with error code 0x%x\n", unsigned(hr));
            return nullptr;
        }
    } else {
        // A static buffer is a range that may sit inside a larger shared buffer, starting at
        // m_firstIndex. The two bits masked off are not passed on as usage; kUsageUnshared goes in
        // as the separate sharing argument instead. Release must mask the usage the same way.
        const HRESULT hr = IndexBufferManager::Allocate(ib->IndexSize(), usage & ~((1u << 22) | kUsageUnshared), bytes,
                                                        !(usage & kUsageUnshared), &buffer, &ib->m_firstIndex);
        if (hr < 0) {
            QV_PRINT(nullptr, "Index buffer creation failed, with error code 0x%x\n", unsigned(hr));
            return nullptr;
        }
    }
    // The record keeps a handle, not a pointer. Lock, Unlock and Release look it up again through
    // D3D9GetBuffer and check the result for null.
    ib->m_buffer = buffer->GetHandle();
    return ib;
}

IndexBuffer* IndexBuffer::Initialize(void* memory, uint32_t size, const IndexDescriptor* iDes, uint32_t numPrims,
                                     uint32_t numIndices, uint32_t usage, uint32_t primType) {
    QV_REPORT_DEPRECATED("Use the IndexBuffer::Initialize() function that takes a Resource reference");
    const uint32_t needed = GetResourceDescriptor(iDes, numPrims, numIndices, usage, primType).GetSize();
    QV_ASSERT(size >= needed);
    // Memory too small for the record is not written.
    if (size < needed) return nullptr;
    return Initialize(Resource(memory), iDes, numPrims, numIndices, usage, primType);
}

void IndexBuffer::D3D9ReleaseResources() {
    QV_REPORT_DEPRECATED("Use DynamicIndexBufferManager::ReleaseResources() instead");
    DynamicIndexBufferManager::ReleaseResources();
}

void IndexBuffer::D3D9RestoreResources() {
    QV_REPORT_DEPRECATED("Use DynamicIndexBufferManager::RestoreResources() instead");
    DynamicIndexBufferManager::RestoreResources();
}

IDirect3DIndexBuffer9* IndexBuffer::D3D9GetBuffer() const {
    return static_cast<IDirect3DIndexBuffer9*>(LookupHandle(m_buffer));
}

// Maps this buffer's own range and returns this, or null on failure. Each successful Lock needs an
// Unlock with the same LockedIndexBuffer.
IndexBuffer* IndexBuffer::Lock(uint32_t lockFlags, LockedIndexBuffer& locked) {
    QV_ASSERT_MSG(lockFlags & (QVGINDEXBUFFERLOCK_READ | QVGINDEXBUFFERLOCK_WRITE),
                  "Lock flags are invalid; specify at least QVGINDEXBUFFERLOCK_READ or QVGINDEXBUFFERLOCK_WRITE");
    // Reset before anything can fail, so after a failed lock the indices pointer is null and
    // Unlock refuses the record.
    locked = LockedIndexBuffer{nullptr, m_fmt, lockFlags};
    DWORD flags = 0;
    const bool discard = lockFlags & QVGINDEXBUFFERLOCK_DISCARD;
    const bool noOverwrite = lockFlags & QVGINDEXBUFFERLOCK_NOOVERWRITE;
    if (lockFlags & QVGINDEXBUFFERLOCK_WRITE) {
        if (m_usage & D3DUSAGE_DYNAMIC) {
            QV_ASSERT_MSG(!(discard && noOverwrite),
                          "Cannot specify both QVGINDEXBUFFERLOCK_DISCARD and QVGINDEXBUFFERLOCK_NOOVERWRITE");
            // Where asserts are compiled out and both flags are given, discard wins.
            if (discard) flags |= D3DLOCK_DISCARD;
            else if (noOverwrite) flags |= D3DLOCK_NOOVERWRITE;
        } else {
            // Direct3D accepts discard and no-overwrite only on dynamic buffers, so here they are
            // reported and not passed on.
            QV_ASSERT_MSG(!discard, "Can only use the discard flag on a dynamic index buffer");
            QV_ASSERT_MSG(!noOverwrite, "Can only use the no-overwrite flag on a dynamic index buffer");
        }
    } else {
        QV_ASSERT_MSG(!discard, "Discarding the index buffer contents makes no sense for a read only lock");
        QV_ASSERT_MSG(!noOverwrite, "Index buffer contents no-overwrite makes no sense for a read only lock");
        // Direct3D does not allow a read-only lock on a write-only buffer, so such a buffer is
        // locked without the flag.
        if (!(m_usage & D3DUSAGE_WRITEONLY)) flags |= D3DLOCK_READONLY;
    }
    IDirect3DIndexBuffer9* buffer = D3D9GetBuffer();
    if (buffer == nullptr) return nullptr;
    void* data = nullptr;
    // Offset and size are in bytes and cover only this buffer's range. With m_firstIndex 300 and
    // 60 indices of 2 bytes, the lock starts at byte 600 and spans 120 bytes.
    const HRESULT hr = buffer->Lock(m_firstIndex * IndexSize(), m_numIndices * IndexSize(), &data, flags);
    if (hr < 0) {
        QV_PRINT(nullptr, "IndexBuffer Lock failed with D3D error 0x%x\n", unsigned(hr));
        return nullptr;
    }
    if (data == nullptr) {
        QV_PRINT(nullptr, "IndexBuffer Lock returned an invalid memory pointer\n");
        // The device did take the lock, so it is given back before the failure is returned.
        buffer->Unlock();
        return nullptr;
    }
    locked.indices = data;
    return this;
}

IndexBuffer* IndexBuffer::Unlock(LockedIndexBuffer& locked) {
    QV_ASSERT_MSG(locked.indices, "Index buffer is not currently locked.");
    IDirect3DIndexBuffer9* buffer = D3D9GetBuffer();
    if (buffer == nullptr || locked.indices == nullptr) return nullptr;
    const HRESULT hr = buffer->Unlock();
    if (hr < 0) {
        QV_PRINT(nullptr, "IndexBuffer failed to unlock with D3D error 0x%x\n", unsigned(hr));
        return nullptr;
    }
    // Cleared only on success, so a second Unlock with the same record returns null without
    // reaching the device.
    locked = LockedIndexBuffer();
    return this;
}

// Scans the indices under a read lock for the smallest and largest vertex number. When no index is
// read, because the range is empty or the lock failed, the outputs are 0xFFFFFFFF and 0; a minimum
// above the maximum is the sign of that, as the return value is true in either case.
bool IndexBuffer::ComputeMinAndMaxVertex(uint32_t first, uint32_t count, uint32_t* minimum, uint32_t* maximum) {
    uint32_t lo = 0xFFFFFFFF, hi = 0;
    LockedIndexBuffer locked;
    [[maybe_unused]] const bool lockedOk = Lock(QVGINDEXBUFFERLOCK_READ, locked) != nullptr;
    QV_ASSERT_MSG(lockedOk, "IndexBuffer::Lock failed");
    QV_ASSERT_MSG(m_fmt == D3DFMT_INDEX16 || m_fmt == D3DFMT_INDEX32,
                  "Index descriptor format was 0x%x, expecting D3DFMT_INDEX16 (0x%x) or D3DFMT_INDEX32 (0x%x)",
                  unsigned(m_fmt), unsigned(D3DFMT_INDEX16), unsigned(D3DFMT_INDEX32));
    if (locked.indices != nullptr) {
        // Only indices inside the range are read.
        const uint32_t end = first < m_numIndices ? (count < m_numIndices - first ? first + count : m_numIndices) : first;
        // Positions count from the start of this buffer's range, since Lock has already applied
        // m_firstIndex. The end is clamped by subtraction so that first + count cannot overflow:
        // with 100 indices, first 90 and count 0xFFFFFFFF, it is 100.
        for (uint32_t i = first; i < end; ++i) {
            const uint32_t v = m_fmt == D3DFMT_INDEX16 ? static_cast<const uint16_t*>(locked.indices)[i]
                                                       : static_cast<const uint32_t*>(locked.indices)[i];
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        [[maybe_unused]] const bool unlocked = Unlock(locked) != nullptr;
        QV_ASSERT_MSG(unlocked, "IndexBuffer::Unlock failed");
    }
    // Either output may be null when the caller does not need it.
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
    return true;
}

void IndexBuffer::D3D9ComputeMinVertexAndVertexRange(uint32_t first, uint32_t count, uint32_t* minimum,
                                                     uint32_t* range) {
    QV_REPORT_DEPRECATED("");
    uint32_t lo = 0, hi = 0;
    ComputeMinAndMaxVertex(first, count, &lo, &hi);
    if (minimum) *minimum = lo;
    // The range counts both ends: indices from 4 to 9 give a minimum of 4 and a range of 6.
    if (range) *range = hi - lo + 1;
}

// Returns the device storage to the manager it came from. The record itself is not freed; its
// memory belongs to whoever passed it to Initialize.
void IndexBuffer::Release() {
    IDirect3DIndexBuffer9* buffer = D3D9GetBuffer();
    if (buffer != nullptr) {
        // A bound buffer is taken off the device and out of the active state before it is freed;
        // otherwise both would still refer to storage that has been given back.
        if (D3D9ActiveState::m_indexBuffer == buffer) {
            D3D9ActiveState::m_indexBuffer = nullptr;
            if (D3D9ActiveState::m_d3d9Device) D3D9ActiveState::m_d3d9Device->SetIndices(nullptr);
        }
        if (IsDynamic())
            DynamicIndexBufferManager::Free(buffer);
        else
            IndexBufferManager::Free(IndexSize(), m_usage & ~((1u << 22) | kUsageUnshared), m_numIndices * IndexSize(),
                                     buffer, m_firstIndex * IndexSize());
    }
    m_buffer = 0;
}

}  // namespace qv::graphics
