/*
 * Draws a transformed source rectangle by walking destination pixels and asking where each came
 * from, which leaves no holes when the transform enlarges. Apply clips the source rectangle,
 * transforms its corners to bound the destination area, and inverts the matrix. Each pixel in that
 * area then passes through the inverse, the rectangle test, sampling, modulation and blending, in
 * that order. All rectangles here have inclusive edges, and both images stay locked for the whole
 * pixel loop.
 */
#include "engine/imageoperate/filters/maprectangle/maprectangle.h"

#include <cmath>
#include <cstring>

#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/image_format_info.h"
#include "engine/imageoperate/movers/colour_space.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class MapRectangleAbout final : public FormatListFilterAbout {
  public:
    MapRectangleAbout() : FormatListFilterAbout(kFormats, 1, false, false, 0) {}
};
const MapRectangleAbout sAbout;

constexpr float kInv255 = 0.003921569f;
constexpr float kTiny = 1.1920929e-7f;

struct Point3 {
    float x, y, z;
};

Point3 Row(const math::Matrix33& m, int i) {
    const math::Vector3& r = i == 0 ? m.GetXAxis() : (i == 1 ? m.GetYAxis() : m.GetZAxis());
    return {r.GetElement(0), r.GetElement(1), r.GetElement(2)};
}

// (x, y, 1) x rows.
Point3 Transform(float x, float y, const Point3 rows[3]) {
    // Callers use x and y alone and never divide by z. The third column of the matrix therefore
    // has to be (0, 0, 1) for the inverse to undo the transform.
    return {x * rows[0].x + y * rows[1].x + rows[2].x, x * rows[0].y + y * rows[1].y + rows[2].y,
            x * rows[0].z + y * rows[1].z + rows[2].z};
}

