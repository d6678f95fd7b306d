/*
 * Rotates an image by visiting each output pixel and looking up the input position it came from,
 * so the rotation leaves no holes. The same matrix serves both directions: multiplied by rows it
 * turns the input's corners into output bounds, and by columns, the inverse for a rotation, it
 * turns output pixels into input positions. GetOutputDescriptor takes the output size from those
 * bounds and Apply takes the origin from them, so the two fit when the output was made from that
 * descriptor. Positions outside the input get the background colour.
 */
#include "engine/imageoperate/filters/rotate/rotate.h"

#include <cmath>
#include <cstring>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/movers/colour_space.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8, Image::FORMAT_A32B32G32R32F, Image::FORMAT_A32R32G32B32F};
class RotateAbout final : public FormatListFilterAbout {
  public:
    // The count must match kFormats, and each format there must have four equal lanes, as Texel
    // assumes.
    RotateAbout() : FormatListFilterAbout(kFormats, 3, false, true, 0) {}
};
const RotateAbout sAbout;

struct Rows {
    float m[3][3];
};

Rows RowsOf(const math::Matrix33& t) {
    Rows r;
    const math::Vector3* axes[3] = {&t.GetXAxis(), &t.GetYAxis(), &t.GetZAxis()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = axes[i]->GetElement(j);
    return r;
}

struct Bounds {
    float minX, maxX, minY, maxY;
};

// The corner pixel centres rotated by the transpose (the rotation by +angle).
Bounds BoundsOfCorners(const Rows& r, uint32_t width, uint32_t height) {
    // The size less one, because the bounds span pixel centres; GetOutputDescriptor adds the
    // missing pixel back.
    const float xs[4] = {0, static_cast<float>(width) - 1, 0, static_cast<float>(width) - 1};
    const float ys[4] = {0, 0, static_cast<float>(height) - 1, static_cast<float>(height) - 1};
    Bounds b = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const float x = r.m[0][0] * xs[i] + r.m[0][1] * ys[i] + r.m[0][2];
        const float y = r.m[1][0] * xs[i] + r.m[1][1] * ys[i] + r.m[1][2];
        b.minX = i == 0 ? x : std::fmin(b.minX, x);
        b.maxX = i == 0 ? x : std::fmax(b.maxX, x);
        b.minY = i == 0 ? y : std::fmin(b.minY, y);
        b.maxY = i == 0 ? y : std::fmax(b.maxY, y);
    }
    return b;
}

struct Input {
    const Image::LockInfo* lock;
    int32_t width, height;
};

// Four lanes of a texel: bytes (memory order) or floats.
template <class T>
struct Texel {
    T lanes[4];
};

template <class T>
Texel<T> FetchTexelOrBackground(const Texel<T>& background, const Input& in, float fx, float fy) {
    // Phrased as a negated test so that NaN also yields the background, and placed before the
    // casts because converting a float beyond the integer range is undefined. Callers pass whole
    // numbers, so the casts lose nothing.
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(in.width) && fy < static_cast<float>(in.height)))
        return background;
    const int32_t x = static_cast<int32_t>(fx), y = static_cast<int32_t>(fy);
    Texel<T> t;
    std::memcpy(&t, in.lock->pixelData + static_cast<size_t>(y) * in.lock->pitch + sizeof(Texel<T>) * x, sizeof t);
    return t;
}

template <class T>
void Sample(Texel<T>& out, const Texel<T>& background, const Input& in, float u, float v, int32_t mode) {
    if (mode == Rotate::SAMPLE_NEAREST) {
        // Rounds to nearest, below zero too: -0.3 reads pixel 0, while -0.6 falls outside.
        out = FetchTexelOrBackground(background, in, std::floor(u + 0.5f), std::floor(v + 0.5f));
        return;
    }
    if (mode != Rotate::SAMPLE_BILINEAR) {
        QV_ASSERT_MSG(0, "Unknown sample mode specified: %d.", mode);
        return;
    }
    // On a whole coordinate ceil equals floor and the second weight is 0, so the last column does
    // not fade into the background. At u = -0.25 the background weighs 0.25 and pixel 0 weighs
    // 0.75.
    const float x0 = std::floor(u), x1 = std::ceil(u), y0 = std::floor(v), y1 = std::ceil(v);
    const float fx = u - x0, fy = v - y0;
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const Texel<T> c00 = FetchTexelOrBackground(background, in, x0, y0);
    const Texel<T> c10 = FetchTexelOrBackground(background, in, x1, y0);
    const Texel<T> c01 = FetchTexelOrBackground(background, in, x0, y1);
    const Texel<T> c11 = FetchTexelOrBackground(background, in, x1, y1);
    for (int k = 0; k < 4; ++k) {
        const float s = ((static_cast<float>(c00.lanes[k]) * w00 + static_cast<float>(c10.lanes[k]) * w10) +
                         static_cast<float>(c01.lanes[k]) * w01) +
                        static_cast<float>(c11.lanes[k]) * w11;
        const float clamped = Clamp(s, 0.0f, 255.0f);
        // For bytes this truncates: 127.5 is stored as 127.
        out.lanes[k] = static_cast<T>(clamped);
    }
}

