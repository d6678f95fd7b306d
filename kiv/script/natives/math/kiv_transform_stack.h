// The runtime's transform stack: a fixed array of combined transforms (a
// row-major 4x4 float matrix and a colour transform per entry) that the
// renderer pushes and pops while it walks the render tree, and the matrix
// operations it uses. Points are row vectors, p' = p x M, so a x b applies a
// first; a 2x3 affine (a, b, c, d, tx, ty) sits in rows (a, b, 0, 0),
// (c, d, 0, 0), (0, 0, 1, 0), (tx, ty, 0, 1).
//
// Render thread only. The capacity is fixed at start-up; no allocation per
// frame. Overflow and underflow are reported, not guarded: callers keep
// pushes and pops balanced (the 16-bit count wraps on a pop at 0). Entries
// outside the block are never touched: a push or pop past either end reports
// and answers the nearest entry inside the block.
#pragma once

#include <cstdint>

#include "kiv/script/colour/kiv_packed_colour.h"

struct alignas(16) KivTransformEntry {
    float matrix[4][4];
    KivCXForm colour;
};

namespace KivMath {

using Matrix = float[4][4];

// Allocates room for `capacity` entries from the general pool, loads the
// identity into entry 0; false when refused.
bool InitStack(uint32_t capacity);
void FreeStack();
KivTransformEntry* PushStackEntry();
KivTransformEntry* PopStackEntry();
KivTransformEntry* GetStackEntry();
bool ClipStackIsEmpty();
void LoadIdentity();
void PushIdentity();
uint16_t StackCount();
uint16_t StackCapacity();

// The identity entry: identity matrix, multiply colour 0xFFFFFFFF, add 0.
void LoadIdentityEntry(KivTransformEntry& entry);

void Multiply2D(Matrix& out, const Matrix& b, const Matrix& a);
// out = a x b over the first three columns; out may be a or b.
void Multiply(Matrix& out, const Matrix& b, const Matrix& a);
void From2x3(Matrix& out, const float* sixFloats);
void To2x3(float* sixFloats, const Matrix& matrix);
void Identity(Matrix& out);
void RotationAboutY(Matrix& out, float radians);
void RotationAboutX(Matrix& out, float radians);

}  // namespace KivMath
