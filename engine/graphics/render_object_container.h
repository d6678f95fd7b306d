// Alternative render objects of one model (for instance one per capability
// level), of which the active one is dispatched. Stored layout: the active
// index (32 bits, -1 for none), the count, then one 32-bit reference per
// render object.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

class RenderObject;

class RenderObjectContainer {
  public:
    static constexpr int32_t INVALID_RENDEROBJECT_INDEX = -1;

    static ResourceDescriptor GetResourceDescriptor(uint32_t count);
    static ResourceDescriptor GetResourceDescriptor(const RenderObjectContainer& container);
    static RenderObjectContainer* Initialize(const Resource& resource, RenderObject* const* renderObjects,
                                             uint32_t count);

    uint32_t GetNumRenderObjects() const { return m_size; }
    RenderObject* GetRenderObject(uint32_t index) const;
    int32_t GetActiveRenderObject() const { return m_activeRenderObject; }
    void SetActiveRenderObject(uint32_t index);
    void Dispatch();
    // The first render object whose every state the device can execute, or -1.
    int32_t GetFirstValidRenderObject() const;

    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t position, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);

  private:
    core::ref::Ref32<RenderObject>* Items() { return reinterpret_cast<core::ref::Ref32<RenderObject>*>(this + 1); }
    const core::ref::Ref32<RenderObject>* Items() const {
        return reinterpret_cast<const core::ref::Ref32<RenderObject>*>(this + 1);
    }

    int32_t m_activeRenderObject;
    uint32_t m_size;
};
static_assert(sizeof(RenderObjectContainer) == 8);

}  // namespace qv::graphics