template <class T>
void RotateInto(const Image::LockInfo& out, uint32_t w, uint32_t h, const Input& in, const Rows& m,
                const Texel<T>& background, int32_t mode) {
    // Float copies of the loop counters; whole numbers are exact in float up to 2^24, so adding 1
    // does not drift.
    float fy = 0.0f;
    for (uint32_t y = 0; y < h; ++y, fy += 1.0f) {
        Texel<T>* row = reinterpret_cast<Texel<T>*>(out.pixelData + static_cast<size_t>(y) * out.pitch);
        float fx = 0.0f;
        for (uint32_t x = 0; x < w; ++x, fx += 1.0f) {
            // Multiplies by columns, which for a rotation undoes the row-wise product in
            // BoundsOfCorners; row 2 supplies the shift.
            const float u = fx * m.m[0][0] + fy * m.m[1][0] + m.m[2][0];
            const float v = fx * m.m[0][1] + fy * m.m[1][1] + m.m[2][1];
            Sample(row[x], background, in, u, v, mode);
        }
    }
}
}  // namespace

Rotate::Rotate()
    : mTransform(math::Vector3(1, 0, 0), math::Vector3(0, 1, 0), math::Vector3(0, 0, 1)), mBackground(0, 0, 0, 0) {}

// Takes radians. The angle is negated because RotateInto maps output to input, against the visible
// turn. A quarter turn stores the rows (0, -1, 0) and (1, 0, 0), apart from rounding.
int Rotate::SetAngle(float angle) {
    const float c = std::cos(-angle), s = std::sin(-angle);
    mTransform = math::Matrix33(math::Vector3(c, s, 0), math::Vector3(-s, c, 0), math::Vector3(0, 0, 1));
    return 0;
}

// The first element of the normalised X axis is the cosine, so the result lies between 0 and pi.
// The clamp guards acos against a quotient just above 1, which would give NaN.
float Rotate::GetAngle() const {
    const Rows r = RowsOf(mTransform);
    const float length = std::sqrt(r.m[0][0] * r.m[0][0] + r.m[0][1] * r.m[0][1] + r.m[0][2] * r.m[0][2]);
    if (!(length > 0.0f)) return 0.0f;
    return std::acos(Clamp(r.m[0][0] / length, -1.0f, 1.0f));
}

const IFilterAbout& Rotate::GetAbout() { return sAbout; }

int Rotate::GetOutputDescriptor(Image::Descriptor* out, const Image& input) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    const Bounds b = BoundsOfCorners(RowsOf(mTransform), input.GetWidth(), input.GetHeight());
    *out = input.GetDescriptor();
    // Rounding to nearest keeps tiny sine and cosine errors from adding a pixel. A 3x3 image at 45
    // degrees spans 2.83 each way, which rounds to 3 and gives a size of 4.
    out->SetWidth(static_cast<uint32_t>(std::floor((b.maxX - b.minX) + 0.5f)) + 1);
    out->SetHeight(static_cast<uint32_t>(std::floor((b.maxY - b.minY) + 0.5f)) + 1);
    out->SetPitch(0);
    out->SetNumMipmapLevels(1);
    return 0;
}

int Rotate::Apply(Image& output, const Image& input) const {
    if (!input.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to rotate from a non existent image");
    if (!output.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Attempt to rotate into a non existent image");
    if (!sAbout.IsSupported(input.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to rotate from an unsupported image format");
    if (!sAbout.IsSupported(output.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to rotate into an unsupported image format");
    if (output.GetType() != Image::NORMAL)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Only normal textures can be rotated, not cube or volume");
    // Texels are copied whole from input to output: both need one layout.
    if (output.GetDepth() != input.GetDepth())
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Attempt to rotate into an image of another pixel size");

    Image::LockInfo srcLock;
    int result = input.Lock(Image::LOCK_READ, srcLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dstLock;
    result = output.Lock(Image::LOCK_WRITE, dstLock, 0, 0);
    if (result < 0) {
        // The input lock is already held and must be given back on this path.
        input.Unlock(srcLock);
        return result;
    }
    const Rows t = RowsOf(mTransform);
    const Bounds b = BoundsOfCorners(t, input.GetWidth(), input.GetHeight());
    Rows m = t;
    // Makes output pixel (0, 0) stand for the corner (minX, minY) of the rotated box. A 4x2 image
    // turned a quarter has minX = -1 and minY = 0, so output (0, 0) reads input pixel (0, 1).
    for (int j = 0; j < 3; ++j) m.m[2][j] = b.minX * t.m[0][j] + b.minY * t.m[1][j] + t.m[2][j];
    const Input in = {&srcLock, static_cast<int32_t>(input.GetWidth()), static_cast<int32_t>(input.GetHeight())};
    if (output.GetDepth() == 32) {
        // A8R8G8B8 lies in memory as blue, green, red, alpha on a little-endian machine, and
        // texels are handled in memory order.
        const Texel<uint8_t> background = {
            {mBackground.GetB(), mBackground.GetG(), mBackground.GetR(), mBackground.GetA()}};
        RotateInto(dstLock, output.GetWidth(), output.GetHeight(), in, m, background, mSampleMode);
    } else if (output.GetDepth() == 128) {
        // This is 1/255, so a component of 255 becomes 1.0.
        const float k = 0.003921569f;
        const Texel<float> background = {
            {mBackground.GetR() * k, mBackground.GetG() * k, mBackground.GetB() * k, mBackground.GetA() * k}};
        RotateInto(dstLock, output.GetWidth(), output.GetHeight(), in, m, background, mSampleMode);
    }
    output.Unlock(dstLock);
    input.Unlock(srcLock);
    return 0;
}

}  // namespace qv::graphics::imageoperate
