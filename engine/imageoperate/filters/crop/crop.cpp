// The copy loop is one template over the pixel type and both address modes,
// so that the inner loop tests no mode.
#include "engine/imageoperate/filters/crop/crop.h"

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8, Image::FORMAT_L8, Image::FORMAT_A32B32G32R32F};
class CropAbout final : public FormatListFilterAbout {
  public:
    // The 3 matches the number of entries in kFormats; change the two together.
    CropAbout() : FormatListFilterAbout(kFormats, 3, false, true, 0) {}
};
const CropAbout sAbout;

// One A32B32G32R32F pixel of 16 bytes; Apply fills the lanes of its border in the order red,
// green, blue, alpha.
struct FloatPixel {
    float lanes[4];
};

// Positive remainder of s by n.
inline int32_t Modulo(int32_t s, int32_t n) {
    // C++ division truncates toward zero, so the remainder of a negative s is zero or negative,
    // and adding n brings it into 0..n-1. With s = -1 and n = 4, m is -1 and the result is 3. n
    // must be positive.
    const int32_t m = s % n;
    return m < 0 ? m + n : m;
}

// Maps a coordinate on an axis of length n to the texel to read. Clamp, wrap and mirror land in
// 0..n-1; border mode hands s back unchanged and leaves it to CropSlice to notice that it is
// outside.
template <int32_t kMode>
inline int32_t Address(int32_t s, int32_t n) {
    if constexpr (kMode == Crop::ADDRESS_CLAMP) {
        return s < 0 ? 0 : (s >= n ? n - 1 : s);
    } else if constexpr (kMode == Crop::ADDRESS_WRAP) {
        return Modulo(s, n);
    } else if constexpr (kMode == Crop::ADDRESS_MIRROR) {
        // The pattern repeats every 2n texels, its second half running backwards, so the edge
        // texel appears twice. With n = 4, s = 4 gives t = 4 and texel 3, while s = -1 gives t = 7
        // and texel 0.
        const int32_t t = Modulo(s, 2 * n);
        return t < n ? t : 2 * n - 1 - t;
    } else {
        return s;
    }
}

struct CropArgs {
    const uint8_t* source;
    uint8_t* destination;
    int32_t x, y;
    int32_t sourceWidth, windowWidth, sourceHeight, windowHeight;
    int32_t sourcePitch, destinationPitch;  // in pixels
};

// Fills one slice of the window. The source row is fixed per output row and the column is worked
// out per pixel; Pixel must have the size of the image's real format, since both pitches count in
// pixels.
template <class Pixel, int32_t kModeX, int32_t kModeY>
void CropSlice(const CropArgs& a, const Pixel& border) {
    const Pixel* src = reinterpret_cast<const Pixel*>(a.source);
    Pixel* dst = reinterpret_cast<Pixel*>(a.destination);
    for (int32_t r = 0; r < a.windowHeight; ++r, dst += a.destinationPitch) {
        const int32_t v = Address<kModeY>(a.y + r, a.sourceHeight);
        for (int32_t c = 0; c < a.windowWidth; ++c) {
            const int32_t u = Address<kModeX>(a.x + c, a.sourceWidth);
            // Only border mode can fail this test, but both axes must pass. With wrap on x and
            // border on y, a row above the source is therefore border colour over its whole width.
            const bool inside = u >= 0 && u < a.sourceWidth && v >= 0 && v < a.sourceHeight;
            // The row is widened before the multiplication so that the offset is not computed in
            // 32 bits.
            dst[c] = inside ? src[static_cast<intptr_t>(v) * a.sourcePitch + u] : border;
        }
    }
}

// Second step of turning the run-time modes into template arguments: CropSliceXY fixes the x mode,
// this one the y mode. An unknown mode returns false with nothing written.
template <class Pixel, int32_t kModeX>
bool CropSliceY(int32_t modeY, const CropArgs& a, const Pixel& border) {
    switch (modeY) {
        case 0: CropSlice<Pixel, kModeX, 0>(a, border); return true;
        case 1: CropSlice<Pixel, kModeX, 1>(a, border); return true;
        case 2: CropSlice<Pixel, kModeX, 2>(a, border); return true;
        case 3: CropSlice<Pixel, kModeX, 3>(a, border); return true;
        default: return false;
    }
}

