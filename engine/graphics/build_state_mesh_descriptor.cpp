// The vertex descriptor of a mesh's streams, made for a build state.
#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/build_state.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {

// Gathers the vertex elements of a mesh's buffers into one newly allocated descriptor. The element
// count fixes the allocation size, then each buffer's elements are copied in stream order between
// Lock and Unlock. The result is null without a mesh, when the count is zero or above
// QVGMAXELEMENTS, or when allocation fails.
VertexDescriptor* BuildState::D3D9CreateVertexDescriptorFromMesh(const Mesh* mesh) {
    QV_ASSERT_MSG(mesh != nullptr, "mesh != NULL");
    if (mesh == nullptr) return nullptr;
    const uint32_t count = mesh->GetNumVertexElements();
    if (count == 0 || count > QVGMAXELEMENTS) return nullptr;
    const ResourceDescriptor descriptor = VertexDescriptor::GetResourceDescriptor(count);
    IResourceAllocator* allocator = GetDefaultAllocator();
    void* memory = allocator->Alloc(descriptor.GetSize(), "qv::graphics::BuildState::D3D9CreateVertexDescriptorFromMesh",
                                    0, descriptor.GetAlignment());
    if (memory == nullptr) return nullptr;
    VertexDescriptor* vdesc = VertexDescriptor::Initialize(Resource(memory), count, nullptr);
    vdesc->Lock(VertexDescriptor::LOCK_WRITE);
    uint32_t next = 0;
    for (uint32_t stream = 0; stream < mesh->GetNumVertexBuffers(); ++stream) {
        const VertexBuffer* buffer = mesh->GetVertexBuffer(stream);
        const VertexDescriptor* currentDesc = buffer != nullptr ? buffer->GetVertexDescriptor() : nullptr;
        QV_ASSERT_MSG(currentDesc != nullptr, "currentDesc != NULL");
        if (currentDesc == nullptr) continue;
        // The bound on next keeps writes inside the count elements allocated above, even if the
        // buffers together list more.
        for (uint32_t i = 0; i < currentDesc->GetNumElements() && next < count; ++i) {
            VertexDescriptor::Element& element = vdesc->GetElement(next++);
            element = currentDesc->GetElementConst(i);
            // The copied stream number gives way to the buffer's index in this mesh: elements from
            // buffer 2 get stream 2, even when buffer 1 was skipped.
            element.stream = uint16_t(stream);
        }
    }
    vdesc->Unlock();
    return vdesc;
}

}  // namespace qv::graphics