Point3 Cross(Point3 a, Point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Inverse rows: the inverse's columns are r1 x r2, r2 x r0, r0 x r1 over the
// determinant (not tested against zero: a singular transform maps nothing).
void Inverse(const Point3 rows[3], Point3 out[3]) {
    const Point3 c0 = Cross(rows[1], rows[2]), c1 = Cross(rows[2], rows[0]), c2 = Cross(rows[0], rows[1]);
    const float det = rows[0].x * c0.x + rows[0].y * c0.y + rows[0].z * c0.z;
    // A zero determinant makes this infinite, so the mapped coordinates come out infinite or NaN
    // and Apply skips those pixels.
    const float inv = 1.0f / det;
    out[0] = {c0.x * inv, c1.x * inv, c2.x * inv};
    out[1] = {c0.y * inv, c1.y * inv, c2.y * inv};
    // A pure shift by 10 in x has c0 = (1, 0, -10), so this row becomes (-10, 0, 1) and
    // destination x 12 maps back to source x 2.
    out[2] = {c0.z * inv, c1.z * inv, c2.z * inv};
}

// Truncation toward zero, held inside the int32 range.
int32_t TruncToInt(float v) {
    // The bound is the largest float below 2^31; converting a value outside the int32 range would
    // be undefined. The negated comparison also catches NaN, which becomes INT32_MIN.
    if (!(v > -2147483520.0f)) return INT32_MIN;
    if (!(v < 2147483520.0f)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// What the samplers need to know about the locked source. width and height are those of the whole
// image, not of the selected rectangle; lock must outlive this struct.
struct Source {
    const Image::LockInfo* lock;
    int32_t width, height;
    uint32_t bytesPerPixel;
    PixelMoverFunction mover;  // none for A8R8G8B8
};

ARGB8 SampleTextureInt32(const Source& s, int32_t x, int32_t y) {
    QV_ASSERT((x >= 0) && (y >= 0) && (x < s.width) && (y < s.height));
    // The clamp repeats the asserted range so that the address below stays inside the image even
    // where assertions are compiled out.
    x = ClampInt(x, 0, s.width - 1);
    y = ClampInt(y, 0, s.height - 1);
    const uint8_t* p = s.lock->pixelData + static_cast<size_t>(y) * s.lock->pitch + static_cast<size_t>(x) * s.bytesPerPixel;
    uint8_t bytes[4];
    if (s.mover != nullptr) s.mover(bytes, p, 1);
    else std::memcpy(bytes, p, 4);
    // The bytes lie blue first in memory while the constructor takes alpha first, hence the
    // reversed indices.
    return ARGB8(bytes[3], bytes[2], bytes[1], bytes[0]);
}

// Samples at a real position where whole numbers are pixel centres. Nearest rounds halves up;
// bilinear weights up to four neighbours. An unknown mode leaves out untouched, which is why Apply
// rejects such modes before the loop.
void SampleTextureReal32(const Source& s, ARGB8& out, float x, float y, int32_t mode) {
    if (mode == MapRectangle::SAMPLE_NEAREST) {
        out = SampleTextureInt32(s, TruncToInt(std::floor(x + 0.5f)), TruncToInt(std::floor(y + 0.5f)));
        return;
    }
    if (mode != MapRectangle::SAMPLE_BILINEAR) {
        QV_ASSERT_MSG(0, "Unknown sample mode specified: %d.", mode);
        return;
    }
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const int32_t x0 = TruncToInt(fx0), x1 = TruncToInt(std::ceil(x));
    const int32_t y0 = TruncToInt(fy0), y1 = TruncToInt(std::ceil(y));
    const float fx = x - fx0, fy = y - fy0;
    // The weights add up to 1. At x = 2.25, y = 5 they are w00 = 0.75 and w10 = 0.25, and the
    // lower row gets 0 because floor and ceil of y agree.
    float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    // A column or row outside the image hands its weight to its neighbour inside, which repeats
    // the edge pixel. At x = -0.3 column -1 gives its 0.3 to column 0. The limits are those of the
    // image, so at an inner edge of the selected rectangle the pixels just beyond it still
    // contribute.
    if (x0 < 0) {
        w10 += w00, w11 += w01, w00 = w01 = 0;
    } else if (x1 >= s.width) {
        w00 += w10, w01 += w11, w10 = w11 = 0;
    }
    if (y0 < 0) {
        w01 += w00, w11 += w10, w00 = w10 = 0;
    } else if (y1 >= s.height) {
        w00 += w01, w10 += w11, w01 = w11 = 0;
    }
    double sums[4] = {0, 0, 0, 0};
    const int32_t xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    const float ws[4] = {w00, w10, w01, w11};
    for (int k = 0; k < 4; ++k) {
        // This skip is also what keeps emptied neighbours, whose coordinates may be -1 or the
        // width, from being read.
        if (ws[k] == 0.0f) continue;
        const ARGB8 c = SampleTextureInt32(s, xs[k], ys[k]);
        sums[0] += static_cast<double>(c.GetA()) * ws[k];
        sums[1] += static_cast<double>(c.GetR()) * ws[k];
        sums[2] += static_cast<double>(c.GetG()) * ws[k];
        sums[3] += static_cast<double>(c.GetB()) * ws[k];
    }
    uint8_t v[4];
    // The fraction is dropped, not rounded: 10 and 21 weighted 0.75 and 0.25 give 12.75, stored as
    // 12.
    for (int k = 0; k < 4; ++k) v[k] = static_cast<uint8_t>(Clamp(static_cast<float>(sums[k]), 0.0f, 255.0f));
    out = ARGB8(v[0], v[1], v[2], v[3]);
}

void BlendPixelReplace(ARGB8& destination, const ARGB8& color) { destination = color; }

uint8_t Truncate(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }
}  // namespace

// Starts with the identity transform and opaque white, a factor of one in every channel. The
// source rectangle starts as the single pixel (0, 0), since its edges are inclusive, so callers
// normally have to set it.
MapRectangle::MapRectangle()
    : mTransform(math::Vector3(1, 0, 0), math::Vector3(0, 1, 0), math::Vector3(0, 0, 1)), mColor(255, 255, 255, 255) {}

// Stores the edges unchecked; reversed ones are only noticed by Apply, which then draws nothing
// and returns 0.
int MapRectangle::SetSourceRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mLeft = left;
    mTop = top;
    mRight = right;
    mBottom = bottom;
    return 0;
}

void MapRectangle::GetSourceRectangle(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
    left = mLeft;
    top = mTop;
    right = mRight;
    bottom = mBottom;
}

const IFilterAbout& MapRectangle::GetAbout() { return sAbout; }

bool PointInRect(int32_t x, int32_t y, const Rectangle& refRect) {
    QV_ASSERT(refRect.Left() <= refRect.Right());
    QV_ASSERT(refRect.Top() <= refRect.Bottom());
    return refRect.Left() <= x && x <= refRect.Right() && refRect.Top() <= y && y <= refRect.Bottom();
}

void ClipPointToRect(int32_t& x, int32_t& y, const Rectangle& refRect) {
    QV_ASSERT(refRect.Left() <= refRect.Right());
    QV_ASSERT(refRect.Top() <= refRect.Bottom());
    refRect.ClipPoint(x, y);
}

bool ClipRectToRect(Rectangle& rect, const Rectangle& refRect) {
    QV_ASSERT(rect.Left() <= rect.Right());
    QV_ASSERT(rect.Top() <= rect.Bottom());
    QV_ASSERT(refRect.Left() <= refRect.Right());
    QV_ASSERT(refRect.Top() <= refRect.Bottom());
    // Disjoint rectangles must be turned away before the clipping below, which would squeeze them
    // onto an edge of refRect and make them look like an overlap. Sharing a single edge pixel
    // counts as overlapping.
    if (rect.Right() < refRect.Left() || refRect.Right() < rect.Left() || rect.Bottom() < refRect.Top() ||
        refRect.Bottom() < rect.Top())
        return false;
    int32_t x0 = rect.Left(), y0 = rect.Top(), x1 = rect.Right(), y1 = rect.Bottom();
    ClipPointToRect(x0, y0, refRect);
    ClipPointToRect(x1, y1, refRect);
    // SetFromEdges takes left, right, top, bottom, unlike SetSourceRectangle with left, top,
    // right, bottom.
    rect.SetFromEdges(x0, x1, y0, y1);
    return true;
}

ARGB8 ModulatePixel(const ARGB8& sample, const ARGB8& color) {
    // Both factors are scaled to 0..1 and the product back to 0..255, then truncated: 128 with 128
    // gives 64.25, stored as 64. Alpha is multiplied like the colours.
    auto channel = [](uint8_t c, uint8_t s) { return Truncate(static_cast<float>((c * kInv255) * (s * kInv255) * 255.0f)); };
    return ARGB8(channel(color.GetA(), sample.GetA()), channel(color.GetR(), sample.GetR()),
                 channel(color.GetG(), sample.GetG()), channel(color.GetB(), sample.GetB()));
}

void BlendPixelOver(ARGB8& destination, const ARGB8& m) {
    // These factors are taken before SetA overwrites the destination alpha, and the colour step
    // below relies on the old value.
    const float ad = destination.GetA() * kInv255;
    const float as = m.GetA() * kInv255;
    const float bs = (255 - m.GetA()) * kInv255;
    const float ao = bs * ad + as;
    destination.SetA(Truncate(ao * 255.0f));
    // With a resulting alpha of zero there is no colour to recover and the division would fail, so
    // the old colour bytes stay.
    if (ao >= -kTiny && ao <= kTiny) return;
    const float inv = 1.0f / ao;
    auto channel = [&](uint8_t d, uint8_t s) {
        // Each colour is weighted by its own alpha, combined, then divided by the resulting alpha
        // to make it non-premultiplied again. Source 200 at alpha 128 over an opaque 100 gives sc
        // = 100, tc = 100 and 149.8, stored as 149. The truncation at every step is part of the
        // result.
        const uint8_t sc = Truncate(s * as);
        const uint8_t tc = Truncate(d * ad);
        return Truncate((tc * bs + sc) * inv);
    };
    const uint8_t r = channel(destination.GetR(), m.GetR());
    const uint8_t g = channel(destination.GetG(), m.GetG());
    const uint8_t b = channel(destination.GetB(), m.GetB());
    destination.SetR(r);
    destination.SetG(g);
    destination.SetB(b);
}

int MapRectangle::Apply(Image& destination) const {
    if (!destination.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to map to a non-existent destination image");
    if (destination.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_INVALID_INPUT,
                                "Attempt to map to a destination image that is not supprted by MapRectangle.");
    if (!mSourceImage.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Attempt to blend to a non-existent detail image");
    if (mBlendMode != BLEND_REPLACE && mBlendMode != BLEND_OVER)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Invalid blending mode");
    if (mSampleMode != SAMPLE_NEAREST && mSampleMode != SAMPLE_BILINEAR)
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Invalid sampling mode");

    const int32_t w = static_cast<int32_t>(destination.GetWidth()), h = static_cast<int32_t>(destination.GetHeight());
    const int32_t ws = static_cast<int32_t>(mSourceImage.GetWidth()), hs = static_cast<int32_t>(mSourceImage.GetHeight());
    // Must come before ClipRectToRect, which asserts ordered edges.
    if (mLeft > mRight || mTop > mBottom) return 0;  // no rectangle to map
    Rectangle s;
    s.SetFromEdges(mLeft, mRight, mTop, mBottom);
    Rectangle sourceBounds;
    sourceBounds.SetFromEdges(0, ws - 1, 0, hs - 1);
    // From here on s lies within the image, so any position that rounds into s has a valid nearest
    // pixel.
    if (!ClipRectToRect(s, sourceBounds)) return 0;

    Point3 rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = Row(mTransform, i);
    // The corners are pushed out by one pixel because positions up to half a pixel outside s still
    // round into it. The resulting box only limits the search; under rotation it also holds pixels
    // that the test in the loop discards.
    const float corners[4][2] = {{s.Left() - 1.0f, s.Top() - 1.0f},
                                 {s.Left() - 1.0f, s.Bottom() + 1.0f},
                                 {s.Right() + 1.0f, s.Top() - 1.0f},
                                 {s.Right() + 1.0f, s.Bottom() + 1.0f}};
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const Point3 p = Transform(corners[i][0], corners[i][1], rows);
        minX = i == 0 ? p.x : std::fmin(minX, p.x);
        maxX = i == 0 ? p.x : std::fmax(maxX, p.x);
        minY = i == 0 ? p.y : std::fmin(minY, p.y);
        maxY = i == 0 ? p.y : std::fmax(maxY, p.y);
    }
    Rectangle d;
    d.SetFromEdges(TruncToInt(minX), TruncToInt(maxX), TruncToInt(minY), TruncToInt(maxY));
    Rectangle destinationBounds;
    destinationBounds.SetFromEdges(0, w - 1, 0, h - 1);
    // This clip is what keeps the row and pixel indices of the loop inside the destination.
    if (!ClipRectToRect(d, destinationBounds)) return 0;

    const uint32_t format = mSourceImage.GetFormat();
    const uint32_t depth = ImageFormatInfo::GetDepth(format);
    PixelMoverFunction mover = nullptr;
    if (format != Image::FORMAT_A8R8G8B8) {
        mover = GetPixelMover(format, Image::FORMAT_A8R8G8B8);
        QV_ASSERT_MSG(mover != NULL, "pixelMoverFromBase != NULL");
        // One-pixel movers need whole bytes per pixel and no palette.
        if (mover == nullptr || depth % 8 != 0 || ImageFormatInfo::IsIndexed(format))
            return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "No pixel mover from the source image format");
    }

    Image::LockInfo srcLock;
    int result = mSourceImage.Lock(Image::LOCK_READ, srcLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dstLock;
    // Read access is needed as well, since source-over combines with the pixels already there.
    result = destination.Lock(Image::LOCK_READ | Image::LOCK_WRITE, dstLock, 0, 0);
    if (result < 0) {
        mSourceImage.Unlock(srcLock);
        return result;
    }
    Point3 inverse[3];
    Inverse(rows, inverse);
    const Source source = {&srcLock, ws, hs, depth / 8, mover};
    for (int32_t y = d.Top(); y <= d.Bottom(); ++y) {
        ARGB8* row = reinterpret_cast<ARGB8*>(dstLock.pixelData + static_cast<size_t>(y) * dstLock.pitch);
        for (int32_t x = d.Left(); x <= d.Right(); ++x) {
            const Point3 uv = Transform(static_cast<float>(x), static_cast<float>(y), inverse);
            const float fu = std::floor(uv.x + 0.5f), fv = std::floor(uv.y + 0.5f);
            if (!std::isfinite(fu) || !std::isfinite(fv)) continue;
            // Tests the rounded position, so the rectangle reaches half a pixel past its edge
            // centres: with a right edge of 9, u = 9.4 is drawn and u = 9.5 is not.
            if (!PointInRect(TruncToInt(fu), TruncToInt(fv), s)) continue;
            ARGB8 sample(0, 0, 0, 0);
            SampleTextureReal32(source, sample, uv.x, uv.y, mSampleMode);
            const ARGB8 m = ModulatePixel(sample, mColor);
            if (mBlendMode == BLEND_OVER) BlendPixelOver(row[x], m);
            else BlendPixelReplace(row[x], m);
        }
    }
    mSourceImage.Unlock(srcLock);
    destination.Unlock(dstLock);
    return 0;
}

}  // namespace qv::graphics::imageoperate
