/*
 * Builds a shadow from the source's alpha and composites the source over it into a larger
 * destination. ComputeShadowBounds is the shared geometry: the output descriptor, the pool size
 * and the pixel placement in Apply all derive from it, so they agree as long as the settings stay
 * the same between the calls. A caller asks for both descriptors first, allocates the destination
 * and the pool, then calls Apply. For each slice, Apply runs Spread into the first pool buffer and
 * ShadowBlur into the second, writes the tinted result to the destination, and blends the source
 * on top.
 */
#include "engine/imageoperate/filters/dropshadow/dropshadow.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class DropShadowAbout final : public FormatListFilterAbout {
  public:
    DropShadowAbout() : FormatListFilterAbout(kFormats, 1, true, true, 1) {}
};
const DropShadowAbout sAbout;

// Clamps to [0, 1]. fmin and fmax return the other operand when one is NaN, so a NaN setting ends
// up as 1.
float Unit(float v) { return std::fmax(std::fmin(1.0f, v), 0.0f); }

// Stamps each source alpha onto a disc of the radius around its place.
void Spread(float* shadow, const uint8_t* bitmap, uint32_t pitchPixels, int32_t sw, int32_t sh, int32_t ow, int32_t oh,
            int32_t originX, int32_t originY, int32_t radius) {
    QV_ASSERT_MSG(shadow != 0, "Shadow buffer is NULL");
    QV_ASSERT_MSG(bitmap != 0, "Input bitmap is NULL");
    // Empty sizes leave the shadow buffer as it was.
    if (ow < 1 || oh < 1 || sw < 1 || sh < 1) return;
    for (int32_t i = 0; i < sh; ++i) {
        for (int32_t j = 0; j < sw; ++j) {
            // Alpha is byte 3 of each four-byte pixel; the pitch counts pixels, not bytes.
            const float a = bitmap[(static_cast<size_t>(i) * pitchPixels + j) * 4 + 3] / 255.0f;
            for (int32_t dy = -radius; dy <= radius; ++dy) {
                for (int32_t dx = -radius; dx <= radius; ++dx) {
                    // The distance is truncated before the comparison, which makes the disc
                    // slightly fat. At radius 1 the diagonal, 1.41, becomes 1 and stays in, so all
                    // 3 by 3 pixels are covered; at radius 3 the corner, 4.24, becomes 4 and drops
                    // out.
                    if (static_cast<int32_t>(std::sqrt(static_cast<float>(dx * dx + dy * dy))) > radius) continue;
                    const int32_t x = j + originX + dx, y = i + originY + dy;
                    if (x < 0 || y < 0 || x >= ow || y >= oh) continue;
                    float& target = shadow[static_cast<size_t>(y) * ow + x];
                    // Overlapping discs keep the strongest alpha instead of adding up, so values
                    // stay within 0..1. The buffer must start at zero, because whatever it already
                    // holds takes part in the maximum.
                    target = std::fmax(target, a);
                }
            }
        }
    }
}

// A cone filter: weights fall linearly to 0 at distance s.
void ShadowBlur(float* outputShadow, const float* shadow, int32_t w, int32_t h, int32_t s) {
    QV_ASSERT_MSG(outputShadow != 0, "Output shadow buffer is NULL");
    QV_ASSERT_MSG(shadow != 0, "Input shadow buffer is NULL");
    // Each output pixel reads neighbours on all sides, so writing in place would feed blurred
    // values back into later sums.
    QV_ASSERT_MSG(outputShadow != shadow, "Input and output shadow buffers for blurring must be different");
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            float sum = 0.0f, total = 0.0f;
            for (int32_t dy = -s; dy <= s; ++dy) {
                for (int32_t dx = -s; dx <= s; ++dx) {
                    const float e = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    if (!(e < static_cast<float>(s))) continue;
                    const int32_t sx = x + dx, sy = y + dy;
                    // Neighbours outside the buffer add neither value nor weight, so the division
                    // by total keeps the borders from fading merely because part of the cone is
                    // cut off.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    // With s = 2 the centre weighs 1, a direct neighbour 0.5 and a diagonal one
                    // about 0.29. With s = 1 only the centre counts and the blur is a plain copy.
                    const float weight = 1.0f - e / static_cast<float>(s);
                    sum += weight * shadow[static_cast<size_t>(sy) * w + sx];
                    total += weight;
                }
            }
            // Size 0 has no weights: no shadow.
            outputShadow[static_cast<size_t>(y) * w + x] = total > 0.0f ? sum / total : 0.0f;
        }
    }
}

