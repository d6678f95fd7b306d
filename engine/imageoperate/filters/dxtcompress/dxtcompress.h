// DxtCompress: compresses a whole A8R8G8B8 image (every level, slice and
// face) into one of the eleven block formats, block by block. Edge blocks
// are padded with the mean colour of the pixels they hold.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/filters/dxtcompress/dxt_encode.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class DxtCompress {
  public:
    DxtCompress() = default;
    DxtCompress(const DxtCompress&) = default;
    DxtCompress& operator=(const DxtCompress&) = default;
    ~DxtCompress() = default;

    // One of DXN, DXT1 to DXT5 and their swapped forms; others are reported.
    void SetDxtFormat(int32_t dxtFormat);
    int32_t GetDxtFormat() const { return mDxtFormat; }

    static const IFilterAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& source) const;
    int Apply(Image& destination, const Image& source) const;

  private:
    int32_t mDxtFormat = static_cast<int32_t>(Image::FORMAT_DXT1);
};

// Block bytes of a target format, or 0 when it is none of the eleven.
uint32_t DxtBlockBytes(uint32_t format);
// Compresses every level, slice and face; the images are checked by the caller.
int A8R8G8B8_to_DXT(Image& destination, const Image& source, DxtTargetFormat target);

}  // namespace qv::graphics::imageoperate
