/*
 * Turns planar video, with one chroma sample for each two-by-two block, into rows of packed
 * pixels. YUV_convert checks its arguments, moves a half-aligned destination on by one pixel and
 * then takes one of two paths. Plain and widened layouts go row by row through ConvertRow; doubled
 * ones convert each source row once into a pair of cached RGB rows that DoubleRow blends. The
 * 16-bit packers serve both paths and round according to the parity of the output row.
 */
#include "host/media/yuv_convert.h"

#include <cstdint>
#include <cstring>

namespace Voro {
namespace {

constexpr int32_t kMaxDoubleWidth = 1024;

// The cast drops the fraction towards zero, so half is added away from zero first: -18.624 becomes
// -19.124 and then -19.
int32_t Nearest(double x) { return static_cast<int32_t>(x < 0 ? x - 0.5 : x + 0.5); }

// The products of the conversion, by sample value.
struct ColourTables {
  // Entries may lie outside a byte (luma[0] is -19, luma[255] is 278), so they are summed as
  // integers and clamped only at the end.
  int32_t luma[256], redV[256], greenU[256], greenV[256], blueU[256];
  ColourTables() {
    for (int32_t i = 0; i < 256; ++i) {
      luma[i] = Nearest(1.164 * (i - 16));
      redV[i] = Nearest(1.596 * (i - 128));
      greenU[i] = Nearest(-0.391 * (i - 128));
      greenV[i] = Nearest(-0.813 * (i - 128));
      blueU[i] = Nearest(2.018 * (i - 128));
    }
  }
};

const ColourTables& Tables() {
  static const ColourTables tables;
  return tables;
}

uint8_t Clamp(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

struct Rgb {
  int32_t r, g, b;
};

Rgb ToRgb(uint8_t y, uint8_t u, uint8_t v) {
  const ColourTables& t = Tables();
  const int32_t l = t.luma[y];
  // For y 81, u 90, v 240 the sums are 76 + 179, 76 + 15 - 91 and 76 - 77, which clamp to 255, 0
  // and 0.
  return Rgb{Clamp(l + t.redV[v]), Clamp(l + t.greenU[u] + t.greenV[v]), Clamp(l + t.blueU[u])};
}

// Low bits dropped after a bias that alternates from row to row, so that
// neighbouring rows round differently.
uint16_t Pack555(const Rgb& c, int32_t row) {
  const int32_t bias = (row & 1) != 0 ? 4 : 0;
  // The clamp must come before the shift: 255 + 4 would shift to 32, a sixth bit that spills into
  // the next field. For the value 100, even rows give 12 and odd rows 13.
  const int32_t r = Clamp(c.r + bias) >> 3, g = Clamp(c.g + bias) >> 3, b = Clamp(c.b + bias) >> 3;
  return static_cast<uint16_t>(r << 10 | g << 5 | b);
}

uint16_t Pack565(const Rgb& c, int32_t row) {
  const int32_t bias5 = (row & 1) != 0 ? 4 : 0, bias6 = (row & 1) != 0 ? 2 : 0;
  const int32_t r = Clamp(c.r + bias5) >> 3, g = Clamp(c.g + bias6) >> 2, b = Clamp(c.b + bias5) >> 3;
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

void Put16(uint8_t* out, uint16_t value) { std::memcpy(out, &value, 2); }

Rgb Average(const Rgb& a, const Rgb& b) { return Rgb{(a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2}; }

// The width must be even, since each pass reads two luma samples and one chroma pair; YUV_convert
// rounds it down beforehand.
void ConvertRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, uint8_t* out, int32_t type,
                int32_t row) {
  for (int32_t x = 0; x < width; x += 2) {
    const uint8_t cu = u[x / 2], cv = v[x / 2];
    if (type == YUVCONVERT_YUY2) {
      out[0] = y[x];
      out[1] = cu;
      out[2] = y[x + 1];
      out[3] = cv;
      out += 4;
      continue;
    }
    for (int32_t i = 0; i < 2; ++i) {
      const Rgb c = ToRgb(y[x + i], cu, cv);
      switch (type) {
        case YUVCONVERT_ARGB32:
          out[0] = uint8_t(c.b);
          out[1] = uint8_t(c.g);
          out[2] = uint8_t(c.r);
          out[3] = 255;
          out += 4;
          break;
        case YUVCONVERT_RGB555:
          Put16(out, Pack555(c, row));
          out += 2;
          break;
        case YUVCONVERT_RGB565:
          Put16(out, Pack565(c, row));
          out += 2;
          break;
        case YUVCONVERT_RGB555_WIDE:
          Put16(out, Pack555(c, row));
          Put16(out + 2, Pack555(c, row));
          out += 4;
          break;
        default:  // YUVCONVERT_RGB565_WIDE
          Put16(out, Pack565(c, row));
          Put16(out + 2, Pack565(c, row));
          out += 4;
          break;
      }
    }
  }
}

void RgbRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, Rgb* out) {
  for (int32_t x = 0; x < width; ++x) out[x] = ToRgb(y[x], u[x / 2], v[x / 2]);
}

// Doubled in both directions: every new pixel is the average of the two
// it lies between (the last column and row repeat their neighbour).
void DoubleRow(const Rgb* above, const Rgb* below, int32_t width, uint8_t* top, uint8_t* bottom, bool is565,
               int32_t outRow) {
  for (int32_t x = 0; x < width; ++x) {
    const int32_t next = x + 1 < width ? x + 1 : x;
    const Rgb a = above[x], b = Average(above[x], above[next]);
    // Each stage rounds halves up, so with 0, 0 above and 0, 1 below, the corner pixel d becomes
    // 1.
    const Rgb c = Average(above[x], below[x]), d = Average(b, Average(below[x], below[next]));
    if (is565) {
      Put16(top + 4 * x, Pack565(a, outRow));
      Put16(top + 4 * x + 2, Pack565(b, outRow));
      Put16(bottom + 4 * x, Pack565(c, outRow + 1));
      Put16(bottom + 4 * x + 2, Pack565(d, outRow + 1));
    } else {
      Put16(top + 4 * x, Pack555(a, outRow));
      Put16(top + 4 * x + 2, Pack555(b, outRow));
      Put16(bottom + 4 * x, Pack555(c, outRow + 1));
      Put16(bottom + 4 * x + 2, Pack555(d, outRow + 1));
    }
  }
}

}  // namespace

int32_t YUV_convert(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride, int32_t width,
                    int32_t height, uint8_t* destination, int32_t destinationPitch, int32_t type) {
  if (type < 0 || type > YUVCONVERT_RGB565_DOUBLE) return 1;
  if ((yStride & 1) != 0) return 2;
  const uintptr_t address = reinterpret_cast<uintptr_t>(destination);
  if (type == YUVCONVERT_ARGB32) {
    if (destinationPitch % 8 != 0) return 3;
    // One pixel is skipped to reach an eight-byte boundary and the width pays for it: 640 becomes
    // 639 here and 638 after the even rounding below.
    if (address % 8 == 4) {
      destination += 4;
      --width;
    } else if (address % 8 != 0) {
      return 4;
    }
  } else {
    if (destinationPitch % 4 != 0) return 3;
    if (address % 4 == 2) {
      destination += 2;
      --width;
    } else if (address % 2 != 0) {
      return 4;
    }
  }
  if ((width & 1) != 0) --width;
  // The width is even by now, so this refuses 1026 and up for type 7, while type 6 is cropped to
  // 1024 further on.
  if (type == YUVCONVERT_RGB565_DOUBLE && width > kMaxDoubleWidth - 2 && width != kMaxDoubleWidth) return 5;
  if (width <= 0 || height <= 0) return 0;

  const int32_t chromaStride = yStride / 2;
  if (type == YUVCONVERT_RGB555_DOUBLE || type == YUVCONVERT_RGB565_DOUBLE) {
    if (width > kMaxDoubleWidth) width = kMaxDoubleWidth;
    // About 24 KB of scratch, kept off the stack; calls on different threads do not share it.
    static thread_local Rgb rows[2][kMaxDoubleWidth];
    RgbRow(y, u, v, width, rows[0]);
    for (int32_t row = 0; row < height; ++row) {
      // The two buffers swap roles by row parity: the below of this pass is the above of the next,
      // which is why one new source row at a time is enough.
      Rgb* above = rows[row & 1];
      Rgb* below = rows[(row + 1) & 1];
      if (row + 1 < height) {
        const int32_t next = row + 1;
        RgbRow(y + next * yStride, u + (next / 2) * chromaStride, v + (next / 2) * chromaStride, width, below);
      } else {
        // The last row has no successor; with its own copy beneath it, the vertical average
        // returns the row itself.
        std::memcpy(below, above, sizeof(Rgb) * size_t(width));
      }
      uint8_t* top = destination + size_t(2 * row) * size_t(destinationPitch);
      DoubleRow(above, below, width, top, top + destinationPitch, type == YUVCONVERT_RGB565_DOUBLE, 2 * row);
    }
    return 0;
  }
  for (int32_t row = 0; row < height; ++row)
    ConvertRow(y + row * yStride, u + (row / 2) * chromaStride, v + (row / 2) * chromaStride, width,
               destination + size_t(row) * size_t(destinationPitch), type, row);
  return 0;
}

}  // namespace Voro
