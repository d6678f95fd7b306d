// Flip: mirrors an image in place left to right, top to bottom or both, over
// every level, slice and face. Works on whole texel blocks; for DXT1 to DXT5
// it also rearranges the codes inside each block so the decoded image is
// mirrored exactly. Other block formats (DXN among them) move block-wise only.
#pragma once

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Flip {
  public:
    Flip() = default;
    Flip(const Flip&) = default;
    Flip& operator=(const Flip&) = default;
    ~Flip() = default;

    void SetFlipHorizontal(bool on) { mHorizontal = on; }
    void SetFlipVertical(bool on) { mVertical = on; }
    bool GetFlipHorizontal() const { return mHorizontal; }
    bool GetFlipVertical() const { return mVertical; }

    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;

  private:
    bool mHorizontal = false;
    bool mVertical = false;
};

}  // namespace qv::graphics::imageoperate