// Drops the fraction, so 63.75 becomes 63; callers pass values in 0..255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }
}  // namespace

void DropShadow::SetOpacity(float opacity) { mOpacity = Unit(opacity); }
void DropShadow::SetSpread(float spread) { mSpread = Unit(spread); }

const IFilterAbout& DropShadow::GetAbout() { return sAbout; }

// Returns the union of the source rectangle and the shadow rectangle, in source coordinates, with
// left and top at most 0. A 100 by 50 image with angle 0, distance 10 and size 5 gets offset (-10,
// 0), left -15, top -5, right 100 and bottom 55, hence an output of 115 by 60.
DropShadow::Bounds DropShadow::ComputeShadowBounds(uint32_t width, uint32_t height) const {
    const float a = mAngle * 0.017453292f;
    // Angle 0 moves the shadow to the left and 90 degrees moves it down, since rows grow
    // downwards. The offsets are truncated to whole pixels.
    const int32_t ox = static_cast<int32_t>(mDistance * -std::cos(a));
    const int32_t oy = static_cast<int32_t>(mDistance * std::sin(a));
    const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    const int32_t left = std::min(0, ox - mSize), top = std::min(0, oy - mSize);
    const int32_t right = std::max(w, w + ox + mSize), bottom = std::max(h, h + oy + mSize);
    return {left, top, right - left, bottom - top, ox, oy};
}

int DropShadow::GetOutputDescriptor(Image::Descriptor* out, const Image& source) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    if (!sAbout.IsSupported(source.GetFormat())) return FILTER_UNSUPPORTED_INPUT;
    const Bounds b = ComputeShadowBounds(source.GetWidth(), source.GetHeight());
    *out = source.GetDescriptor();
    out->SetWidth(static_cast<uint32_t>(b.width));
    out->SetHeight(static_cast<uint32_t>(b.height));
    out->SetNumMipmapLevels(1);
    out->SetPitch(0);
    return 0;
}

int DropShadow::GetMemoryPoolDescriptor(ResourceDescriptor* out, const Image& source) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    const Bounds b = ComputeShadowBounds(source.GetWidth(), source.GetHeight());
    *out = ResourceDescriptor(static_cast<uint32_t>(b.width) * static_cast<uint32_t>(b.height) * 4 * 2, 4);
    return 0;
}

