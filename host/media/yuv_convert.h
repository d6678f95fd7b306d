// YUV_convert: YV12 planes to packed pixels for the movie renderer's
// texture, in one of eight output layouts (packed YUY2, 32-bit BGRA, and
// the 16-bit 5-5-5 and 5-6-5 forms, plain, doubled across, or doubled both
// ways). Colours use ITU-R BT.601 video range.
#pragma once

#include <cstdint>

namespace Voro {

enum YuvConvertType : int32_t {
  YUVCONVERT_YUY2 = 0,
  YUVCONVERT_ARGB32 = 1,
  YUVCONVERT_RGB555 = 2,
  YUVCONVERT_RGB565 = 3,
  YUVCONVERT_RGB555_WIDE = 4,
  YUVCONVERT_RGB565_WIDE = 5,
  YUVCONVERT_RGB555_DOUBLE = 6,
  YUVCONVERT_RGB565_DOUBLE = 7,
};

// 0 on success; 1 unknown type, 2 odd Y stride, 3 destination pitch not a
// multiple of 8 (type 1) or 4 (others), 4 destination misaligned, 5 a width
// type 7 cannot take. The chroma planes have half the Y stride and advance
// every second row; an odd width loses its last column.
int32_t YUV_convert(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride, int32_t width,
                    int32_t height, uint8_t* destination, int32_t destinationPitch, int32_t type);

}  // namespace Voro
