// Arena callbacks of vertex and index buffers. The stored record names its
// descriptor and a raw block with the buffer's contents by id; the device
// handle and the range's place in a shared buffer mean nothing in another
// process and are stored as 0. A load creates the buffer anew and fills it
// from the block, which stays in the arena; a dynamic buffer is left empty,
// but its record must still name a block of its size.
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/index_buffer.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {

using core::arena::ArenaIterator;
using core::arena::UnfixContextImpl;

core::arena::UnfixContextImpl* VertexBuffer::Unfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* self = static_cast<VertexBuffer*>(object);
    const uint32_t bytes = uint32_t(self->m_stride) * self->m_numVertices;
    uint32_t block = 0;
    uint8_t* data = core::arena::ArenaDataBlockForUnfix(context, self->m_data, bytes, &block);
    if (data != nullptr && !(self->m_usage & d3d9::D3DUSAGE_DYNAMIC)) {
        const void* source = self->D3D9Lock(QVGVERTEXBUFFERLOCK_READ, self->m_stride * self->m_firstVertex, bytes);
        QV_ASSERT_MSG(source, "Unable to lock the vertex buffer");
        if (source != nullptr) {
            std::memcpy(data, source, bytes);
            self->Unlock();
        }
    }
    self->m_data = block;
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(self, sizeof *self);
    self->m_descriptor = core::ref::Ref32<VertexDescriptor>::FromHandle(
        self->m_descriptor.IsNull() ? core::arena::kNullObjectId : context->arena->RefToId(self->m_descriptor));
    self->m_data = context->arena->RefToId(block);
    self->m_buffer = 0;
    self->m_firstVertex = 0;
    self->m_lockFlags = 0;
    return context;
}

void VertexBuffer::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool VertexBuffer::Fixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<VertexBuffer*>(object);
    // Nothing of the saving process is released by a destruct after a refusal.
    self->m_buffer = 0;
    self->m_lockFlags = 0;
    uint32_t descriptorField = self->m_descriptor.GetHandle();
    const bool described =
        core::arena::ArenaFixupTypedId(iterator, descriptorField, QVGOBJECTTYPE_VDES, true, "vertex descriptor");
    self->m_descriptor = core::ref::Ref32<VertexDescriptor>::FromHandle(descriptorField);
    const uint64_t bytes = uint64_t(self->m_stride) * self->m_numVertices;
    const bool dynamic = (self->m_usage & d3d9::D3DUSAGE_DYNAMIC) != 0;
    if (!described || bytes == 0 || bytes > 0x7FFFFFFF ||
        (dynamic && !(self->m_usage & d3d9::D3DUSAGE_WRITEONLY))) {
        QV_PRINT(nullptr, "Vertex buffer record in the arena is damaged\n");
        self->m_data = 0;
        return false;
    }
    // A save writes a block of the buffer's size for dynamic buffers too
    // (their contents are not kept): that block is what bounds the device
    // buffer a damaged record can ask for.
    const uint8_t* data = core::arena::ArenaDataBlockForFixup(iterator, self->m_data, uint32_t(bytes), "vertex");
    if (data == nullptr) return false;
    uint32_t type = dynamic ? uint32_t(TYPE_DYNAMIC) : (self->m_usage & d3d9::D3DUSAGE_WRITEONLY) ? 0u : uint32_t(TYPE_READ);
    if (self->m_usage & kUsageNeedsStreamOffset) type |= TYPE_NEEDSSTREAMOFFSET;
    if (self->m_usage & kUsageUnshared) type |= TYPE_UNSHARED;
    const core::ref::Ref32<VertexDescriptor> descriptor = self->m_descriptor;
    const uint32_t block = self->m_data;
    const uint32_t stride = self->m_stride;
    // Create builds the record afresh and takes the buffer or range.
    if (Create(Resource(object), nullptr, self->m_numVertices, stride, type) == nullptr) {
        QV_PRINT(nullptr, dynamic ? "Dynamic vertex buffer allocation failed at fixup\n"
                                  : "Managed vertex buffer creation failed at fixup\n");
        self->m_data = block;
        return false;
    }
    self->m_descriptor = descriptor;
    self->m_data = block;
    if (dynamic) return true;
    void* target = self->D3D9Lock(QVGVERTEXBUFFERLOCK_WRITE, stride * self->m_firstVertex, uint32_t(bytes));
    if (target == nullptr) {
        QV_PRINT(nullptr, "Vertex buffer lock failed at fixup\n");
        return false;
    }
    std::memcpy(target, data, size_t(bytes));
    if (self->Unlock() == nullptr) {
        QV_PRINT(nullptr, "Vertex buffer unlock failed at fixup\n");
        return false;
    }
    return true;
}

