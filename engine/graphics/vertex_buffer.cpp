// Vertex buffers: their ranges from the managers, locks and release.
#include "engine/graphics/vertex_buffer.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/static_buffer_manager.h"
#include "engine/graphics/vertex_descriptor.h"
#include "platform/d3d9/d3d9_handles.h"

namespace qv::graphics {
namespace {

using namespace d3d9;
// Builds vertex buffer objects in memory supplied by the caller and backs each with a range of a
// Direct3D buffer. Both ways of initialising meet in Create, which turns the type bits into usage
// flags and asks the dynamic or the static manager for the range. The object keeps a handle that
// is looked up again for each lock, unlock and release. Release works out the static range from
// the stored stride, count, first vertex and usage, so these must stay as Create set them.
constexpr uint32_t kStreamOffsetCaps = 0x1;  // D3DDEVCAPS2_STREAMOFFSET

}  // namespace

ResourceDescriptor VertexBuffer::GetResourceDescriptor(const VertexDescriptor* vdesc, uint32_t numVertices,
                                                       uint32_t type) {
    QV_ASSERT_MSG(vdesc, "Vertex descriptor is invalid");
    QV_ASSERT_MSG(numVertices, "Specifying zero vertices is invalid");
    return D3D9GetResourceDescriptor(vdesc ? numVertices * vdesc->GetStride() : 0, type);
}

// Size and type are only checked by the assertions. The memory asked for is that of the object
// alone, because the vertices live in the Direct3D buffer.
ResourceDescriptor VertexBuffer::D3D9GetResourceDescriptor([[maybe_unused]] uint32_t size,
                                                           [[maybe_unused]] uint32_t type) {
    QV_ASSERT_MSG(size, "Specifying zero byte size is invalid");
    QV_ASSERT_MSG(type < TYPE_MAX, "Type specification is invalid, %d", int(type));
    return ResourceDescriptor(sizeof(VertexBuffer), 4);
}

VertexBuffer* VertexBuffer::Initialize(const Resource& resource, const VertexDescriptor* vdesc, uint32_t numVertices,
                                       uint32_t type) {
    QV_ASSERT(vdesc);
    if (vdesc == nullptr) return nullptr;
    return Create(resource, vdesc, numVertices, vdesc->GetStride(), type);
}

// Treats the size as a count of one-byte vertices without a descriptor: 4096 bytes become 4096
// vertices of stride 1. The first vertex of such a buffer is therefore a byte offset.
VertexBuffer* VertexBuffer::D3D9Initialize(const Resource& resource, uint32_t size, uint32_t type) {
    return Create(resource, nullptr, size, 1, type);
}

VertexBuffer* VertexBuffer::Initialize(void* memory, const VertexDescriptor* vdesc, uint32_t numVertices,
                                       uint32_t type) {
    QV_REPORT_DEPRECATED("Use the VertexBuffer::Initialize() function that takes a Resource reference");
    return Initialize(Resource(memory), vdesc, numVertices, type);
}

void VertexBuffer::D3D9ReleaseResources() {
    QV_REPORT_DEPRECATED("Use DynamicVertexBufferManager::ReleaseResources() instead");
    DynamicVertexBufferManager::ReleaseResources();
}

void VertexBuffer::D3D9RestoreResources() {
    QV_REPORT_DEPRECATED("Use DynamicVertexBufferManager::RestoreResources() instead");
    DynamicVertexBufferManager::RestoreResources();
}

// Returns null for a zero count or stride, an invalid type, missing memory or a failed allocation.
// The assertions report bad arguments, and the test after them also stops the call.
VertexBuffer* VertexBuffer::Create(const Resource& resource, const VertexDescriptor* vdesc, uint32_t count,
                                   uint32_t stride, uint32_t type) {
    QV_ASSERT(count);
    QV_ASSERT(type < TYPE_MAX);
    void* vertexBuffer = resource.GetMainMemory();
    QV_ASSERT(vertexBuffer);
    if (count == 0 || type >= TYPE_MAX || vertexBuffer == nullptr || stride == 0) return nullptr;
    // The low two bits hold the access type. A value of 3 sets both the dynamic and the read bit,
    // which is refused.
    const uint32_t access = type & 3;
    QV_ASSERT_MSG(access != 3, "Cannot use VertexBuffer::TYPE_DYNAMIC with VertexBuffer::TYPE_READ");
    if (access == 3) return nullptr;
    // Dynamic buffers are also write-only, readable ones get no flag, and the rest are write-only.
    // D3D9Lock depends on this when it chooses its flags.
    uint32_t usage = access == TYPE_DYNAMIC ? (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY)
                     : access == TYPE_READ  ? 0u
                                            : uint32_t(D3DUSAGE_WRITEONLY);
    if (type & TYPE_NEEDSSTREAMOFFSET) usage |= kUsageNeedsStreamOffset;
    if (type & TYPE_UNSHARED) usage |= kUsageUnshared;
    VertexBuffer* vb = new (vertexBuffer) VertexBuffer();
    vb->m_descriptor = ObjectRef::Of(vdesc);
    vb->m_numVertices = count;
    vb->m_usage = usage;
    vb->m_stride = uint8_t(stride);
    const uint32_t bytes = count * stride;
    // The two kUsage bits are for this class only and are removed before Direct3D sees the usage.
    // Release removes the same bits, since the static manager finds the entry by exact usage.
    const uint32_t d3dUsage = usage & ~(kUsageNeedsStreamOffset | kUsageUnshared);
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (usage & D3DUSAGE_DYNAMIC) {
        const HRESULT hr = DynamicVertexBufferManager::Allocate(bytes, &buffer, &vb->m_buffer);
        if (hr < 0) {
            QV_PRINT(nullptr, "Dynamic vertex buffer allocation failed, with error code 0x%x\n", unsigned(hr));
            return nullptr;
        }
    } else {
        // A buffer that needs stream offsets may share only if the device supports them; otherwise
        // it gets its own buffer and starts at vertex 0. The unshared flag rules out sharing on
        // any device.
        const bool streamOffsets = (DevCapsManager::GetD3DCAPS9().DevCaps2 & kStreamOffsetCaps) != 0;
        const bool shareable = !(usage & kUsageUnshared) && (!(usage & kUsageNeedsStreamOffset) || streamOffsets);
        const HRESULT hr =
            VertexBufferManager::Allocate(stride, d3dUsage, bytes, shareable, &buffer, &vb->m_firstVertex);
        if (hr < 0) {
            QV_PRINT(nullptr, "Managed vertex buffer creation failed with error code 0x%x\n", unsigned(hr));
            return nullptr;
        }
    }
    vb->m_buffer = buffer->GetHandle();
    return vb;
}

// Callers treat a null result as having no buffer.
IDirect3DVertexBuffer9* VertexBuffer::D3D9GetBuffer() const {
    return static_cast<IDirect3DVertexBuffer9*>(LookupHandle(m_buffer));
}

uint32_t VertexBuffer::D3D9GetMaxVertexIndex() { return DevCapsManager::GetD3DCAPS9().MaxVertexIndex; }

// Returns a pointer to the locked bytes, or null on failure. The offset goes to Direct3D
// unchanged, so it counts from the start of the whole buffer and not from this object's range:
// with stride 12 and first vertex 100, the range begins at byte 1200.
void* VertexBuffer::D3D9Lock(uint32_t lockFlags, uint32_t offset, uint32_t size) {
    QV_ASSERT_MSG(size, "Must specify a non-zero size to lock");
    QV_ASSERT_MSG(m_lockFlags == 0, "Cannot lock a previously locked vertex buffer");
    // One of the two bits is needed because they are what m_lockFlags stores, and zero there means
    // unlocked.
    QV_ASSERT_MSG(lockFlags & (QVGVERTEXBUFFERLOCK_READ | QVGVERTEXBUFFERLOCK_WRITE), "Lock flags are invalid");
    QV_ASSERT_MSG((lockFlags & (QVGVERTEXBUFFERLOCK_DISCARD | QVGVERTEXBUFFERLOCK_NOOVERWRITE)) !=
                      (QVGVERTEXBUFFERLOCK_DISCARD | QVGVERTEXBUFFERLOCK_NOOVERWRITE),
                  "QVGVERTEXBUFFERLOCK_DISCARD and QVGVERTEXBUFFERLOCK_NOOVERWRITE flags are incompatible");
    IDirect3DVertexBuffer9* buffer = D3D9GetBuffer();
    if (buffer == nullptr || size == 0 || m_lockFlags != 0) return nullptr;
    DWORD flags = 0;
    // Direct3D does not allow a read-only lock on a write-only buffer, so the flag is left out for
    // those even if the caller only reads.
    if (!(lockFlags & QVGVERTEXBUFFERLOCK_WRITE) && !(m_usage & D3DUSAGE_WRITEONLY)) flags |= D3DLOCK_READONLY;
    if (lockFlags & QVGVERTEXBUFFERLOCK_DISCARD) flags |= D3DLOCK_DISCARD;
    if (lockFlags & QVGVERTEXBUFFERLOCK_NOOVERWRITE) flags |= D3DLOCK_NOOVERWRITE;
    void* data = nullptr;
    const HRESULT hr = buffer->Lock(offset, size, &data, flags);
    if (hr < 0) {
        QV_PRINT(nullptr, "VertexBuffer Lock failed with D3D error 0x%x\n", unsigned(hr));
        return nullptr;
    }
    if (data == nullptr) {
        QV_PRINT(nullptr, "VertexBuffer Lock returned an invalid memory pointer\n");
        // The lock itself succeeded, so it is undone here: m_lockFlags is still zero, and Unlock
        // would refuse to do it.
        buffer->Unlock();
        return nullptr;
    }
    m_lockFlags = uint8_t(lockFlags & (QVGVERTEXBUFFERLOCK_READ | QVGVERTEXBUFFERLOCK_WRITE));
    return data;
}

// Returns this object, or null if it was not locked, has no buffer or Direct3D fails. After such a
// failure the flags stay set, so the object still counts as locked.
VertexBuffer* VertexBuffer::Unlock() {
    QV_ASSERT_MSG(m_lockFlags != 0, "Vertex buffer is not currently locked.");
    IDirect3DVertexBuffer9* buffer = D3D9GetBuffer();
    if (buffer == nullptr || m_lockFlags == 0) return nullptr;
    const HRESULT hr = buffer->Unlock();
    if (hr < 0) {
        QV_PRINT(nullptr, "VertexBuffer failed to unlock with D3D error 0x%x\n", unsigned(hr));
        return nullptr;
    }
    m_lockFlags = 0;
    return this;
}

// Ends any open lock, unbinds the buffer from the streams and only then gives the range back, so
// neither outlives this object's claim on it. The memory holding the object is not freed.
void VertexBuffer::Release() {
    IDirect3DVertexBuffer9* buffer = D3D9GetBuffer();
    if (buffer != nullptr) {
        if (m_lockFlags != 0) {
            buffer->Unlock();
            m_lockFlags = 0;
        }
        for (uint32_t i = 0; i < QVGDRIVER_MAX_STREAMS; ++i) {
            // Streams are matched by Direct3D buffer, so one set to another range of the same
            // shared buffer is cleared too. The recorded stream and the device are reset together
            // to keep them in step.
            if (D3D9ActiveState::m_streams[i].buffer != buffer) continue;
            D3D9ActiveState::m_streams[i] = {};
            if (D3D9ActiveState::m_d3d9Device) D3D9ActiveState::m_d3d9Device->SetStreamSource(i, nullptr, 0, 0);
        }
        // The static manager takes bytes: stride 12, 100 vertices and first vertex 50 give back
        // 1200 bytes at offset 600. The dynamic manager needs only the buffer.
        if (m_usage & D3DUSAGE_DYNAMIC)
            DynamicVertexBufferManager::Free(buffer);
        else
            VertexBufferManager::Free(m_stride, m_usage & ~(kUsageNeedsStreamOffset | kUsageUnshared),
                                      m_stride * m_numVertices, buffer, m_stride * m_firstVertex);
    }
    m_buffer = 0;
    ObjectRef::Forget(this);
}

}  // namespace qv::graphics
