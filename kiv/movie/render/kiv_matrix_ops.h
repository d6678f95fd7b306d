// Matrix and colour-transform arithmetic of the render side: concatenating
// 2x3 matrices, transforming bounds, the 4x4 item matrix with its 3D
// rotations, and channel-clamped colour transforms.
#pragma once

#include "kiv/movie/data/kiv_geometry.h"
#include "kiv/script/colour/kiv_packed_colour.h"

// A row-major 4x4 matrix in the row-vector convention (v' = v * M, the
// translation in the fourth row), aligned for vector loads.
struct alignas(16) KivMatrix4 {
    float m[16];
    static KivMatrix4 Identity();
    // Rows (a, b, 0, 0), (c, d, 0, 0), (0, 0, 1, 0), (tx, ty, 0, 1).
    static KivMatrix4 From2D(const KivMatrix& matrix);
    // a * b.
    static KivMatrix4 Multiply(const KivMatrix4& a, const KivMatrix4& b);
};

// The identity sentinels: recognised by address, they skip the arithmetic.
// The matrix sentinel is the one character bounds know.
extern const KivMatrix& kKivIdentityMatrix;
extern const KivCXForm kKivIdentityCXForm;

// out = b applied first, then a; a sentinel operand copies the other.
void KivMatrixConcat(const KivMatrix& a, const KivMatrix& b, KivMatrix& out);
// Widens `bounds` by the four corners of `rect` under `matrix` (only its
// translation for the sentinel).
void KivMatrixTransformBounds(const KivRect& rect, const KivMatrix& matrix, KivRect& bounds);

// Channel i (0 alpha, then red, green, blue) from a value truncated toward
// zero and clamped to 0..255.
void KivSetChannelClamped(KivPackedColour& colour, int channel, float value);
// below then item: multiply = item * below / 255, add = item + below.
KivCXForm KivCombineCXForm(const KivCXForm& below, const KivCXForm& item);

// The 3D placement of an item: z position and rotations in degrees.
struct KivItem3D {
    float z = 0, xRotation = 0, yRotation = 0;
};
// The item's 4x4: its 2D matrix, then Y and X rotation; the translation and
// z are the item's own afterwards.
KivMatrix4 KivItemMatrix(const KivMatrix& matrix, const KivItem3D& placement);
