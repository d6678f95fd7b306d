// Loads and stores of little-endian units for the row functions, and the
// loop shape every one-pixel-at-a-time mover shares.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/imageoperate/movers/colour_types.h"

namespace qv::graphics::imageoperate::mover {

inline uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void Store16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline float LoadF(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
inline void StoreF(uint8_t* p, float f) { std::memcpy(p, &f, 4); }
inline float HalfToFloat(uint32_t h) {
    float f;
    QvReal16::Tofloat32_t(&f, static_cast<uint16_t>(h));
    return f;
}
inline uint32_t FloatToHalf(float f) {
    uint16_t h;
    QvReal16::Fromfloat32_t(&h, f);
    return h;
}
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

}  // namespace qv::graphics::imageoperate::mover

// A row function that handles one pixel of SRC bytes into DST bytes per step;
// the body sees `s` and `d`.
#define QV_MOVER(src, dst, srcBytes, dstBytes, body)                                               \
    int ImageMover_##src##_to_##dst(void* destination, const void* source, uint32_t count) {       \
        const uint8_t* s = static_cast<const uint8_t*>(source);                                    \
        uint8_t* d = static_cast<uint8_t*>(destination);                                           \
        for (uint32_t i = 0; i < count; ++i, s += (srcBytes), d += (dstBytes)) {                   \
            body;                                                                                  \
        }                                                                                          \
        return 0;                                                                                  \
    }
