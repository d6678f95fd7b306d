// CopyRectangle: copies a rectangle of texel blocks from a held source image
// into a destination of the same format, block by block (compressed formats
// are copied as they are). Each rectangle is clipped to its own image only;
// level 0, first slice or face.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class CopyRectangle {
  public:
    CopyRectangle() = default;
    CopyRectangle(const CopyRectangle&) = default;
    CopyRectangle& operator=(const CopyRectangle&) = default;
    ~CopyRectangle() = default;

    void SetSourceX(int32_t v) { mSourceX = v; }
    void SetSourceY(int32_t v) { mSourceY = v; }
    void SetDestinationX(int32_t v) { mDestinationX = v; }
    void SetDestinationY(int32_t v) { mDestinationY = v; }
    void SetWidth(int32_t v) { mWidth = v; }
    void SetHeight(int32_t v) { mHeight = v; }
    // A view of the caller's image; the pixels stay the caller's.
    void SetSourceImage(const Image& image) { mSourceImage = image; }

    int32_t GetSourceX() const { return mSourceX; }
    int32_t GetSourceY() const { return mSourceY; }
    int32_t GetDestinationX() const { return mDestinationX; }
    int32_t GetDestinationY() const { return mDestinationY; }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    const Image& GetSourceImage() const { return mSourceImage; }

    static const IFilterAbout& GetAbout();
    int Apply(Image& destination) const;

  private:
    int32_t mDestinationX = 0;
    int32_t mDestinationY = 0;
    int32_t mSourceX = 0;
    int32_t mSourceY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    Image mSourceImage;
};

}  // namespace qv::graphics::imageoperate
