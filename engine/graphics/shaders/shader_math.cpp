// Matrix operations of the constant uploads.
#include "engine/graphics/shaders/shader_math.h"

#include <xmmintrin.h>

#include <cmath>

#include "engine/graphics/active_state.h"
#include "engine/graphics/light.h"

namespace qv::graphics {
namespace {

using math::Matrix44Affine;
using math::Vector4;

// Inverts, orthonormalises, compares and converts affine matrices in scalar code, working on
// three-lane rows and setting the fourth lanes again when a matrix is put back together. Both
// general inverses share one path: Adjugate gives the undivided inverse and the determinant, and
// FinishInverse scales it and derives the translation. They differ only in how they treat a
// determinant near zero. The last functions read the active state, and the render-state setter
// also writes its shadow copy.
struct V3 {
    float x, y, z;
};
// Drops the fourth lane; row must be 0 to 3 and is not checked.
V3 Row(const Matrix44Affine& m, int row) {
    const Vector4* rows[4] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis(), &m.GetWAxis()};
    return {rows[row]->GetElement(0), rows[row]->GetElement(1), rows[row]->GetElement(2)};
}
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes out as NaN, because InvSqrt(0) is NaN; OrthoNormalize relies on replacing
// such an axis afterwards.
V3 Normalize(V3 a) { return Scale(a, InvSqrt(Dot(a, a))); }
Vector4 ToRow(V3 a, float w) { return Vector4(a.x, a.y, a.z, w); }

Matrix44Affine FromRows(V3 x, V3 y, V3 z, V3 w) {
    return Matrix44Affine(ToRow(x, 0), ToRow(y, 0), ToRow(z, 0), ToRow(w, 1));
}

// Rows of the adjugate of the 3x3 part (the transposed cofactors).
void Adjugate(const Matrix44Affine& m, V3 out[3], float* determinant) {
    const V3 x = Row(m, 0), y = Row(m, 1), z = Row(m, 2);
    // For the diagonal 2, 4, 5 the products are (20,0,0), (0,10,0) and (0,0,8) and the determinant
    // is 40; divided, that gives 0.5, 0.25 and 0.2.
    const V3 c0 = Cross(y, z), c1 = Cross(z, x), c2 = Cross(x, y);  // columns of the inverse times d
    *determinant = Dot(x, c0);
    out[0] = {c0.x, c1.x, c2.x};
    out[1] = {c0.y, c1.y, c2.y};
    out[2] = {c0.z, c1.z, c2.z};
}

Matrix44Affine FinishInverse(const Matrix44Affine& m, V3 rows[3], float reciprocal) {
    // Scales the caller's rows in place, and must do so before the translation below, which is -t
    // times the finished 3x3 inverse. With x scale 2 and t.x = 4, w.x is -(4 * 0.5) = -2: x = 1
    // maps to 6, and 6 * 0.5 - 2 is 1 again.
    for (int i = 0; i < 3; ++i) rows[i] = Scale(rows[i], reciprocal);
    const V3 t = Row(m, 3);
    const V3 w = {-(t.x * rows[0].x + t.y * rows[1].x + t.z * rows[2].x),
                  -(t.x * rows[0].y + t.y * rows[1].y + t.z * rows[2].y),
                  -(t.x * rows[0].z + t.y * rows[1].z + t.z * rows[2].z)};
    return FromRows(rows[0], rows[1], rows[2], w);
}

}  // namespace

Matrix44Affine& Inverse(Matrix44Affine& out, const Matrix44Affine& m, uint32_t matrixType) {
    if (matrixType == kMatrixTypeIdentity) {
        out = m;
    } else if (matrixType == kMatrixTypeOrthonormal) {
        out = InverseOrthoNormal(m);
    } else {
        // Every type other than the two named ones lands here. Each branch finishes its result
        // before assigning, so out and m may be the same matrix.
        out = InverseAffine(m);
    }
    return out;
}

Matrix44Affine InverseGuarded(const Matrix44Affine& m) {
    V3 rows[3];
    float d;
    Adjugate(m, rows, &d);
    // The test is absolute, so small scales count as singular too: 0.004 on all three axes has
    // determinant 6.4e-8 and is left undivided.
    const float reciprocal = std::fabs(d) <= 1.1920929e-07f ? 1.0f : 1.0f / d;
    return FinishInverse(m, rows, reciprocal);
}

Matrix44Affine InverseAffine(const Matrix44Affine& m, float* determinant) {
    V3 rows[3];
    float d;
    Adjugate(m, rows, &d);
    if (determinant != nullptr) *determinant = d;
    // No guard here: a determinant of 0 makes the reciprocal infinite. Callers that may pass a
    // singular matrix can look at the determinant or use InverseGuarded.
    return FinishInverse(m, rows, 1.0f / d);
}

Matrix44Affine InverseOrthoNormal(const Matrix44Affine& m) {
    // The transpose is the inverse only for unit, perpendicular axes; an x scale of 2 would stay 2
    // instead of becoming 0.5.
    const V3 x = Row(m, 0), y = Row(m, 1), z = Row(m, 2), t = Row(m, 3);
    return FromRows({x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}, {-Dot(t, x), -Dot(t, y), -Dot(t, z)});
}

