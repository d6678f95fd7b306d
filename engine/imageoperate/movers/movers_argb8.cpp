// Row functions between A8R8G8B8 and the other 8-bit-per-channel, packed,
// luminance and YUV formats.
#include "engine/imageoperate/movers/mover_support.h"
#include "engine/imageoperate/movers/pixel_movers.h"

namespace qv::graphics::imageoperate {
using namespace mover;

namespace {
constexpr float kInv255 = 0.003921569f;
#define QV_ARGB8_CHANNELS                 \
    const uint32_t B = s[0], G = s[1], R = s[2], A = s[3]; \
    (void)A;                              \
    (void)R;                              \
    (void)G;                              \
    (void)B
}  // namespace

// --- From A8R8G8B8 -------------------------------------------------------------------

QV_MOVER(A8R8G8B8, A16B16G16R16, 4, 8, QV_ARGB8_CHANNELS; Store16(d, R * 257); Store16(d + 2, G * 257);
         Store16(d + 4, B * 257); Store16(d + 6, A * 257))
QV_MOVER(A8R8G8B8, A16R16G16B16, 4, 8, QV_ARGB8_CHANNELS; Store16(d, B * 257); Store16(d + 2, G * 257);
         Store16(d + 4, R * 257); Store16(d + 6, A * 257))
QV_MOVER(A8R8G8B8, A1B5G5R5, 4, 2, QV_ARGB8_CHANNELS; Store16(d, (A >> 7) << 15 | (B >> 3) << 10 | (G >> 3) << 5 | R >> 3))
QV_MOVER(A8R8G8B8, A1R5G5B5, 4, 2, QV_ARGB8_CHANNELS; Store16(d, (A >> 7) << 15 | (R >> 3) << 10 | (G >> 3) << 5 | B >> 3))
QV_MOVER(A8R8G8B8, A2R10G10B10, 4, 4, QV_ARGB8_CHANNELS;
         Store32(d, (A >> 6) << 30 | Expand(R, 8, 10) << 20 | Expand(G, 8, 10) << 10 | Expand(B, 8, 10)))
QV_MOVER(A8R8G8B8, A4L4, 4, 1, QV_ARGB8_CHANNELS; d[0] = static_cast<uint8_t>((A >> 4) << 4 | Luminance8(R, G, B) >> 4))
QV_MOVER(A8R8G8B8, A4R4G4B4, 4, 2, QV_ARGB8_CHANNELS; Store16(d, (A >> 4) << 12 | (R >> 4) << 8 | (G >> 4) << 4 | B >> 4))
QV_MOVER(A8R8G8B8, A8, 4, 1, d[0] = s[3])
QV_MOVER(A8R8G8B8, A8B8G8R8, 4, 4, d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3])
QV_MOVER(A8R8G8B8, A8L8, 4, 2, QV_ARGB8_CHANNELS; d[0] = Luminance8(R, G, B); d[1] = static_cast<uint8_t>(A))
QV_MOVER(A8R8G8B8, A32R32G32B32F, 4, 16, StoreF(d, s[0] * kInv255); StoreF(d + 4, s[1] * kInv255);
         StoreF(d + 8, s[2] * kInv255); StoreF(d + 12, s[3] * kInv255))
QV_MOVER(A8R8G8B8, A32B32G32R32F, 4, 16, StoreF(d, s[2] * kInv255); StoreF(d + 4, s[1] * kInv255);
         StoreF(d + 8, s[0] * kInv255); StoreF(d + 12, s[3] * kInv255))
