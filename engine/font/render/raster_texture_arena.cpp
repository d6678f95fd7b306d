// Arena callbacks of font raster textures (QVGOBJECTTYPE_RASTERTEXTURE).
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/core/debug/assert.h"
#include "engine/font/render/raster_texture.h"
#include "engine/graphics/graphics_arena_types.h"

namespace qv::graphics::font {

// Moves a font raster texture between its form in memory and its form in an arena. Unfix syncs the
// texture, saves a copy for Refix and reduces the object to the raster's id; Fixup turns that id
// into a reference and builds a working texture in the same memory. Destruct only unlocks. The two
// Register functions attach these callbacks to an arena type that must already have a registry
// entry.
core::arena::UnfixContextImpl* RasterTexture::Unfix(void* object, core::arena::UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* texture = static_cast<RasterTexture*>(object);
    // Glyphs blitted since the last draw reach the raster before it is saved,
    // and the copy kept for refix holds no lock.
    SyncThis(texture);
    // The copy has to be taken before the memset below, which wipes the tables and the reference.
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(texture, sizeof *texture);
    // Looked up while the reference is still there; after the memset it would be gone.
    const uint32_t rasterId = context->arena->RefToId(texture->mRaster);
    std::memset(static_cast<void*>(texture), 0, sizeof *texture);
    texture->mRaster = core::ref::Ref32<Raster>::FromHandle(rasterId);
    return context;
}

// Depends on the copy saved by Unfix, which is made only when the context has an iterator.
void RasterTexture::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool RasterTexture::Fixup(void* object, core::arena::ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* stored = static_cast<RasterTexture*>(object);
    // The iterator's size describes its current object only, so it is not compared when a
    // different object is passed.
    const bool whole =
        iterator->GetCurrentObject() != object || iterator->GetCurrentObjectSize() >= sizeof(RasterTexture);
    const bool aligned = (reinterpret_cast<uintptr_t>(object) % alignof(RasterTexture)) == 0;
    if (!whole || !aligned) {
        QV_PRINT(nullptr, "Raster texture in the arena is damaged\n");
        return false;
    }
    // Read out first, because Create below constructs over the same memory and resets mRaster.
    uint32_t field = stored->mRaster.GetHandle();
    const bool fixed = core::arena::ArenaFixupTypedId(iterator, field, QVGOBJECTTYPE_RASTER, true, "raster");
    // Both tables and an unlocked state; the raster stays the arena's.
    RasterTexture* texture = Create(object);
    texture->mRaster = core::ref::Ref32<Raster>::FromHandle(field);
    texture->mOwnsRaster = false;
    // When the id cannot be resolved the caller gets false, but the texture already has its
    // tables.
    return fixed;
}

void RasterTexture::Destruct(void* object) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    // A raster the arena already destroyed resolves to null.
    if (object != nullptr) SyncThis(static_cast<RasterTexture*>(object));
}

bool RasterTexture::RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry) {
    if (registry == nullptr) registry = core::arena::GetArenaTypeRegistry();
    core::arena::ArenaTypeReg* reg = registry != nullptr ? registry->Get(QVGOBJECTTYPE_RASTERTEXTURE) : nullptr;
    if (reg == nullptr) return false;
    reg->fixup = Fixup;
    reg->destruct = Destruct;
    // The same alignment and minimum size that Fixup checks for itself.
    core::arena::SetArenaTypeAlignment(reg, alignof(RasterTexture));
    core::arena::SetArenaTypeMinimumSize(reg, sizeof(RasterTexture));
    return true;
}

bool RasterTexture::RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry) {
    if (registry == nullptr) registry = core::arena::GetArenaTypeRegistry();
    core::arena::ArenaTypeReg* reg = registry != nullptr ? registry->Get(QVGOBJECTTYPE_RASTERTEXTURE) : nullptr;
    if (reg == nullptr) return false;
    reg->unfix = Unfix;
    reg->refix = Refix;
    return true;
}

}  // namespace qv::graphics::font
