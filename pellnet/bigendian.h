/*
 * 32-bit values of the wire, most significant byte first. Internal to pellnet.
 */
#ifndef PELLNET_BIGENDIAN_H
#define PELLNET_BIGENDIAN_H

#include <cstdint>

namespace pellnet {

inline void PutBigEndian32(uint8_t* pOut, uint32_t uValue) {
    pOut[0] = uint8_t(uValue >> 24);
    pOut[1] = uint8_t(uValue >> 16);
    pOut[2] = uint8_t(uValue >> 8);
    pOut[3] = uint8_t(uValue);
}

inline uint32_t GetBigEndian32(const uint8_t* pIn) {
    return uint32_t(pIn[0]) << 24 | uint32_t(pIn[1]) << 16 | uint32_t(pIn[2]) << 8 | uint32_t(pIn[3]);
}

}  // namespace pellnet

#endif