template <class Pixel>
bool CropSliceXY(int32_t modeX, int32_t modeY, const CropArgs& a, const Pixel& border) {
    switch (modeX) {
        case 0: return CropSliceY<Pixel, 0>(modeY, a, border);
        case 1: return CropSliceY<Pixel, 1>(modeY, a, border);
        case 2: return CropSliceY<Pixel, 2>(modeY, a, border);
        case 3: return CropSliceY<Pixel, 3>(modeY, a, border);
        default: return false;
    }
}
}  // namespace

const IFilterAbout& Crop::GetAbout() { return sAbout; }

// Describes the one destination Apply accepts for this source: the source's descriptor with the
// window's size, one mip level and the chosen format. Formats other than L8 and A8R8G8B8 map to
// A32B32G32R32F.
int Crop::GetOutputDescriptor(Image::Descriptor* out, const Image& source) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    if (mWidth <= 0 || mHeight <= 0) return FILTER_INVALID_PARAMETER;
    const uint32_t format = source.GetFormat();
    const uint32_t outFormat = (format == Image::FORMAT_L8 || format == Image::FORMAT_A8R8G8B8)
                                   ? format
                                   : static_cast<uint32_t>(Image::FORMAT_A32B32G32R32F);
    *out = source.GetDescriptor();
    out->SetWidth(static_cast<uint32_t>(mWidth));
    out->SetHeight(static_cast<uint32_t>(mHeight));
    out->SetFormat(outFormat);
    out->SetPitch(0);
    out->SetNumMipmapLevels(1);
    return 0;
}

int Crop::Apply(Image& destination, const Image& source) const {
    if (!source.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to crop from a non existent image");
    if (!destination.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Attempt to crop into a non existent image");
    const uint32_t format = source.GetFormat();
    if (format != Image::FORMAT_A8R8G8B8 && format != Image::FORMAT_A32B32G32R32F)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to crop from an unsupported image format");
    // The whole descriptor must match, so past this check the window is at least 1 by 1 and the
    // destination has exactly its size. The copy loop relies on this and does no bounds test on
    // writes.
    Image::Descriptor expected;
    if (GetOutputDescriptor(&expected, source) < 0 || destination.GetDescriptor() != expected)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to crop into an unsupported image");

    Image::LockInfo srcLock;
    int result = source.Lock(Image::LOCK_READ, srcLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dstLock;
    result = destination.Lock(Image::LOCK_WRITE, dstLock, 0, 0);
    if (result < 0) {
        // The source is already locked here and has to be released before leaving.
        source.Unlock(srcLock);
        return result;
    }
    QV_ASSERT(srcLock.numSlices == dstLock.numSlices);

    const uint32_t depth = source.GetDepth();
    CropArgs args;
    args.x = mX;
    args.y = mY;
    args.sourceWidth = static_cast<int32_t>(source.GetWidth());
    args.sourceHeight = static_cast<int32_t>(source.GetHeight());
    args.windowWidth = mWidth;
    args.windowHeight = mHeight;
    // Turns the pitch from bytes into pixels: 256 bytes at 32 bits per pixel make 64.
    args.sourcePitch = static_cast<int32_t>(srcLock.pitch * 8 / depth);
    args.destinationPitch = static_cast<int32_t>(dstLock.pitch * 8 / destination.GetDepth());
    const uint32_t slices = srcLock.numSlices < dstLock.numSlices ? srcLock.numSlices : dstLock.numSlices;
    for (uint32_t i = 0; i < slices; ++i) {
        args.source = srcLock.pixelData + static_cast<intptr_t>(i) * srcLock.slicePitch;
        args.destination = dstLock.pixelData + static_cast<intptr_t>(i) * dstLock.slicePitch;
        bool known;
        if (format == Image::FORMAT_A32B32G32R32F) {
            // About 1/255: scales the border's byte channels to the 0..1 range of a float image,
            // so 255 becomes roughly 1.0.
            const float k = 0.003921569f;
            const FloatPixel border = {{mBorderColor.GetR() * k, mBorderColor.GetG() * k, mBorderColor.GetB() * k,
                                        mBorderColor.GetA() * k}};
            known = CropSliceXY(mModeX, mModeY, args, border);
        } else {
            known = CropSliceXY(mModeX, mModeY, args, mBorderColor);
        }
        // An unknown mode is recorded rather than returned at once, so that both images still get
        // unlocked below.
        if (!known) result = FILTER_INVALID_PARAMETER;
    }
    source.Unlock(srcLock);
    destination.Unlock(dstLock);
    return result;
}

}  // namespace qv::graphics::imageoperate
