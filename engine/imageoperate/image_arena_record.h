// The 48-byte record of an image stored in an arena (QVGOBJECTTYPE_IMAGE):
// the image's 32-byte descriptor, its pixel buffer and palette as references
// to other objects of the arena, its flags and its cube face. An Image holds
// native pointers, so arenas keep this record and images are views of it
// (GetImage). Unfix stores the two references as arena ids, Refix and Fixup
// turn them back; a loaded record is checked against the objects it names.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"
#include "engine/imageoperate/image.h"

namespace qv::core::arena {
class Arena;
class ArenaIterator;
class UnfixContextImpl;
class qv_ArenaTypeRegistry;
}  // namespace qv::core::arena

namespace qv::graphics::imageoperate {

class ImageArenaRecord {
  public:
    static constexpr uint32_t kTypeId = Image::QVGOBJECTTYPE_IMAGE;

    static ResourceDescriptor GetResourceDescriptor();
    // Builds the record of `image` in the resource's main memory. Its pixel
    // buffer (and palette, when it has one) must be objects of `arena`;
    // null (reported) when they are not.
    static ImageArenaRecord* Initialize(const Resource& resource, const Image& image, core::arena::Arena* arena);

    // A view of the record: the descriptor, the buffers, the cube face.
    void GetImage(Image* out) const;
    const Image::Descriptor& GetDescriptor() const { return m_descriptor; }

    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t position, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    // Into `registry`, or the arena module's when null.
    static bool RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);
    static bool RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

  private:
    Image::Descriptor m_descriptor;
    core::ref::Ref32<uint8_t> m_pixelBuffer;
    core::ref::Ref32<uint8_t> m_palette;  // null when the image has none
    uint32_t m_flags;                     // the image's flags; ownership and locks are not stored
    uint32_t m_cubeFace;
};
static_assert(sizeof(ImageArenaRecord) == 48, "the stored image record");

}  // namespace qv::graphics::imageoperate