QV_MOVER(A8R8G8B8, B8G8R8, 4, 3, d[0] = s[2]; d[1] = s[1]; d[2] = s[0])
QV_MOVER(A8R8G8B8, B8G8R8A8, 4, 4, QV_ARGB8_CHANNELS; Store32(d, B << 24 | G << 16 | R << 8 | A))
QV_MOVER(A8R8G8B8, G32R32F, 4, 8, StoreF(d, s[1] * kInv255); StoreF(d + 4, s[2] * kInv255))
QV_MOVER(A8R8G8B8, L6V5U5, 4, 2, QV_ARGB8_CHANNELS; const int32_t v = ClampInt(static_cast<int32_t>(G >> 3) - 16, -16, 15);
         const int32_t u = ClampInt(static_cast<int32_t>(B >> 3) - 16, -16, 15);
         Store16(d, (R >> 2) << 10 | (static_cast<uint32_t>(v) & 31) << 5 | (static_cast<uint32_t>(u) & 31)))
QV_MOVER(A8R8G8B8, L8, 4, 1, d[0] = Luminance8(s[2], s[1], s[0]))
QV_MOVER(A8R8G8B8, R4G4B4A4, 4, 2, QV_ARGB8_CHANNELS; Store16(d, (R >> 4) << 12 | (G >> 4) << 8 | (B >> 4) << 4 | A >> 4))
QV_MOVER(A8R8G8B8, R5G6B5, 4, 2, const uint32_t w = Load32(s);
         Store16(d, (GetBits(w, 16, 8) >> 3) << 11 | (GetBits(w, 8, 8) >> 2) << 5 | (GetBits(w, 0, 8) >> 3)))
QV_MOVER(A8R8G8B8, R8G8B8, 4, 3, d[0] = s[0]; d[1] = s[1]; d[2] = s[2])
QV_MOVER(A8R8G8B8, R8G8B8A8, 4, 4, QV_ARGB8_CHANNELS; Store32(d, R << 24 | G << 16 | B << 8 | A))
QV_MOVER(A8R8G8B8, X8L8V8U8, 4, 4, QV_ARGB8_CHANNELS;
         Store32(d, R << 16 | ((G - 128) & 0xFF) << 8 | ((B - 128) & 0xFF)))
QV_MOVER(A8R8G8B8, X8R8G8B8, 4, 4, std::memcpy(d, s, 4))

// Two pixels per output group; an odd last pixel is handled by each mover.
int ImageMover_A8R8G8B8_to_L4(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 8, ++d) {
        const uint32_t first = Luminance8(s[2], s[1], s[0]) >> 4;
        const uint32_t second = i + 1 < count ? Luminance8(s[6], s[5], s[4]) >> 4 : 0;
        d[0] = static_cast<uint8_t>(first << 4 | second);
    }
    return 0;
}

int ImageMover_A8R8G8B8_to_R8G8_B8G8(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 8, d += 4) {
        d[0] = s[1];
        d[1] = s[2];
        if (i + 1 < count) d[2] = s[5];
        d[3] = s[0];
    }
    return 0;
}

namespace {
// UYVY and YUY2 from a row of A8R8G8B8 pixels: byte positions of U, Y0, V, Y1.
template <int U, int Y0, int V, int Y1>
int ToYuvPairs(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 8, d += 4) {
        YUVTriple first, second{0, 0, 0};
        RGBToYUV(&first, RGBTriple{s[2], s[1], s[0]});
        if (i + 1 < count) RGBToYUV(&second, RGBTriple{s[6], s[5], s[4]});
        d[U] = first.u;
        d[Y0] = first.y;
        d[V] = first.v;
        d[Y1] = second.y;
    }
    return 0;
}
template <int U, int Y0, int V, int Y1>
int FromYuvPairs(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 4, d += 8) {
        RGBTriple rgb;
        YUVToRGB(&rgb, YUVTriple{s[Y0], s[U], s[V]});
        Store32(d, Argb(255, rgb.r, rgb.g, rgb.b));
        if (i + 1 < count) {
            YUVToRGB(&rgb, YUVTriple{s[Y1], s[U], s[V]});
            Store32(d + 4, Argb(255, rgb.r, rgb.g, rgb.b));
        }
    }
    return 0;
}
}  // namespace

