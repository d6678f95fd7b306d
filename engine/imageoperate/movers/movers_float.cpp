// Row functions from and to A32R32G32B32F (four floats blue, green, red,
// alpha) and the half-float formats.
#include <cmath>

#include "engine/imageoperate/movers/mover_support.h"
#include "engine/imageoperate/movers/pixel_movers.h"

namespace qv::graphics::imageoperate {
using namespace mover;

namespace {
#define QV_FLOAT_CHANNELS                                                                      \
    const float B = LoadF(s), G = LoadF(s + 4), R = LoadF(s + 8), A = LoadF(s + 12);           \
    (void)A;                                                                                   \
    (void)R;                                                                                   \
    (void)G;                                                                                   \
    (void)B
#define QV_Q(x, n) QuantizeFloat(x, n)

// The bytes a float colour gives for luminance and YUV: truncated, unclamped.
RGBTriple TruncatedRGB(const uint8_t* s) { return ARGB32F(LoadF(s + 12), LoadF(s + 8), LoadF(s + 4), LoadF(s)).GetTruncatedRGB(); }
uint8_t FloatLuminance(const uint8_t* s) {
    const RGBTriple rgb = TruncatedRGB(s);
    return Luminance8(rgb.r, rgb.g, rgb.b);
}
uint8_t HalfToByte(uint32_t h) {
    const float x = HalfToFloat(h) * 255.0f;
    return static_cast<uint8_t>(std::fmin(std::fmax(x, 0.0f), 255.0f));
}
}  // namespace

QV_MOVER(A32R32G32B32F, A8R8G8B8, 16, 4, QV_FLOAT_CHANNELS; Store32(d, Argb(QV_Q(A, 8), QV_Q(R, 8), QV_Q(G, 8), QV_Q(B, 8))))
QV_MOVER(A32R32G32B32F, A1R5G5B5, 16, 2, QV_FLOAT_CHANNELS;
         Store16(d, QV_Q(A, 1) << 15 | QV_Q(R, 5) << 10 | QV_Q(G, 5) << 5 | QV_Q(B, 5)))
QV_MOVER(A32R32G32B32F, A16B16G16R16F, 16, 8, QV_FLOAT_CHANNELS; Store16(d, FloatToHalf(R)); Store16(d + 2, FloatToHalf(G));
         Store16(d + 4, FloatToHalf(B)); Store16(d + 6, FloatToHalf(A)))
QV_MOVER(A32R32G32B32F, A2R10G10B10, 16, 4, QV_FLOAT_CHANNELS;
         Store32(d, QV_Q(A, 2) << 30 | QV_Q(R, 10) << 20 | QV_Q(G, 10) << 10 | QV_Q(B, 10)))
QV_MOVER(A32R32G32B32F, A32B32G32R32F, 16, 16, QV_FLOAT_CHANNELS; StoreF(d, R); StoreF(d + 4, G); StoreF(d + 8, B);
         StoreF(d + 12, A))
QV_MOVER(A32R32G32B32F, A4L4, 16, 1, QV_FLOAT_CHANNELS; d[0] = static_cast<uint8_t>(QV_Q(A, 4) << 4 | FloatLuminance(s) >> 4))
QV_MOVER(A32R32G32B32F, A4R4G4B4, 16, 2, QV_FLOAT_CHANNELS;
         Store16(d, QV_Q(A, 4) << 12 | QV_Q(R, 4) << 8 | QV_Q(G, 4) << 4 | QV_Q(B, 4)))
QV_MOVER(A32R32G32B32F, A8, 16, 1, d[0] = static_cast<uint8_t>(QV_Q(LoadF(s + 12), 8)))
QV_MOVER(A32R32G32B32F, A8B8G8R8, 16, 4, QV_FLOAT_CHANNELS; Store32(d, Argb(QV_Q(A, 8), QV_Q(B, 8), QV_Q(G, 8), QV_Q(R, 8))))
QV_MOVER(A32R32G32B32F, B8G8R8, 16, 3, QV_FLOAT_CHANNELS; d[0] = static_cast<uint8_t>(QV_Q(R, 8));
         d[1] = static_cast<uint8_t>(QV_Q(G, 8)); d[2] = static_cast<uint8_t>(QV_Q(B, 8)))
QV_MOVER(A32R32G32B32F, B8G8R8A8, 16, 4, QV_FLOAT_CHANNELS;
         Store32(d, QV_Q(B, 8) << 24 | QV_Q(G, 8) << 16 | QV_Q(R, 8) << 8 | QV_Q(A, 8)))
QV_MOVER(A32R32G32B32F, G16R16F, 16, 4, QV_FLOAT_CHANNELS; Store32(d, FloatToHalf(R) | FloatToHalf(G) << 16))
QV_MOVER(A32R32G32B32F, G32R32F, 16, 8, QV_FLOAT_CHANNELS; StoreF(d, G); StoreF(d + 4, R))
QV_MOVER(A32R32G32B32F, L8, 16, 1, d[0] = FloatLuminance(s))
QV_MOVER(A32R32G32B32F, R5G6B5, 16, 2, QV_FLOAT_CHANNELS; Store16(d, QV_Q(R, 5) << 11 | QV_Q(G, 6) << 5 | QV_Q(B, 5)))
QV_MOVER(A32R32G32B32F, R8G8B8, 16, 3, QV_FLOAT_CHANNELS; d[0] = static_cast<uint8_t>(QV_Q(B, 8));
         d[1] = static_cast<uint8_t>(QV_Q(G, 8)); d[2] = static_cast<uint8_t>(QV_Q(R, 8)))
QV_MOVER(A32R32G32B32F, X8R8G8B8, 16, 4, QV_FLOAT_CHANNELS; Store32(d, Argb(QV_Q(A, 8), QV_Q(R, 8), QV_Q(G, 8), QV_Q(B, 8))))

int ImageMover_A32R32G32B32F_to_L4(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 32, ++d) {
        const uint32_t first = FloatLuminance(s) >> 4;
        const uint32_t second = i + 1 < count ? FloatLuminance(s + 16) >> 4 : 0;
        d[0] = static_cast<uint8_t>(first << 4 | second);
    }
    return 0;
}

