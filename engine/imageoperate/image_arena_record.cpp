/*
 * Keeps images whose buffers live in an arena as plain records, and carries those records through
 * saving and loading. Initialize looks up the image's buffers among the arena's entries and stores
 * references to them; GetImage attaches the referenced memory to an Image. For saving, Unfix
 * overwrites the references with arena ids in the live record, so Refix has to follow before the
 * record is used again. For loading, Fixup checks the descriptor first, then each id against the
 * size that descriptor calls for. The two register functions attach these callbacks to a type
 * entry that must already exist.
 */
#include "engine/imageoperate/image_arena_record.h"

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {
namespace {

using core::arena::Arena;
using core::arena::ArenaIterator;
using core::ref::Ref32;

// The entry of `arena` whose object starts at `address`, as a reference.
Ref32<uint8_t> EntryRefOf(const Arena* arena, const void* address) {
    // Linear search that matches only an entry's exact start, so a pointer into the middle of an
    // entry is not found. A null address skips the loop and gives a null reference.
    for (uint32_t i = 0; address != nullptr && i < arena->GetNumEntries(); ++i)
        if (arena->GetEntryObject(i) == address) return Ref32<uint8_t>::FromHandle(arena->GetEntryRef(i));
    return Ref32<uint8_t>();
}

// A stored buffer id of a loaded record back to its reference. The buffer
// must be an object of the record's own arena with room for `needed` bytes.
bool FixupBuffer(ArenaIterator* iterator, Ref32<uint8_t>& field, uint32_t needed, const char* what) {
    // Until this succeeds the field's handle is an id, not a reference, and must not be followed.
    const Arena* arena = iterator->GetArena();
    const uint32_t id = field.GetHandle();
    const uint32_t entry = core::arena::ObjectIdEntryIndex(id);
    // The index is tested against the entry count before the entry's object and size are looked
    // up; the short-circuit order keeps a damaged id from indexing past the dictionary.
    if (core::arena::ObjectIdArenaIndex(id) != core::arena::kArenaSlotSelf || entry >= arena->GetNumEntries() ||
        arena->GetEntryObject(entry) == nullptr || arena->GetDict()[entry].GetSize() < needed) {
        QV_PRINT(nullptr, "Image %s is not an object of its arena large enough for the image\n", what);
        // A refused id is cleared, because left in place it would later be followed as if it were
        // a reference.
        field = Ref32<uint8_t>();
        return false;
    }
    field = Ref32<uint8_t>::FromHandle(arena->GetEntryRef(entry));
    return true;
}

core::arena::qv_ArenaTypeRegistry* RegistryOr(core::arena::qv_ArenaTypeRegistry* registry) {
    // The result can still be null, so both register functions test it again.
    return registry != nullptr ? registry : core::arena::GetArenaTypeRegistry();
}

}  // namespace

ResourceDescriptor ImageArenaRecord::GetResourceDescriptor() { return ResourceDescriptor(sizeof(ImageArenaRecord), 4); }

ImageArenaRecord* ImageArenaRecord::Initialize(const Resource& resource, const Image& image, Arena* arena) {
    void* memory = resource.GetMainMemory();
    QV_ASSERT_MSG(memory != nullptr && arena != nullptr, "image record");
    if (memory == nullptr || arena == nullptr) return nullptr;
    const Ref32<uint8_t> pixels = EntryRefOf(arena, image.GetPixelBuffer());
    const Ref32<uint8_t> palette = EntryRefOf(arena, image.GetPalette());
    // An image without a pixel buffer fails here too, since a null address finds no entry. A
    // palette is optional, but one that is present must be found. Nothing has been written to the
    // memory yet.
    if (pixels.IsNull() || (image.GetPalette() != nullptr && palette.IsNull())) {
        QV_FAIL_MSG("An image in an arena needs its pixel buffer and palette in the same arena");
        return nullptr;
    }
    // No constructor runs on this memory, so each of the five fields has to be assigned below.
    auto* record = static_cast<ImageArenaRecord*>(memory);
    record->m_descriptor = image.GetDescriptor();
    record->m_pixelBuffer = pixels;
    record->m_palette = palette;
    record->m_flags = 0;
    record->m_cubeFace = image.GetCubeFace();
    return record;
}

// The image borrows the arena's buffers and owns neither. Call this only while the record holds
// references: between Unfix and Refix, or before Fixup, the same fields hold ids.
void ImageArenaRecord::GetImage(Image* out) const {
    QV_ASSERT(out);
    if (out == nullptr) return;
    out->SetImageDescriptor(m_descriptor);
    out->SetPixelBuffer(m_pixelBuffer.Get());
    out->SetPalette(m_palette.Get());
    out->SetCubeFace(m_cubeFace);
}

core::arena::UnfixContextImpl* ImageArenaRecord::Unfix(void* object, core::arena::UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* record = static_cast<ImageArenaRecord*>(object);
    // The copy must be taken before the fields change; taken later, it would hold ids instead of
    // the references.
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(record, sizeof *record);
    record->m_pixelBuffer = Ref32<uint8_t>::FromHandle(context->arena->RefToId(record->m_pixelBuffer));
    // No palette is stored as 0.
    record->m_palette = Ref32<uint8_t>::FromHandle(record->m_palette.IsNull() ? 0 : context->arena->RefToId(record->m_palette));
    return context;
}

// Relies on the copy Unfix saved through the iterator rather than translating the ids back.
void ImageArenaRecord::Refix(void* object, uint32_t offset, ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

// Returns true only when every buffer the record names was resolved. The entry's size can be
// checked only when the object is the iterator's current one.
bool ImageArenaRecord::Fixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr || iterator->GetArena() == nullptr) return false;
    // An entry smaller than a record would have its fields read and written
    // past its end, in whatever follows it: refused before anything is touched.
    if (iterator->GetCurrentObject() == object && iterator->GetCurrentObjectSize() < sizeof(ImageArenaRecord)) {
        QV_PRINT(nullptr, "Image record in the arena is smaller than a record\n");
        return false;
    }
    auto* record = static_cast<ImageArenaRecord*>(object);
    const Image::Descriptor& descriptor = record->m_descriptor;
    // The needed buffer sizes come from this descriptor, so it is checked before they are
    // computed. A size too big for 32 bits could wrap to a small number and let a short buffer
    // pass.
    if (!descriptor.IsDescriptorValid() || descriptor.GetNumMipmapLevels() == 0 ||
        !Image::IsSizeRepresentable(descriptor)) {
        QV_PRINT(nullptr, "Image descriptor in the arena is damaged\n");
        record->m_pixelBuffer = Ref32<uint8_t>();
        record->m_palette = Ref32<uint8_t>();
        return false;
    }
    // For example, one level of 64 by 64 DXT1 is 16 by 16 blocks of 8 bytes, so the entry must
    // hold at least 2048 bytes.
    bool fixed = FixupBuffer(iterator, record->m_pixelBuffer, Image::GetPixelBufferSize(descriptor), "pixel buffer");
    // Unfix writes 0 for a missing palette, so the pixel buffer alone decides the result.
    if (record->m_palette.GetHandle() == 0) return fixed;
    // Without pixels the palette id is dropped as well, leaving no unresolved id behind.
    if (!fixed) {
        record->m_palette = Ref32<uint8_t>();
        return false;
    }
    return FixupBuffer(iterator, record->m_palette, Image::GetPaletteSize(descriptor), "palette");
}

bool ImageArenaRecord::RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    core::arena::ArenaTypeReg* reg = registry != nullptr ? registry->Get(kTypeId) : nullptr;
    // The type has to be registered beforehand; otherwise nothing is changed and the caller gets
    // false.
    if (reg == nullptr) return false;
    reg->fixup = Fixup;
    core::arena::SetArenaTypeAlignment(reg, alignof(ImageArenaRecord));
    core::arena::SetArenaTypeMinimumSize(reg, sizeof(ImageArenaRecord));
    return true;
}

bool ImageArenaRecord::RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry) {
    registry = RegistryOr(registry);
    core::arena::ArenaTypeReg* reg = registry != nullptr ? registry->Get(kTypeId) : nullptr;
    if (reg == nullptr) return false;
    // Unfix and Refix are set together because Unfix alters the live record and Refix is what
    // restores it.
    reg->unfix = Unfix;
    reg->refix = Refix;
    return true;
}

}  // namespace qv::graphics::imageoperate
