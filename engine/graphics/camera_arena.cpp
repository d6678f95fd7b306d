// Arena callbacks of cameras: the five raster references become ids on
// save; a load takes them back, each checked to name a raster or nothing.
// The camera owns nothing outside its record, so it has no destruct.
#include "engine/core/debug/assert.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/ref_arena.h"

namespace qv::graphics {

core::arena::UnfixContextImpl* Camera::Unfix(void* object, core::arena::UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* self = static_cast<Camera*>(object);
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(self, sizeof *self);
    UnfixRefs(context, self->m_raster, kNumRenderTargets);
    UnfixRefs(context, &self->m_zRaster, 1);
    return context;
}

void Camera::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool Camera::Fixup(void* object, core::arena::ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<Camera*>(object);
    const bool targets = FixupRefs(iterator, self->m_raster, kNumRenderTargets, QVGOBJECTTYPE_RASTER, true, "raster");
    const bool depth = FixupRefs(iterator, &self->m_zRaster, 1, QVGOBJECTTYPE_RASTER, true, "depth raster");
    return targets && depth;
}

}  // namespace qv::graphics
