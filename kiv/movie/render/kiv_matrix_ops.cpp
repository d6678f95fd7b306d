/*
 * Combines placements and colours for drawing: 2x3 matrices are concatenated, widened to 4x4 with
 * optional rotations, and used to grow bounding rectangles. Colour transforms are combined channel
 * by channel through one clamping writer. The functions keep no state between calls. Matrices are
 * passed by reference so that an unplaced item can be told by the address of the shared identity.
 */
#include "kiv/movie/render/kiv_matrix_ops.h"

#include <algorithm>
#include <cmath>

#include "kiv/movie/data/kiv_character.h"

namespace {
KivCXForm MakeIdentityCXForm() {
    KivCXForm form;
    form.mMultiply.SetValue(0xFFFFFFFFu);
    form.mAdd.SetValue(0);
    return form;
}
}  // namespace

// A reference, not a second object: both names share one address, so the address tests below work
// for either.
const KivMatrix& kKivIdentityMatrix = kKivIdentityWithTranslation;
const KivCXForm kKivIdentityCXForm = MakeIdentityCXForm();

KivMatrix4 KivMatrix4::Identity() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

KivMatrix4 KivMatrix4::From2D(const KivMatrix& k) {
    return {{k.a, k.b, 0, 0, k.c, k.d, 0, 0, 0, 0, 1, 0, k.tx, k.ty, 0, 1}};
}

KivMatrix4 KivMatrix4::Multiply(const KivMatrix4& a, const KivMatrix4& b) {
    KivMatrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[r * 4 + k] * b.m[k * 4 + c];
            out.m[r * 4 + c] = sum;
        }
    }
    return out;
}

void KivMatrixConcat(const KivMatrix& a, const KivMatrix& b, KivMatrix& out) {
    if (&a == &kKivIdentityMatrix) {
        out = b;
        return;
    }
    if (&b == &kKivIdentityMatrix) {
        out = a;
        return;
    }
    // The result is built aside because out may be a or b, whose fields the later lines still
    // read. With a scaling by 2 and b moving by 10 in x, tx becomes 2 * 10 = 20.
    KivMatrix r;
    r.a = b.a * a.a + b.b * a.c;
    r.b = b.a * a.b + b.b * a.d;
    r.c = a.a * b.c + a.c * b.d;
    r.d = a.b * b.c + a.d * b.d;
    r.tx = a.a * b.tx + a.c * b.ty + a.tx;
    r.ty = a.b * b.tx + a.d * b.ty + a.ty;
    out = r;
}

void KivMatrixTransformBounds(const KivRect& rect, const KivMatrix& matrix, KivRect& bounds) {
    const bool translateOnly = &matrix == &kKivIdentityMatrix;
    const float xs[4] = {rect.xMin, rect.xMax, rect.xMax, rect.xMin};
    const float ys[4] = {rect.yMin, rect.yMin, rect.yMax, rect.yMax};
    // A rotation or mirroring can make a different corner the extreme one, so all four are tried.
    for (int k = 0; k < 4; ++k) {
        const float x = translateOnly ? xs[k] + matrix.tx : matrix.a * xs[k] + matrix.c * ys[k] + matrix.tx;
        const float y = translateOnly ? ys[k] + matrix.ty : matrix.b * xs[k] + matrix.d * ys[k] + matrix.ty;
        bounds.xMin = std::min(bounds.xMin, x);
        bounds.yMin = std::min(bounds.yMin, y);
        bounds.xMax = std::max(bounds.xMax, x);
        bounds.yMax = std::max(bounds.yMax, y);
    }
}

void KivSetChannelClamped(KivPackedColour& colour, int channel, float value) {
    if (channel < 0 || channel > 3) return;
    // For example 12.9 gives 12, -3 gives 0 and 300 gives 255, which keeps the cast below within
    // one byte.
    float truncated = std::trunc(value);
    if (!(truncated > 0)) truncated = 0;  // NaN too
    if (truncated > 255) truncated = 255;
    const int shift = (3 - channel) * 8;
    const uint32_t cleared = colour.GetValue() & ~(0xFFu << shift);
    colour.SetValue(cleared | (static_cast<uint32_t>(truncated) << shift));
}

KivCXForm KivCombineCXForm(const KivCXForm& below, const KivCXForm& item) {
    KivCXForm out = below;
    // Multiplying 128 by 128 gives 64.25, stored as 64; adding 200 and 100 stops at 255.
    for (int i = 0; i < 4; ++i) {
        KivSetChannelClamped(out.mMultiply, i,
                             static_cast<float>(item.mMultiply.GetChannel(i)) *
                                 static_cast<float>(below.mMultiply.GetChannel(i)) / 255.0f);
        KivSetChannelClamped(out.mAdd, i,
                             static_cast<float>(item.mAdd.GetChannel(i)) + static_cast<float>(below.mAdd.GetChannel(i)));
    }
    return out;
}

KivMatrix4 KivItemMatrix(const KivMatrix& matrix, const KivItem3D& placement) {
    KivMatrix4 m = KivMatrix4::From2D(matrix);
    constexpr float kDegrees = 0.01745329f;
    if (placement.yRotation != 0) {
        const float t = placement.yRotation * kDegrees;
        KivMatrix4 rot = KivMatrix4::Identity();
        rot.m[0] = std::cos(t);
        rot.m[2] = -std::sin(t);
        rot.m[8] = std::sin(t);
        rot.m[10] = std::cos(t);
        m = KivMatrix4::Multiply(m, rot);
    }
    if (placement.xRotation != 0) {
        const float t = placement.xRotation * kDegrees;
        KivMatrix4 rot = KivMatrix4::Identity();
        rot.m[5] = std::cos(t);
        rot.m[6] = std::sin(t);
        rot.m[9] = -std::sin(t);
        rot.m[10] = std::cos(t);
        m = KivMatrix4::Multiply(m, rot);
    }
    // The rotations have turned the translation row as well. Writing it back makes the item turn
    // about its own origin instead of its parent's.
    m.m[12] = matrix.tx;
    m.m[13] = matrix.ty;
    m.m[14] = placement.z;
    return m;
}
