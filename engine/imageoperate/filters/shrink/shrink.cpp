/*
 * Moves four edges inward from the full image until each meets a column or row with content. Apply
 * resets the bounds, locks the pixels and scans left, right, top and bottom in that order, each
 * scan using the edges already moved. The result stays in the members behind the getters, so they
 * describe an image only after Apply has run on it; a refused image leaves the earlier bounds in
 * place.
 */
#include "engine/imageoperate/filters/shrink/shrink.h"

#include <cstring>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8B8G8R8, Image::FORMAT_A8R8G8B8};
class ShrinkAbout final : public FormatListFilterAbout {
  public:
    ShrinkAbout() : FormatListFilterAbout(kFormats, 2, false, false, 0) {}
};
const ShrinkAbout sAbout;
}  // namespace

const IFilterAbout& Shrink::GetAbout() { return sAbout; }

int Shrink::Apply(const Image& image) {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to shrink an invalid image");
    if (!sAbout.IsSupported(image.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to shrink an unsupported image format");
    // Set before the lock, so the bounds are the whole image when both switches are off or the
    // lock fails.
    mLeft = 0;
    mTop = 0;
    mRight = static_cast<int32_t>(image.GetWidth());
    mBottom = static_cast<int32_t>(image.GetHeight());
    if (!mTrimTransparent && !mTrimCornerColor) return 0;
    Image::LockInfo lock;
    const int result = image.Lock(Image::LOCK_READ, lock, 0);
    if (result < 0) return result;

    uint8_t reference[4];
    std::memcpy(reference, lock.pixelData, 4);
    auto empty = [&](int32_t x, int32_t y) {
        const uint8_t* p = lock.pixelData + static_cast<size_t>(y) * lock.pitch + 4 * static_cast<size_t>(x);
        return (mTrimTransparent && p[3] == 0) || (mTrimCornerColor && std::memcmp(p, reference, 4) == 0);
    };
    auto columnEmpty = [&](int32_t x) {
        for (int32_t y = mTop; y < mBottom; ++y)
            if (!empty(x, y)) return false;
        return true;
    };
    auto rowEmpty = [&](int32_t y) {
        for (int32_t x = mLeft; x < mRight; ++x)
            if (!empty(x, y)) return false;
        return true;
    };
    for (int32_t x = mLeft; x < mRight; ++x) {
        if (!columnEmpty(x)) {
            mLeft = x;
            break;
        }
    }
    // With content only in column 3, both column scans stop there: mLeft becomes 3 and mRight 4,
    // one past the last column kept.
    for (int32_t x = mRight - 1; x >= mLeft; --x) {
        if (!columnEmpty(x)) {
            mRight = x + 1;
            break;
        }
    }
    // Rows are tested only between the new side edges; the columns cut off are empty, so they
    // cannot change the answer.
    for (int32_t y = mTop; y < mBottom; ++y) {
        if (!rowEmpty(y)) {
            mTop = y;
            break;
        }
    }
    for (int32_t y = mBottom - 1; y >= mTop; --y) {
        if (!rowEmpty(y)) {
            mBottom = y + 1;
            break;
        }
    }
    image.Unlock(lock);
    QV_ASSERT(mLeft >= 0);
    QV_ASSERT(mTop >= 0);
    QV_ASSERT(mRight >= mLeft);
    QV_ASSERT(mBottom >= mTop);
    QV_ASSERT(mRight <= static_cast<int>(image.GetWidth()));
    QV_ASSERT(mBottom <= static_cast<int>(image.GetHeight()));
    return 0;
}

}  // namespace qv::graphics::imageoperate