int ImageMover_A8R8G8B8_to_UYVY(void* d, const void* s, uint32_t count) { return ToYuvPairs<0, 1, 2, 3>(d, s, count); }
int ImageMover_A8R8G8B8_to_YUY2(void* d, const void* s, uint32_t count) { return ToYuvPairs<1, 0, 3, 2>(d, s, count); }
int ImageMover_UYVY_to_A8R8G8B8(void* d, const void* s, uint32_t count) { return FromYuvPairs<0, 1, 2, 3>(d, s, count); }
int ImageMover_YUY2_to_A8R8G8B8(void* d, const void* s, uint32_t count) { return FromYuvPairs<1, 0, 3, 2>(d, s, count); }

// --- To A8R8G8B8 ----------------------------------------------------------------------

QV_MOVER(A16B16G16R16, A8R8G8B8, 8, 4,
         Store32(d, Argb(Load16(s + 6) >> 8, Load16(s) >> 8, Load16(s + 2) >> 8, Load16(s + 4) >> 8)))
QV_MOVER(A16R16G16B16, A8R8G8B8, 8, 4,
         Store32(d, Argb(Load16(s + 6) >> 8, Load16(s + 4) >> 8, Load16(s + 2) >> 8, Load16(s) >> 8)))
QV_MOVER(A1B5G5R5, A8R8G8B8, 2, 4, const uint32_t v = Load16(s);
         Store32(d, Argb(Expand(GetBits(v, 15, 1), 1, 8), Expand(GetBits(v, 0, 5), 5, 8), Expand(GetBits(v, 5, 5), 5, 8),
                         Expand(GetBits(v, 10, 5), 5, 8))))
QV_MOVER(A1R5G5B5, A8R8G8B8, 2, 4, const uint32_t v = Load16(s);
         Store32(d, Argb(Expand(GetBits(v, 15, 1), 1, 8), Expand(GetBits(v, 10, 5), 5, 8),
                         Expand(GetBits(v, 5, 5), 5, 8), Expand(GetBits(v, 0, 5), 5, 8))))
QV_MOVER(A2R10G10B10, A8R8G8B8, 4, 4, const uint32_t v = Load32(s);
         Store32(d, Argb(Expand(GetBits(v, 30, 2), 2, 8), GetBits(v, 20, 10) >> 2, GetBits(v, 10, 10) >> 2,
                         GetBits(v, 0, 10) >> 2)))
QV_MOVER(A4L4, A8R8G8B8, 1, 4, const uint32_t l = Expand(s[0] & 15, 4, 8);
         Store32(d, Argb(Expand(s[0] >> 4, 4, 8), l, l, l)))
QV_MOVER(A4R4G4B4, A8R8G8B8, 2, 4, const uint32_t v = Load16(s);
         Store32(d, Argb(Expand(GetBits(v, 12, 4), 4, 8), Expand(GetBits(v, 8, 4), 4, 8), Expand(GetBits(v, 4, 4), 4, 8),
                         Expand(GetBits(v, 0, 4), 4, 8))))
QV_MOVER(A8, A8R8G8B8, 1, 4, Store32(d, Argb(s[0], 255, 255, 255)))
QV_MOVER(A8B8G8R8, A8R8G8B8, 4, 4, d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3])
QV_MOVER(A8L8, A8R8G8B8, 2, 4, Store32(d, Argb(s[1], s[0], s[0], s[0])))
QV_MOVER(B8G8R8, A8R8G8B8, 3, 4, Store32(d, Argb(255, s[0], s[1], s[2])))
QV_MOVER(B8G8R8A8, A8R8G8B8, 4, 4, const uint32_t v = Load32(s);
         Store32(d, Argb(GetBits(v, 0, 8), GetBits(v, 8, 8), GetBits(v, 16, 8), GetBits(v, 24, 8))))