int ImageMover_A32R32G32B32F_to_R8G8_B8G8(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 32, d += 4) {
        d[0] = static_cast<uint8_t>(QV_Q(LoadF(s + 4), 8));
        d[1] = static_cast<uint8_t>(QV_Q(LoadF(s + 8), 8));
        if (i + 1 < count) d[2] = static_cast<uint8_t>(QV_Q(LoadF(s + 20), 8));
        d[3] = static_cast<uint8_t>(QV_Q(LoadF(s), 8));
    }
    return 0;
}

namespace {
template <int U, int Y0, int V, int Y1>
int FloatToYuvPairs(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 32, d += 4) {
        YUVTriple first, second{0, 0, 0};
        RGBToYUV(&first, TruncatedRGB(s));
        if (i + 1 < count) RGBToYUV(&second, TruncatedRGB(s + 16));
        d[U] = first.u;
        d[Y0] = first.y;
        d[V] = first.v;
        d[Y1] = second.y;
    }
    return 0;
}
}  // namespace

int ImageMover_A32R32G32B32F_to_UYVY(void* d, const void* s, uint32_t n) { return FloatToYuvPairs<0, 1, 2, 3>(d, s, n); }
int ImageMover_A32R32G32B32F_to_YUY2(void* d, const void* s, uint32_t n) { return FloatToYuvPairs<1, 0, 3, 2>(d, s, n); }

QV_MOVER(A16B16G16R16F, A32R32G32B32F, 8, 16, StoreF(d, HalfToFloat(Load16(s + 4))); StoreF(d + 4, HalfToFloat(Load16(s + 2)));
         StoreF(d + 8, HalfToFloat(Load16(s))); StoreF(d + 12, HalfToFloat(Load16(s + 6))))
QV_MOVER(A16B16G16R16F, A8R8G8B8, 8, 4,
         Store32(d, Argb(HalfToByte(Load16(s + 6)), HalfToByte(Load16(s)), HalfToByte(Load16(s + 2)), HalfToByte(Load16(s + 4)))))
QV_MOVER(A32B32G32R32F, A32R32G32B32F, 16, 16, StoreF(d, LoadF(s + 8)); StoreF(d + 4, LoadF(s + 4)); StoreF(d + 8, LoadF(s));
         StoreF(d + 12, LoadF(s + 12)))
QV_MOVER(G16R16F, A32R32G32B32F, 4, 16, const uint32_t v = Load32(s); StoreF(d, 1.0f); StoreF(d + 4, HalfToFloat(v >> 16));
         StoreF(d + 8, HalfToFloat(v & 0xFFFF)); StoreF(d + 12, 1.0f))

// --- Palette indices ------------------------------------------------------------------------

QV_MOVER(INDEX32, INDEX16, 4, 2, Store16(d, Load32(s) & 0xFFFF))
QV_MOVER(INDEX32, P8, 4, 1, d[0] = s[0])
QV_MOVER(INDEX32, P8H, 4, 4, Store32(d, Load32(s) << 24))
QV_MOVER(INDEX32, P4HH, 4, 4, Store32(d, Load32(s) << 28))
QV_MOVER(INDEX32, P4HL, 4, 4, Store32(d, (Load32(s) & 15) << 24))
QV_MOVER(P8, INDEX32, 1, 4, Store32(d, s[0]))
QV_MOVER(P8H, INDEX32, 4, 4, Store32(d, Load32(s) >> 24))
QV_MOVER(P4HH, INDEX32, 4, 4, Store32(d, Load32(s) >> 28))
QV_MOVER(P4HL, INDEX32, 4, 4, Store32(d, (Load32(s) >> 24) & 15))

int ImageMover_INDEX32_to_P4(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, s += 8, ++d) {
        const uint32_t second = i + 1 < count ? Load32(s + 4) : 0;
        d[0] = static_cast<uint8_t>((second << 4) | (Load32(s) & 15));
    }
    return 0;
}

int ImageMover_P4_to_INDEX32(void* destination, const void* source, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; i += 2, ++s, d += 8) {
        Store32(d, s[0] & 15u);
        if (i + 1 < count) Store32(d + 4, s[0] >> 4);
    }
    return 0;
}

}  // namespace qv::graphics::imageoperate
