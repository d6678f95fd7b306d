// Render-object containers: the active alternative, the first one the device
// can render, and their arena callbacks.
#include "engine/graphics/render_object_container.h"

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/format/arena_format.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/render_object.h"
#include "engine/graphics/state_validator.h"

namespace qv::graphics {

// Keeps a list of alternative render objects behind an 8-byte header and draws the one marked
// active. Initialize stores references and leaves no alternative active. A caller can ask
// GetFirstValidRenderObject for an index, pass it to SetActiveRenderObject and then call Dispatch.
// In an arena the references are turned into ids on save and back into references on load, where
// Fixup checks the count and the ids before using them.
ResourceDescriptor RenderObjectContainer::GetResourceDescriptor(uint32_t count) {
    static_assert(alignof(core::ref::Ref32<RenderObject>) <= 4 && 4 % alignof(core::ref::Ref32<RenderObject>) == 0);
    return ResourceDescriptor(4 + (4 + 4 * count), 4);
}

// Uses the stored count: three references take 4 + (4 + 12) = 20 bytes.
ResourceDescriptor RenderObjectContainer::GetResourceDescriptor(const RenderObjectContainer& container) {
    return GetResourceDescriptor(container.m_size);
}

// Stores references, not copies, so the render objects must outlive the container's use of them.
// An active index must be set before the first Dispatch.
RenderObjectContainer* RenderObjectContainer::Initialize(const Resource& resource, RenderObject* const* renderObjects,
                                                         uint32_t count) {
    auto* container = static_cast<RenderObjectContainer*>(resource.GetMainMemory());
    QV_ASSERT(container);
    if (container == nullptr) return nullptr;
    container->m_activeRenderObject = INVALID_RENDEROBJECT_INDEX;
    container->m_size = count;
    for (uint32_t i = 0; i < count; ++i) container->Items()[i] = ObjectRef::Of(renderObjects[i]);
    return container;
}

// An index past the end asserts and gives null.
RenderObject* RenderObjectContainer::GetRenderObject(uint32_t index) const {
    QV_ASSERT_MSG(index < m_size, "Index is out of range");
    return index < m_size ? Items()[index].Get() : nullptr;
}

void RenderObjectContainer::SetActiveRenderObject(uint32_t index) {
    QV_ASSERT(index < GetNumRenderObjects());
    m_activeRenderObject = int32_t(index);
}

void RenderObjectContainer::Dispatch() {
    QV_ASSERT(m_activeRenderObject != INVALID_RENDEROBJECT_INDEX && uint32_t(m_activeRenderObject) < GetNumRenderObjects());
    // Rejects a negative index as well as one past the end: with two objects, only 0 and 1 pass. A
    // null reference at a valid index draws nothing.
    if (m_activeRenderObject < 0 || uint32_t(m_activeRenderObject) >= m_size) return;
    RenderObject* active = Items()[m_activeRenderObject].Get();
    if (active != nullptr) active->Dispatch();
}

// The order of the list is the order of preference. This only reports an index and does not make
// it active.
int32_t RenderObjectContainer::GetFirstValidRenderObject() const {
    for (uint32_t i = 0; i < m_size; ++i) {
        const RenderObject* object = Items()[i].Get();
        if (object == nullptr) continue;
        bool valid = true;
        // Every embedded state of the object must validate; the first one that does not ends the
        // loop and rules the object out.
        for (RenderObject::EmbeddedObjectIterator it(object); valid && !it.AtEnd(); it.Next())
            valid = ValidateEmbeddedState(it.GetEmbeddedState()) == VALIDATE_OK;
        if (valid) return int32_t(i);
    }
    // Also reached when the container is empty or holds only null references.
    QV_FAIL_MSG("RenderObjectContainer::GetFirstValidRenderObject() did not find any valid render objects for this device.");
    return INVALID_RENDEROBJECT_INDEX;
}

// Overwrites the references in place, so after this call the items hold ids and can no longer be
// used to reach render objects.
core::arena::UnfixContextImpl* RenderObjectContainer::Unfix(void* object, core::arena::UnfixContextImpl* context) {
    auto* self = static_cast<RenderObjectContainer*>(object);
    for (uint32_t i = 0; i < self->m_size; ++i) {
        const uint32_t id = context->arena != nullptr ? context->arena->RefToId(self->Items()[i]) : 0;
        self->Items()[i] = core::ref::Ref32<RenderObject>::FromHandle(id);
    }
    return context;
}

// The position goes unused because a container stores no address of its own, unlike a render
// object with its end word.
void RenderObjectContainer::Refix(void* object, uint32_t, core::arena::ArenaIterator* iterator) {
    auto* self = static_cast<RenderObjectContainer*>(object);
    for (uint32_t i = 0; i < self->m_size; ++i) {
        uint32_t field = self->Items()[i].GetHandle();
        iterator->Serialize(field);
        self->Items()[i] = core::ref::Ref32<RenderObject>::FromHandle(field);
    }
}

bool RenderObjectContainer::Fixup(void* object, core::arena::ArenaIterator* iterator) {
    // Tested before any field is read. Four bytes is the alignment the resource descriptor asks
    // for.
    if ((reinterpret_cast<uintptr_t>(object) & 3) != 0) {
        QV_PRINT(nullptr, "Render object container is not aligned\n");
        return false;
    }
    auto* self = static_cast<RenderObjectContainer*>(object);
    const core::arena::Arena* arena = iterator->GetArena();
    // A loaded count must fit the entry, and references into this arena
    // must name render objects.
    uint32_t available = 0;
    bool found = false;
    // Looks up this container's own arena entry, whose recorded size limits the count. A null
    // arena leaves found false, so the code after the next check can use arena freely.
    for (uint32_t i = 0; arena != nullptr && i < arena->GetNumEntries(); ++i) {
        if (arena->GetEntryObject(i) != object) continue;
        available = arena->GetDict()[i].GetSize();
        found = true;
        break;
    }
    // The tests run in this order so that the subtraction cannot go below zero. Dividing the space
    // avoids an overflow that multiplying the count could cause: 0x40000000 * 4 wraps to 0. A
    // 20-byte entry allows (20 - 8) / 4 = 3 references.
    if (!found || available < sizeof(RenderObjectContainer) || self->m_size > (available - 8) / 4) {
        QV_PRINT(nullptr, "Render object container is damaged\n");
        // An empty list keeps later loops over the items from touching unchecked references.
        self->m_size = 0;
        return false;
    }
    for (uint32_t i = 0; i < self->m_size; ++i) {
        uint32_t field = self->Items()[i].GetHandle();
        // The type can be looked up only for ids in this arena; ids with another arena index go
        // straight to Serialize. The test needs the id as stored, so it comes before Serialize,
        // which may replace the field.
        if (core::arena::ObjectIdArenaIndex(field) == 0) {
            const uint32_t entry = core::arena::ObjectIdEntryIndex(field);
            if (entry >= arena->GetNumEntries() || arena->GetDict()[entry].GetTypeId() != QVGOBJECTTYPE_RENDEROBJECT) {
                QV_PRINT(nullptr, "Render object container names an object of another type\n");
                // Earlier items may already be converted at this point; emptying the list drops
                // them along with the bad one.
                self->m_size = 0;
                return false;
            }
        }
        iterator->Serialize(field);
        self->Items()[i] = core::ref::Ref32<RenderObject>::FromHandle(field);
    }
    return true;
}

}  // namespace qv::graphics