QV_MOVER(L6V5U5, A8R8G8B8, 2, 4, const uint32_t v = Load16(s);
         const int32_t vv = static_cast<int32_t>(GetBits(v, 5, 5) ^ 16) - 16;
         const int32_t uu = static_cast<int32_t>(GetBits(v, 0, 5) ^ 16) - 16;
         Store32(d, Argb(255, Expand(GetBits(v, 10, 6), 6, 8), Expand(static_cast<uint32_t>(vv + 16), 5, 8),
                         Expand(static_cast<uint32_t>(uu + 16), 5, 8))))
QV_MOVER(L8, A8R8G8B8, 1, 4, Store32(d, Argb(255, s[0], s[0], s[0])))
QV_MOVER(R4G4B4A4, A8R8G8B8, 2, 4, const uint32_t v = Load16(s);
         Store32(d, Argb(Expand(GetBits(v, 0, 4), 4, 8), Expand(GetBits(v, 12, 4), 4, 8), Expand(GetBits(v, 8, 4), 4, 8),
                         Expand(GetBits(v, 4, 4), 4, 8))))
QV_MOVER(R5G6B5, A8R8G8B8, 2, 4, const uint32_t v = Load16(s);
         Store32(d, 0xFF000000u | Expand(GetBits(v, 11, 5), 5, 8) << 16 | Expand(GetBits(v, 5, 6), 6, 8) << 8 |
                        Expand(GetBits(v, 0, 5), 5, 8)))
QV_MOVER(R8G8B8, A8R8G8B8, 3, 4, d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255)
QV_MOVER(R8G8B8A8, A8R8G8B8, 4, 4, const uint32_t v = Load32(s);
         Store32(d, Argb(GetBits(v, 0, 8), GetBits(v, 24, 8), GetBits(v, 16, 8), GetBits(v, 8, 8))))
QV_MOVER(X8L8V8U8, A8R8G8B8, 4, 4, Store32(d, Argb(255, s[2], (s[1] + 128u) & 0xFF, (s[0] + 128u) & 0xFF)))
QV_MOVER(X8R8G8B8, A8R8G8B8, 4, 4, d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255)

int ImageMover_L4_to_A8R8G8B8(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, ++s, d += 8) {
        const uint32_t first = Expand(s[0] >> 4, 4, 8);
        Store32(d, Argb(255, first, first, first));
        if (i + 1 < count) {
            const uint32_t second = Expand(s[0] & 15, 4, 8);
            Store32(d + 4, Argb(255, second, second, second));
        }
    }
    return 0;
}

int ImageMover_R8G8_B8G8_to_A8R8G8B8(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 4, d += 8) {
        Store32(d, Argb(255, s[1], s[0], s[3]));
        if (i + 1 < count) Store32(d + 4, Argb(255, s[1], s[2], s[3]));
    }
    return 0;
}

// --- Direct conversions between packed formats -------------------------------------------

QV_MOVER(A16B16G16R16, L16, 8, 2, Store16(d, Luminance16(Load16(s), Load16(s + 2), Load16(s + 4))))
QV_MOVER(A16R16G16B16, L16, 8, 2, Store16(d, Luminance16(Load16(s + 4), Load16(s + 2), Load16(s))))
QV_MOVER(A1B5G5R5, A4R4G4B4, 2, 2, const uint32_t v = Load16(s);
         Store16(d, Expand(GetBits(v, 15, 1), 1, 4) << 12 | (GetBits(v, 0, 5) >> 1) << 8 | (GetBits(v, 5, 5) >> 1) << 4 |
                        (GetBits(v, 10, 5) >> 1)))
QV_MOVER(A1R5G5B5, A4R4G4B4, 2, 2, const uint32_t v = Load16(s);
         Store16(d, Expand(GetBits(v, 15, 1), 1, 4) << 12 | (GetBits(v, 10, 5) >> 1) << 8 | (GetBits(v, 5, 5) >> 1) << 4 |
                        (GetBits(v, 0, 5) >> 1)))
