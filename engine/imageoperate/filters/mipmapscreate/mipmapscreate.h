// MipmapsCreate: fills the mipmap levels of an image from a level above
// them, by the 2 x 2 box reduction (each level from the one above; sampling
// mode 10) or by Resize with a chosen kernel (each level resampled from the
// start level). Cube maps go face by face; volume textures halve their
// slice count per level, two slices folding into one.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class MipmapsCreate {
  public:
    static constexpr int32_t kSampleHalfsize = 10;

    MipmapsCreate() = default;
    MipmapsCreate(const MipmapsCreate&) = default;
    MipmapsCreate& operator=(const MipmapsCreate&) = default;
    ~MipmapsCreate() = default;

    void SetSampleMode(int32_t mode) { mSampleMode = mode; }
    void SetEdgeMode(int32_t mode) { mEdgeMode = mode; }
    // Both at least 1; 0 is reported and stored.
    void SetStartLevel(uint32_t level);
    void SetNumMipLevels(uint32_t levels);
    int32_t GetSampleMode() const { return mSampleMode; }
    int32_t GetEdgeMode() const { return mEdgeMode; }
    uint32_t GetStartLevel() const { return mStartLevel; }
    uint32_t GetNumMipLevels() const { return mNumLevels; }

    // Levels: the halving chain of the image within the limits (maxLevels 0:
    // none); start level: the image's own level count when keepLevels.
    void SetLevelsFromImage(const Image& image, uint32_t maxLevels, uint32_t minWidth, uint32_t minHeight,
                            bool keepLevels);

    // Resize's descriptor: the formats that can be resampled.
    static const IAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& source) const;
    // Copies the levels above the start level, then generates the rest.
    int Apply(Image& destination, const Image& source) const;
    int Apply(Image& image) const;

  private:
    int32_t mSampleMode = kSampleHalfsize;
    int32_t mEdgeMode = 0;
    uint32_t mStartLevel = 1;
    uint32_t mNumLevels = 1;
};

// Generates levels firstLevel..lastLevel of every face from sourceMipmapLevel.
int GenerateMipmaps(Image& image, int32_t samplingMode, int32_t edgeMode, uint32_t sourceMipmapLevel,
                    uint32_t firstLevel, uint32_t lastLevel);
// One level from the one above by 2 x 2 averages; blend averages the result
// with what the destination holds. Groups cut by the edge average the
// texels that exist.
int HalfsizeMipmaps(Image& destination, const Image& source, bool blend);
// Copies levels firstLevel..lastLevel byte for byte.
void CopyMipmapLevels(const Image& source, Image& destination, uint32_t firstLevel, uint32_t lastLevel);

}  // namespace qv::graphics::imageoperate
