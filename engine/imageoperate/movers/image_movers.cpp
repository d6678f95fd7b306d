// Whole-image movers. The INDEX32 ones run in place: each index is read
// before the colour is written over it (levels, slices, rows and pixels from
// the end when the colour is wider).
#include "engine/imageoperate/movers/image_movers.h"

#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"
#include "engine/imageoperate/movers/mover_support.h"

namespace qv::graphics::imageoperate {
using namespace mover;

namespace {

constexpr int kDimensionsDiffer = -2015;

void DropPalette(Image& out, uint32_t format) {
    Image::Descriptor d = out.GetDescriptor();
    d.SetFormat(format);
    d.SetPaletteFormat(0);
    d.SetNumPaletteEntries(0);
    out.SetImageDescriptor(d);
    out.SetPalette(nullptr);
}

template <bool Float>
int IndexToColour(Image& out, const Image& in) {
    if (out.GetWidth() != in.GetWidth() || out.GetHeight() != in.GetHeight()) {
        QV_PRINT(nullptr, "Image dimensions must be identical.");
        return kDimensionsDiffer;
    }
    QV_ASSERT(in.GetFormat() == Image::FORMAT_INDEX32);
    QV_ASSERT(in.GetPaletteFormat() == Image::FORMAT_A8R8G8B8);
    QV_ASSERT(in.GetNumPaletteEntries() > 0);
    QV_ASSERT(in.GetNumMipmapLevels() == out.GetNumMipmapLevels());
    const uint8_t* palette = in.GetPalette();
    // Entries beyond the palette's memory count as invalid indices.
    uint32_t entries = in.GetNumPaletteEntries();
    if (palette == nullptr || in.GetPaletteFormat() != Image::FORMAT_A8R8G8B8) entries = 0;
    const uint32_t levels = in.GetNumMipmapLevels() < out.GetNumMipmapLevels() ? in.GetNumMipmapLevels()
                                                                               : out.GetNumMipmapLevels();
    DropPalette(out, Float ? Image::FORMAT_A32R32G32B32F : Image::FORMAT_A8R8G8B8);
    for (uint32_t n = 0; n < levels; ++n) {
        const uint32_t level = Float ? levels - 1 - n : n;
        Image::LockInfo src, dst;
        int result = in.Lock(Image::LOCK_READ, src, level);
        if (result < 0) return result;
        result = out.Lock(Image::LOCK_WRITE, dst, level);
        if (result < 0) {
            in.Unlock(src);
            return result;
        }
        const uint32_t w = out.GetWidth(level), h = out.GetHeight(level);
        const uint32_t slices = src.numSlices < dst.numSlices ? src.numSlices : dst.numSlices;
        for (uint32_t s = 0; s < slices; ++s) {
            const uint32_t slice = Float ? slices - 1 - s : s;
            for (uint32_t row = 0; row < h; ++row) {
                const uint32_t y = Float ? h - 1 - row : row;
                const uint8_t* s = src.pixelData + slice * src.slicePitch + y * src.pitch;
                uint8_t* d = dst.pixelData + slice * dst.slicePitch + y * dst.pitch;
                for (uint32_t column = 0; column < w; ++column) {
                    const uint32_t x = Float ? w - 1 - column : column;
                    const uint32_t index = Load32(s + x * 4);
                    uint8_t colour[4] = {0, 0, 0, 0};
                    if (index < entries) {
                        std::memcpy(colour, palette + index * 4, 4);
                    } else {
                        QV_PRINT(nullptr, "Image contains invalid index at [x=%u,y=%u]", x, y);
                    }
                    if (Float) {
                        ARGB32F value;
                        const ARGB8 c(colour[3], colour[2], colour[1], colour[0]);
                        if (index < entries) value.SetClamped(c.ToColor());
                        StoreF(d + x * 16, value.GetB());
                        StoreF(d + x * 16 + 4, value.GetG());
                        StoreF(d + x * 16 + 8, value.GetR());
                        StoreF(d + x * 16 + 12, value.GetA());
                    } else {
                        std::memcpy(d + x * 4, colour, 4);
                    }
                }
            }
        }
        out.Unlock(dst);
        in.Unlock(src);
    }
    return 0;
}

// Plane offsets of one YV12 slice of w x h pixels.
struct Yv12Planes {
    uint32_t v;
    uint32_t u;
};
Yv12Planes Planes(uint32_t w, uint32_t h, uint32_t pitch) {
    return {SizeAlign(w * h, pitch), SizeAlign(w * h + (w / 2) * (h / 2), pitch)};
}

bool CheckYv12Pair(const Image& out, const Image& in, [[maybe_unused]] uint32_t inFormat) {
    QV_ASSERT(out.GetWidth() == in.GetWidth());
    QV_ASSERT(out.GetHeight() == in.GetHeight());
    QV_ASSERT(in.GetFormat() == inFormat);
    QV_ASSERT(out.GetNumMipmapLevels() == in.GetNumMipmapLevels());
    QV_ASSERT(out.GetType() == in.GetType());
    QV_ASSERT(out.GetNumVolumeSlices() == in.GetNumVolumeSlices());
    return out.GetWidth() == in.GetWidth() && out.GetHeight() == in.GetHeight() && in.GetFormat() == inFormat &&
           out.GetNumMipmapLevels() == in.GetNumMipmapLevels() && out.GetType() == in.GetType() &&
           out.GetNumVolumeSlices() == in.GetNumVolumeSlices();
}

}  // namespace

int ImageMover_INDEX32_to_A8R8G8B8(const Resource&, Image& out, const Image& in) { return IndexToColour<false>(out, in); }
int ImageMover_INDEX32_to_A32R32G32B32F(const Resource&, Image& out, const Image& in) {
    return IndexToColour<true>(out, in);
}

int ImageMover_A8R8G8B8_to_YV12_apply(const Resource&, Image& out, const Image& in) {
    if (!CheckYv12Pair(out, in, Image::FORMAT_A8R8G8B8)) return 0;
    DropPalette(out, Image::FORMAT_YV12);
    for (uint32_t level = 0; level < in.GetNumMipmapLevels(); ++level) {
        Image::LockInfo src, dst;
        [[maybe_unused]] const int r1 = in.Lock(Image::LOCK_READ, src, level);
        QV_ASSERT(r1 == 0);
        if (r1 != 0) return 0;
        [[maybe_unused]] const int r2 = out.Lock(Image::LOCK_WRITE, dst, level);
        QV_ASSERT(r2 == 0);
        if (r2 != 0) {
            in.Unlock(src);
            return 0;
        }
        const uint32_t w = in.GetWidth(level), h = in.GetHeight(level);
        const Yv12Planes planes = Planes(w, h, dst.pitch);
        for (uint32_t slice = 0; slice < src.numSlices; ++slice) {
            uint8_t* base = dst.pixelData + slice * dst.slicePitch;
            for (uint32_t y = 0; y + 1 < h; y += 2) {
                for (uint32_t x = 0; x + 1 < w; x += 2) {
                    YUVTriple yuv[4];
                    for (uint32_t k = 0; k < 4; ++k) {
                        const uint8_t* p = src.pixelData + slice * src.slicePitch + (y + k / 2) * src.pitch + (x + k % 2) * 4;
                        RGBToYUV(&yuv[k], RGBTriple{p[2], p[1], p[0]});
                        base[(y + k / 2) * w + x + k % 2] = yuv[k].y;
                    }
                    base[planes.v + (y / 2) * (w / 2) + x / 2] = yuv[0].v;
                    base[planes.u + (y / 2) * (w / 2) + x / 2] = yuv[0].u;
                }
            }
        }
        out.Unlock(dst);
        in.Unlock(src);
    }
    return 0;
}

int ImageMover_YV12_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    if (!CheckYv12Pair(out, in, Image::FORMAT_YV12)) return 0;
    DropPalette(out, Image::FORMAT_A8R8G8B8);
    for (uint32_t level = 0; level < in.GetNumMipmapLevels(); ++level) {
        Image::LockInfo src, dst;
        [[maybe_unused]] const int r1 = in.Lock(Image::LOCK_READ, src, level);
        QV_ASSERT(r1 == 0);
        if (r1 != 0) return 0;
        [[maybe_unused]] const int r2 = out.Lock(Image::LOCK_WRITE, dst, level);
        QV_ASSERT(r2 == 0);
        if (r2 != 0) {
            in.Unlock(src);
            return 0;
        }
        const uint32_t w = in.GetWidth(level), h = in.GetHeight(level);
        const Yv12Planes planes = Planes(w, h, dst.pitch);
        for (uint32_t slice = 0; slice < src.numSlices; ++slice) {
            const uint8_t* base = src.pixelData + slice * src.slicePitch;
            for (uint32_t y = 0; y + 1 < h; y += 2) {
                for (uint32_t x = 0; x + 1 < w; x += 2) {
                    const uint8_t v = base[planes.v + (y / 2) * (w / 2) + x / 2];
                    const uint8_t u = base[planes.u + (y / 2) * (w / 2) + x / 2];
                    for (uint32_t k = 0; k < 4; ++k) {
                        RGBTriple rgb;
                        YUVToRGB(&rgb, YUVTriple{base[(y + k / 2) * w + x + k % 2], u, v});
                        Store32(dst.pixelData + slice * dst.slicePitch + (y + k / 2) * dst.pitch + (x + k % 2) * 4,
                                Argb(255, rgb.r, rgb.g, rgb.b));
                    }
                }
            }
        }
        out.Unlock(dst);
        in.Unlock(src);
    }
    return 0;
}

}  // namespace qv::graphics::imageoperate