void VertexBuffer::Destruct(void* object) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    if (object != nullptr) static_cast<VertexBuffer*>(object)->Release();
}

core::arena::UnfixContextImpl* IndexBuffer::Unfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* self = static_cast<IndexBuffer*>(object);
    const uint32_t bytes = self->m_numIndices * self->IndexSize();
    uint32_t block = 0;
    uint8_t* data = core::arena::ArenaDataBlockForUnfix(context, self->m_data, bytes, &block);
    if (data != nullptr && !self->IsDynamic()) {
        LockedIndexBuffer locked;
        const bool read = self->Lock(QVGINDEXBUFFERLOCK_READ, locked) != nullptr;
        QV_ASSERT_MSG(read, "Unable to lock the index buffer");
        if (read) {
            std::memcpy(data, locked.indices, bytes);
            self->Unlock(locked);
        }
    }
    self->m_data = block;
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(self, sizeof *self);
    self->m_data = context->arena->RefToId(block);
    self->m_buffer = 0;
    self->m_firstIndex = 0;
    return context;
}

void IndexBuffer::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool IndexBuffer::Fixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<IndexBuffer*>(object);
    self->m_buffer = 0;
    const bool knownFormat = self->m_fmt == d3d9::D3DFMT_INDEX16 || self->m_fmt == d3d9::D3DFMT_INDEX32;
    // Direct3D usage flags fit 16 bits; above them only this type's own two.
    const bool knownUsage = (self->m_usage & ~((1u << 22) | kUsageUnshared)) <= 0xFFFF;
    const uint64_t bytes = uint64_t(self->m_numIndices) * self->IndexSize();
    // A dynamic buffer is write-only: a readable one would have to be a
    // managed buffer, which Direct3D refuses, and a buffer fixed up through
    // the dynamic manager would be released to the shared one.
    const bool dynamicReadable = (self->m_usage & d3d9::D3DUSAGE_DYNAMIC) && !(self->m_usage & d3d9::D3DUSAGE_WRITEONLY);
    if (!knownFormat || !knownUsage || dynamicReadable || bytes == 0 || bytes > 0x7FFFFFFF) {
        QV_PRINT(nullptr, "Index buffer record in the arena is damaged\n");
        self->m_data = 0;
        return false;
    }
    const bool dynamic = self->IsDynamic();
    // As for vertex buffers, the block bounds a dynamic buffer's size.
    const uint8_t* data = core::arena::ArenaDataBlockForFixup(iterator, self->m_data, uint32_t(bytes), "index");
    if (data == nullptr) return false;
    const uint32_t block = self->m_data;
    const IndexDescriptor descriptor{self->m_fmt};
    if (Initialize(Resource(object), &descriptor, 0, self->m_numIndices, self->m_usage, self->m_primType) == nullptr) {
        QV_PRINT(nullptr, dynamic ? "Dynamic index buffer allocation failed at fixup\n"
                                  : "Index buffer creation failed at fixup\n");
        self->m_data = block;
        return false;
    }
    self->m_data = block;
    if (dynamic) return true;
    LockedIndexBuffer locked;
    if (self->Lock(QVGINDEXBUFFERLOCK_WRITE, locked) == nullptr) {
        QV_PRINT(nullptr, "IndexBuffer lock failed at fixup\n");
        return false;
    }
    std::memcpy(locked.indices, data, size_t(bytes));
    if (self->Unlock(locked) == nullptr) {
        QV_PRINT(nullptr, "IndexBuffer unlock failed at fixup\n");
        return false;
    }
    return true;
}

void IndexBuffer::Destruct(void* object) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    if (object != nullptr) static_cast<IndexBuffer*>(object)->Release();
}

}  // namespace qv::graphics
