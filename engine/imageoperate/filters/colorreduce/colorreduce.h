// ColorReduce: computes a palette of at most N colours for a list of
// A8R8G8B8 images and writes it into a one-row A8R8G8B8 palette image; the
// images themselves are not changed (Remap replaces pixels by indices).
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/meta.h"

namespace qv::graphics::imageoperate {

class ColorReduce {
  public:
    enum Technique : int32_t { TECHNIQUE_PQ = 0 };
    // Clusters the quantiser can make; larger palettes fill this many entries.
    static constexpr int32_t kMaxClusters = 256;

    ColorReduce() = default;
    ColorReduce(const ColorReduce&) = default;
    ColorReduce& operator=(const ColorReduce&) = default;
    ~ColorReduce() = default;

    // 0 is refused with -1.
    int SetPaletteSize(int32_t size);
    // Only A8R8G8B8; anything else is refused with -1.
    int SetPaletteFormat(const uint32_t& format);
    int SetTechnique(const int32_t& technique) { return mTechnique = technique, 0; }
    int32_t GetPaletteSize() const { return mPaletteSize; }
    const uint32_t& GetPaletteFormat() const { return mPaletteFormat; }
    const int32_t& GetTechnique() const { return mTechnique; }

    static const IFilterAbout& GetAbout();
    // The quantiser allocates its own working memory: size 0, alignment 1.
    int GetMemoryPoolDescriptor(ResourceDescriptor* out, const Image& image) const;
    int GetOutputDescriptor(Image::Descriptor* out, const Image& image) const;
    // Fills entries 0 .. n - 1 of the palette image (n clusters found); the
    // rest keep their contents.
    int Apply(Image& palette, const ImageList& images, const Resource& memoryPool) const;

  private:
    int32_t mPaletteSize = 256;
    uint32_t mPaletteFormat = Image::FORMAT_A8R8G8B8;
    int32_t mTechnique = TECHNIQUE_PQ;
};

}  // namespace qv::graphics::imageoperate