Matrix44Affine OrthoNormalize(const Matrix44Affine& m) {
    const V3 ax = Row(m, 0), ay = Row(m, 1), az = Row(m, 2);
    V3 x = Normalize(ax), y = Normalize(ay), z = Normalize(az);
    enum { KeepYZ, KeepZX, KeepXY } keep;
    // An axis of zero or NaN length cannot give a direction, so it is the one rebuilt from the
    // other two. The negated test is what catches NaN.
    if (!(Length(ax) > 0.0f)) {
        keep = KeepYZ;
    } else if (!(Length(ay) > 0.0f)) {
        keep = KeepZX;
    } else if (!(Length(az) > 0.0f)) {
        keep = KeepXY;
    } else {
        // Keeps the pair closest to perpendicular, the one with the smallest |dot|. With yz 0.1,
        // zx 0.3 and xy 0.2, y and z are kept; equal values favour x and y.
        const float dyz = std::fabs(Dot(y, z)), dzx = std::fabs(Dot(z, x)), dxy = std::fabs(Dot(x, y));
        if (dzx > dyz) {
            keep = dxy > dyz ? KeepYZ : KeepXY;
        } else {
            keep = dxy > dzx ? KeepZX : KeepXY;
        }
    }
    switch (keep) {
        case KeepYZ:
            // The first product replaces the dropped axis, the second straightens one of the kept
            // pair. Only y keeps its exact direction here, z in the next case and x in the last.
            x = Normalize(Cross(y, z));
            z = Normalize(Cross(x, y));
            break;
        case KeepZX:
            y = Normalize(Cross(z, x));
            x = Normalize(Cross(y, z));
            break;
        case KeepXY:
            z = Normalize(Cross(x, y));
            y = Normalize(Cross(z, x));
            break;
    }
    const V3 t = Row(m, 3);
    return Matrix44Affine(ToRow(x, 0), ToRow(y, 0), ToRow(z, 0), ToRow(t, m.GetWAxis().GetElement(3)));
}

bool IsSimilar(const Matrix44Affine& a, const Matrix44Affine& b, float tolerance) {
    for (int row = 0; row < 4; ++row) {
        const V3 p = Row(a, row), q = Row(b, row);
        // Written as a negated <= so that a NaN in either matrix counts as different.
        if (!(std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance &&
              std::fabs(p.z - q.z) <= tolerance)) {
            return false;
        }
    }
    return true;
}

float InvSqrt(float x) {
    // The estimate has about 12 good bits. From a guess of 0.49 for x = 4, one step gives 0.49 +
    // 0.0396 * 0.245 = 0.4997. For x = 0 the estimate is infinite and the steps turn it into NaN.
    const float y0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    const float y1 = y0 + (1.0f - x * y0 * y0) * (y0 * 0.5f);
    return y1 + (1.0f - x * y1 * y1) * (y1 * 0.5f);
}

math::Vector4 TransformPoint(const math::Vector4& v, const math::Matrix44& m) {
    const Vector4* rows[4] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis(), &m.GetWAxis()};
    float out[4];
    for (int lane = 0; lane < 4; ++lane) {
        // Takes v's fourth lane as 1 whatever it holds, and does not divide by the resulting w.
        out[lane] = v.GetElement(0) * rows[0]->GetElement(lane) + v.GetElement(1) * rows[1]->GetElement(lane) +
                    v.GetElement(2) * rows[2]->GetElement(lane) + rows[3]->GetElement(lane);
    }
    return Vector4(out[0], out[1], out[2], out[3]);
}

Matrix44Affine MatrixFromFloats(const float* r) {
    return Matrix44Affine(Vector4(r[0], r[1], r[2], r[3]), Vector4(r[4], r[5], r[6], r[7]),
                          Vector4(r[8], r[9], r[10], r[11]), Vector4(r[12], r[13], r[14], r[15]));
}

void MatrixToFloats(const Matrix44Affine& m, float* rows) {
    const Vector4* source[4] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis(), &m.GetWAxis()};
    for (int row = 0; row < 4; ++row) {
        for (int lane = 0; lane < 4; ++lane) rows[row * 4 + lane] = source[row]->GetElement(lane);
    }
}

Matrix44Affine LoadWorldMatrix() {
    const float* world = D3D9ActiveState::m_transform;
    // No transform set means the identity, not an error.
    if (world == nullptr) return math::GetMatrix44Affine_Identity();
    return MatrixFromFloats(world);
}

const Light* D3D9GetFirstLight() {
    for (const Light* light : D3D9ActiveState::m_light) {
        if (light != nullptr) return light;
    }
    return nullptr;
}

void qvgD3D9SetRenderState(uint32_t state, uint32_t value) {
    // Only the low states are shadowed; higher ones reach the device on every call. A shadowed
    // state set on the device by another route would leave the shadow stale, and a needed call
    // would be skipped here.
    if (state < kNumShadowRenderStates && D3D9ActiveState::m_renderStates[state] == value) return;
    D3D9ActiveState::m_d3d9Device->SetRenderState(static_cast<d3d9::D3DRENDERSTATETYPE>(state), value);
    if (state < kNumShadowRenderStates) D3D9ActiveState::m_renderStates[state] = value;
}

}  // namespace qv::graphics