int DropShadow::Apply(Image& destination, const Image& source, const Resource& memoryPool) const {
    if (!source.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "DropShadow input image pixels are NULL");
    if (!destination.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "DropShadow output image pixels are NULL");
    if (source.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "DropShadow input image format not supported");
    if (destination.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "DropShadow output image format not supported");
    // Only the pointer is tested; the pool must be at least as large as GetMemoryPoolDescriptor
    // reports for the same source and settings.
    if (memoryPool.GetMainMemory() == nullptr)
        return QV_FILTER_REFUSE(FILTER_NO_MEMORY_POOL, "DropShadow memory pool is NULL");
    Image::Descriptor expected;
    if (GetOutputDescriptor(&expected, source) < 0 || destination.GetDescriptor() != expected)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to perform a drop shadow into an unsupported image");

    const Bounds b = ComputeShadowBounds(source.GetWidth(), source.GetHeight());
    Image::LockInfo srcLock;
    int result = source.Lock(Image::LOCK_READ, srcLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dstLock;
    result = destination.Lock(Image::LOCK_WRITE, dstLock, 0, 0);
    if (result < 0) {
        source.Unlock(srcLock);
        return result;
    }
    // The format checks above admit only 32-bit pixels, so the depth is a constant here.
    const uint32_t srcPitch = srcLock.pitch * 8 / 32;
    const uint32_t dstPitch = dstLock.pitch * 8 / 32;
    QV_ASSERT(srcLock.numSlices == dstLock.numSlices);
    const int32_t sw = static_cast<int32_t>(source.GetWidth()), sh = static_cast<int32_t>(source.GetHeight());
    const size_t area = static_cast<size_t>(b.width) * b.height;
    float* spread = static_cast<float*>(memoryPool.GetMainMemory());
    float* blurred = spread + area;
    // The part of the size that widens the shape before the blur: size 5 with spread 0.5 gives
    // radius 2. At spread 0 each alpha stays on its own pixel.
    const int32_t radius = static_cast<int32_t>(static_cast<float>(mSize) * mSpread);
    const float strength = mOpacity * (mColor.GetA() / 255.0f);
    const uint32_t slices = srcLock.numSlices < dstLock.numSlices ? srcLock.numSlices : dstLock.numSlices;
    for (uint32_t i = 0; i < slices; ++i) {
        const uint8_t* src = srcLock.pixelData + static_cast<intptr_t>(i) * srcLock.slicePitch;
        uint8_t* dst = dstLock.pixelData + static_cast<intptr_t>(i) * dstLock.slicePitch;
        // Spread keeps maxima, so without this the shape of the previous slice would show through
        // in the next one.
        std::memset(spread, 0, area * sizeof(float));
        // Subtracting left and top moves from source coordinates, where they may be negative, to
        // output coordinates that start at 0.
        Spread(spread, src, srcPitch, sw, sh, b.width, b.height, b.offsetX - b.left, b.offsetY - b.top, radius);
        ShadowBlur(blurred, spread, b.width, b.height, mSize);
        for (int32_t y = 0; y < b.height; ++y) {
            ARGB8* row = reinterpret_cast<ARGB8*>(dst + static_cast<size_t>(y) * dstPitch * 4);
            for (int32_t x = 0; x < b.width; ++x) {
                const float v = blurred[static_cast<size_t>(y) * b.width + x] * strength;
                // Each output pixel is written here, including those the source never covers, so
                // the destination needs no clearing beforehand.
                row[x] = mColor;
                row[x].SetA(ToByte(v * 255.0f));
            }
        }
        // The source rectangle lies inside the output by construction of the bounds, so this pass
        // needs no clipping. It must follow the shadow pass, whose pixels it reads back as the
        // background.
        for (int32_t si = 0; si < sh; ++si) {
            const ARGB8* in = reinterpret_cast<const ARGB8*>(src + static_cast<size_t>(si) * srcPitch * 4);
            ARGB8* out = reinterpret_cast<ARGB8*>(dst + static_cast<size_t>(si - b.top) * dstPitch * 4);
            for (int32_t sj = 0; sj < sw; ++sj) {
                const ARGB8 s = in[sj];
                ARGB8& d = out[sj - b.left];
                const float as = s.GetA() / 255.0f, ad = d.GetA() / 255.0f;
                // Alpha is not premultiplied, so the blended colour is divided by the combined
                // alpha. Source alpha 0.5 over shadow alpha 0.5 gives 0.75, and a source channel
                // of 1 over a shadow channel of 0 gives 0.5 / 0.75, about 0.67.
                const float ao = as + (1.0f - as) * ad;
                auto channel = [&](uint8_t sc, uint8_t dc) {
                    float c = sc / 255.0f;
                    // With both alphas zero the division is skipped and the source's own colour is
                    // kept.
                    if (ao > 0.0f) c = (as * c + (1.0f - as) * (dc / 255.0f) * ad) / ao;
                    return ToByte(c * 255.0f);
                };
                const ARGB8 composed(ToByte(ao * 255.0f), channel(s.GetR(), d.GetR()), channel(s.GetG(), d.GetG()),
                                     channel(s.GetB(), d.GetB()));
                d = composed;
            }
        }
    }
    source.Unlock(srcLock);
    destination.Unlock(dstLock);
    return 0;
}

}  // namespace qv::graphics::imageoperate
