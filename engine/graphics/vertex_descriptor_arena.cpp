// Arena callbacks of vertex descriptors (also run on the descriptor a
// compiled state embeds). The declaration list links and the declaration
// handle belong to the process and are stored as 0; a load checks the
// elements and joins the declaration list, which makes the declaration.
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

// Whether the elements of a loaded descriptor can make a declaration.
bool VertexElementsAreSound(const VertexDescriptor& vdesc) {
    const uint32_t count = vdesc.GetNumElements();
    if (count == 0 || count > QVGMAXELEMENTS || vdesc.GetStride() == 0) return false;
    constexpr uint8_t kMaxMethod = 6, kMaxUsage = 13;
    for (uint32_t i = 0; i < count; ++i) {
        const VertexDescriptor::Element& e = vdesc.GetElementConst(i);
        const uint32_t size = VertexDescriptor::D3D9GetDeclTypeSize(e.format);
        if (e.stream >= QVGMAXELEMENTS || size == 0 || uint32_t(e.offset) + size > 255 || e.method > kMaxMethod ||
            e.usage > kMaxUsage || e.usageIndex >= 16 || e.elementType < VertexDescriptor::ELEMENTTYPE_NA ||
            e.elementType >= VertexDescriptor::ELEMENTTYPE_MAX)
            return false;
    }
    return true;
}

}  // namespace

core::arena::UnfixContextImpl* VertexDescriptor::Unfix(void* object, core::arena::UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr) return context;
    auto* self = static_cast<VertexDescriptor*>(object);
    if (context->iterator != nullptr)
        context->iterator->GetRefixCopyList().SaveCopy(self, self->D3D9GetInstancedSize());
    self->m_nextLayout = {};
    self->m_nextSharer = {};
    self->m_vertexDeclaration = 0;
    self->m_lockFlags = 0;
    return context;
}

void VertexDescriptor::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool VertexDescriptor::Fixup(void* object, core::arena::ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<VertexDescriptor*>(object);
    self->m_nextLayout = {};
    self->m_nextSharer = {};
    self->m_vertexDeclaration = 0;
    self->m_lockFlags = 0;
    const uint32_t count = self->m_numElements;
    // An embedded descriptor was measured by the record that holds it.
    const bool fits = iterator->GetCurrentObject() != object ||
                      (count <= QVGMAXELEMENTS && iterator->GetCurrentObjectSize() >= 24 + 12 * count);
    if (!fits || !VertexElementsAreSound(*self)) {
        QV_PRINT(nullptr, "Vertex descriptor in the arena is damaged\n");
        self->m_numElements = 0;  // nothing for a destruct to walk
        return false;
    }
    if (!D3D9VertexDescriptorAddToList(self)) {
        QV_PRINT(nullptr, "Vertex declaration creation failed at fixup\n");
        D3D9VertexDescriptorRemoveFromList(self);
        return false;
    }
    return true;
}

void VertexDescriptor::Destruct(void* object) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    if (object != nullptr) static_cast<VertexDescriptor*>(object)->Release();
}

}  // namespace qv::graphics
