// The affine matrix and rectangle of movie records: six floats a, b, c, d,
// tx, ty (x' = a*x + c*y + tx, y' = b*x + d*y + ty) and four floats x min,
// y min, x max, y max, read from movie data in that order.
#pragma once

#include <cstdint>

struct KivRect {
    float xMin, yMin, xMax, yMax;
};

struct KivMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct KivMovieBytes;

// Reads the six floats at `offset`.
KivMatrix KivReadMatrix(const KivMovieBytes& bytes, uint32_t offset);
KivRect KivReadRect(const KivMovieBytes& bytes, uint32_t offset);
