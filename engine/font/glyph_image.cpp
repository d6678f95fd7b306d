// Glyph images: one font-allocator block holds the record followed by its
// pixel image (pixels, then the Image object), aligned for the image.
#include "engine/font/glyph_image.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/font/font_globals.h"

namespace qv::graphics::font {

namespace {
// Builds glyph records either with a pixel image behind them or bare for a blank glyph, each as a
// single font-allocator block, so that Destroy can free both shapes with one call.
const char kTag[] = "qv::graphics::font::GlyphImage::Create";

// Works only for powers of two: 40 at alignment 16 gives (40 + 15) & ~15 = 48. Alignment 0 must
// skip the mask, which would turn any size into 0.
uint32_t RoundUp(uint32_t size, uint32_t alignment) {
    return alignment > 1 ? (size + alignment - 1) & ~(alignment - 1) : size;
}
}  // namespace

GlyphImage* GlyphImage::Create(int32_t width, int32_t height, uint32_t format) {
    IResourceAllocator* alloc = GetAllocator();
    QV_ASSERT_MSG(alloc != 0, "No font library allocator set.");
    if (alloc == nullptr) return nullptr;
    if (width > 0 && height > 0 && format != imageoperate::Image::FORMAT_NA) {
        const imageoperate::Image::Descriptor descriptor(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                         format);
        const ResourceDescriptor imageMemory = imageoperate::Image::GetResourceDescriptor(descriptor);
        // The record sits at the front of the block, so the block takes the stricter of the two
        // alignments.
        const uint32_t alignment =
            imageMemory.GetAlignment() < alignof(GlyphImage) ? alignof(GlyphImage) : imageMemory.GetAlignment();
        // Offset of the pixel image; the block start is aligned as well, so start plus offset
        // suits the image.
        const uint32_t recordSize = RoundUp(sizeof(GlyphImage), alignment);
        void* res = AllocateFontMem(recordSize + imageMemory.GetSize(), alignment, kTag);
        QV_ASSERT_MSG(res, "Memory allocation failure.");
        if (res == nullptr || imageMemory.GetSize() == 0) {
            if (res) FreeFontMem(res);
            return nullptr;
        }
        // Only mImage is filled in here; size, offsets and advance stay 0 until the caller sets
        // them.
        GlyphImage* glyph = new (res) GlyphImage();
        glyph->mImage =
            imageoperate::Image::Initialize(Resource(static_cast<uint8_t*>(res) + recordSize), descriptor);
        QV_ASSERT_MSG(glyph->mImage != 0, "Error initializing GlyphImage.");
        return glyph;
    }
    void* res = AllocateFontMem(sizeof(GlyphImage), alignof(GlyphImage), kTag);
    QV_ASSERT_MSG(res, "Memory allocation failure.");
    return res ? new (res) GlyphImage() : nullptr;
}

void GlyphImage::Destroy(GlyphImage* image) {
    QV_ASSERT_MSG(GetAllocator() != 0, "No font library allocator set.");
    if (image != nullptr) FreeFontMem(image);
}

}  // namespace qv::graphics::font
