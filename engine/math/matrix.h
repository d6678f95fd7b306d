// Matrices of the engine: rows X, Y, Z (and W) of four lanes each. Points are
// row vectors on the left: p transforms as p.x*X + p.y*Y + p.z*Z + W, the
// translation living in row W of an affine matrix.
#pragma once

#include "engine/math/vector.h"

namespace qv::math {

enum MatrixType { MATRIXTYPE_IDENTITY = 4 };

class alignas(16) Matrix33 {
  public:
    Matrix33() {}
    Matrix33(const Vector3& x, const Vector3& y, const Vector3& z) : mRows{x, y, z} {}
    Vector3& GetXAxis() { return mRows[0]; }
    Vector3& GetYAxis() { return mRows[1]; }
    Vector3& GetZAxis() { return mRows[2]; }
    const Vector3& GetXAxis() const { return mRows[0]; }
    const Vector3& GetYAxis() const { return mRows[1]; }
    const Vector3& GetZAxis() const { return mRows[2]; }

  private:
    Vector3 mRows[3];
};

// Shared shape of the two four-row matrices.
template <class Derived>
class alignas(16) FourRowMatrix {
  public:
    FourRowMatrix() {}
    FourRowMatrix(const Vector4& x, const Vector4& y, const Vector4& z, const Vector4& w) : mRows{x, y, z, w} {}
    Vector4& GetXAxis() { return mRows[0]; }
    Vector4& GetYAxis() { return mRows[1]; }
    Vector4& GetZAxis() { return mRows[2]; }
    Vector4& GetWAxis() { return mRows[3]; }
    const Vector4& GetXAxis() const { return mRows[0]; }
    const Vector4& GetYAxis() const { return mRows[1]; }
    const Vector4& GetZAxis() const { return mRows[2]; }
    const Vector4& GetWAxis() const { return mRows[3]; }

  private:
    Vector4 mRows[4];
};

class alignas(16) Matrix44 : public FourRowMatrix<Matrix44> {
  public:
    using FourRowMatrix::FourRowMatrix;
};

class alignas(16) Matrix44Affine : public FourRowMatrix<Matrix44Affine> {
  public:
    using FourRowMatrix::FourRowMatrix;
    // The full identity, translation row (0, 0, 0, 1).
    void SetIdentity() {
        *this = Matrix44Affine(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1));
    }
};
static_assert(sizeof(Matrix44Affine) == 64 && sizeof(Matrix33) == 48);

// Identity axes with a zero translation row (0, 0, 0, 0).
inline Matrix44Affine GetMatrix44Affine_Identity() {
    return Matrix44Affine(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 0));
}

namespace detail {
inline __m128 Broadcast(__m128 v, int lane) {
    switch (lane) {
        case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        case 2: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}
// ((v.x*X + v.y*Y) + v.z*Z) on all four lanes of the rows.
inline __m128 Combine3(__m128 v, __m128 x, __m128 y, __m128 z) {
    const __m128 sum = _mm_add_ps(_mm_mul_ps(Broadcast(v, 0), x), _mm_mul_ps(Broadcast(v, 1), y));
    return _mm_add_ps(sum, _mm_mul_ps(Broadcast(v, 2), z));
}
}  // namespace detail

// Rotates and scales a vector by the matrix's axes; no translation.
template <class Matrix>
inline Vector3 TransformVector(const Vector3& v, const Matrix& m) {
    return Vector3(detail::Combine3(v.Lanes(), m.GetXAxis().Lanes(), m.GetYAxis().Lanes(), m.GetZAxis().Lanes()));
}

// a then b. Lane 3 of a's rows is never read; the result's lane 3 comes from
// b. Built in temporaries and copied at the end, so the destination may be an
// operand.
inline Matrix44Affine Mult(const Matrix44Affine& a, const Matrix44Affine& b) {
    const __m128 b0 = b.GetXAxis().Lanes(), b1 = b.GetYAxis().Lanes(), b2 = b.GetZAxis().Lanes();
    const __m128 b3 = b.GetWAxis().Lanes();
    const __m128 r0 = detail::Combine3(a.GetXAxis().Lanes(), b0, b1, b2);
    const __m128 r1 = detail::Combine3(a.GetYAxis().Lanes(), b0, b1, b2);
    const __m128 r2 = detail::Combine3(a.GetZAxis().Lanes(), b0, b1, b2);
    const __m128 r3 = _mm_add_ps(detail::Combine3(a.GetWAxis().Lanes(), b0, b1, b2), _mm_mul_ps(b3, _mm_set1_ps(1.0f)));
    return Matrix44Affine(Vector4(r0), Vector4(r1), Vector4(r2), Vector4(r3));
}

}  // namespace qv::math