QV_MOVER(A1R5G5B5, A8, 2, 1, d[0] = static_cast<uint8_t>(Expand(GetBits(Load16(s), 15, 1), 1, 8)))
QV_MOVER(A1R5G5B5, R8G8B8, 2, 3, const uint32_t v = Load16(s); d[0] = static_cast<uint8_t>(Expand(GetBits(v, 0, 5), 5, 8));
         d[1] = static_cast<uint8_t>(Expand(GetBits(v, 5, 5), 5, 8)); d[2] = static_cast<uint8_t>(Expand(GetBits(v, 10, 5), 5, 8)))
QV_MOVER(A1R5G5B5, R5G6B5, 2, 2, const uint32_t v = Load16(s);
         Store16(d, GetBits(v, 10, 5) << 11 | Expand(GetBits(v, 5, 5), 5, 6) << 5 | GetBits(v, 0, 5)))
QV_MOVER(A4R4G4B4, A8, 2, 1, d[0] = static_cast<uint8_t>(Expand(GetBits(Load16(s), 12, 4), 4, 8)))
QV_MOVER(A4R4G4B4, R5G6B5, 2, 2, const uint32_t v = Load16(s);
         Store16(d, Expand(GetBits(v, 8, 4), 4, 5) << 11 | Expand(GetBits(v, 4, 4), 4, 6) << 5 | Expand(GetBits(v, 0, 4), 4, 5)))
QV_MOVER(A4R4G4B4, R8G8B8, 2, 3, const uint32_t v = Load16(s); d[0] = static_cast<uint8_t>(Expand(GetBits(v, 0, 4), 4, 8));
         d[1] = static_cast<uint8_t>(Expand(GetBits(v, 4, 4), 4, 8)); d[2] = static_cast<uint8_t>(Expand(GetBits(v, 8, 4), 4, 8)))
QV_MOVER(A8, A4R4G4B4, 1, 2, Store16(d, (static_cast<uint32_t>(s[0]) >> 4) << 12 | 0x0FFF))
QV_MOVER(A8, B8G8R8A8, 1, 4, Store32(d, 0xFFFFFF00u | s[0]))
QV_MOVER(A8, R5G6B5, 1, 2, d[0] = 0xFF; d[1] = 0xFF)
QV_MOVER(A8, R8G8B8, 1, 3, d[0] = 0xFF; d[1] = 0xFF; d[2] = 0xFF)
QV_MOVER(R5G6B5, A4R4G4B4, 2, 2, const uint32_t v = Load16(s);
         Store16(d, 0xF000u | (GetBits(v, 11, 5) >> 1) << 8 | (GetBits(v, 5, 6) >> 2) << 4 | (GetBits(v, 0, 5) >> 1)))
QV_MOVER(R5G6B5, A8, 2, 1, d[0] = 0xFF)
QV_MOVER(R5G6B5, R8G8B8, 2, 3, const uint32_t v = Load16(s); d[0] = static_cast<uint8_t>(Expand(GetBits(v, 0, 5), 5, 8));
         d[1] = static_cast<uint8_t>(Expand(GetBits(v, 5, 6), 6, 8)); d[2] = static_cast<uint8_t>(Expand(GetBits(v, 11, 5), 5, 8)))
QV_MOVER(R8G8B8, A4R4G4B4, 3, 2, Store16(d, 0xF000u | (static_cast<uint32_t>(s[2]) >> 4) << 8 | (s[1] >> 4) << 4 | (s[0] >> 4)))
QV_MOVER(R8G8B8, A8, 3, 1, d[0] = 0xFF)
QV_MOVER(R8G8B8, R5G6B5, 3, 2, Store16(d, (static_cast<uint32_t>(s[2]) >> 3) << 11 | (s[1] >> 2) << 5 | (s[0] >> 3)))

}  // namespace qv::graphics::imageoperate
