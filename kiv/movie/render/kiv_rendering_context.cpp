/*
 * Keeps the matrix and colour that items are drawn with, in one of two ways. Normally a push saves
 * the current values on the context's own stacks, combines the item's into them and sends the
 * result to the host. In transform-stack mode a push instead adds an already combined entry to the
 * shared KivMath stack, and the context's current values are not touched. Pushes and pops must
 * pair up within one mode, since PopItemTransform looks at the mode in force when it is called.
 */
#include "kiv/movie/render/kiv_rendering_context.h"

#include <cstring>

#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_options.h"
#include "kiv/script/core/kiv_threads.h"

KivRenderingContext::KivRenderingContext()
    : mCurrentMatrix(KivMatrix4::Identity()), mCurrentCXForm(kKivIdentityCXForm) {
    mTransformStackMode = (KivGetOptions() & KIV_OPT_TRANSFORMSTACK) != 0;
}

void KivRenderingContext::PushCXForm() {
    KivCheckRenderThread();
    KIV_ASSERT_AS(nCXFormStack < kStackSize, "nCXFormStack < KIV_ARRAYSIZE(aCXFormStack)");
    // The bound is tested again besides the assert, so a push onto a full stack does not write
    // past the array.
    if (nCXFormStack >= kStackSize) return;
    aCXFormStack[nCXFormStack++] = mCurrentCXForm;
}

void KivRenderingContext::PopCXForm() {
    KivCheckRenderThread();
    KIV_ASSERT_AS(nCXFormStack > 0, "nCXFormStack > 0");
    if (nCXFormStack <= 0) return;
    // Restores the value without telling the host, which hears of a colour again at the next
    // ConcatCXForm or SetAlphaMultiply.
    mCurrentCXForm = aCXFormStack[--nCXFormStack];
}

void KivRenderingContext::ConcatCXForm(const KivCXForm& item) {
    KivCheckRenderThread();
    // Identity is recognised by address, not by value. It skips the arithmetic, but the host call
    // below is still made.
    if (&item != &kKivIdentityCXForm) {
        KivCXForm combined = mCurrentCXForm;
        for (int i = 0; i < 4; ++i) {
            // A multiplier of 255 stands for one: 128 combined with 128 gives 128 * 128 / 255,
            // about 64.
            KivSetChannelClamped(combined.mMultiply, i,
                                 static_cast<float>(mCurrentCXForm.mMultiply.GetChannel(i)) *
                                     static_cast<float>(item.mMultiply.GetChannel(i)) / 255.0f);
            KivSetChannelClamped(combined.mAdd, i,
                                 static_cast<float>(mCurrentCXForm.mAdd.GetChannel(i)) +
                                     static_cast<float>(item.mAdd.GetChannel(i)));
        }
        mCurrentCXForm = combined;
    }
    if (gKivFuncs.pfnSetColourTransform != nullptr) gKivFuncs.pfnSetColourTransform(mCurrentCXForm);
}

void KivRenderingContext::SetAlphaMultiply(float alpha) {
    KivCheckRenderThread();
    // Channel 0 is alpha. The old multiplier is overwritten, not scaled, so a caller that needs it
    // back must push the colour first.
    KivSetChannelClamped(mCurrentCXForm.mMultiply, 0, alpha);
    if (gKivFuncs.pfnSetColourTransform != nullptr) gKivFuncs.pfnSetColourTransform(mCurrentCXForm);
}

void KivRenderingContext::PushVertexMatrix() {
    KivCheckRenderThread();
    KIV_ASSERT_AS(nVertexMatrixStack < kStackSize, "nVertexMatrixStack < KIV_ARRAYSIZE(aVertexMatrixStack)");
    if (nVertexMatrixStack >= kStackSize) return;
    aVertexMatrixStack[nVertexMatrixStack++] = mCurrentMatrix;
}

void KivRenderingContext::PopVertexMatrix() {
    KivCheckRenderThread();
    KIV_ASSERT_AS(nVertexMatrixStack > 0, "nVertexMatrixStack > 0");
    if (nVertexMatrixStack > 0) mCurrentMatrix = aVertexMatrixStack[--nVertexMatrixStack];
    if (gKivFuncs.pfnSetVertexMatrix != nullptr) gKivFuncs.pfnSetVertexMatrix(mCurrentMatrix.m);
}

void KivRenderingContext::MultVertexMatrix(const KivMatrix4& matrix) {
    KivCheckRenderThread();
    // The new matrix is the left operand, as in the transform-stack branch of PushItemTransform,
    // so both modes combine in the same order.
    mCurrentMatrix = KivMatrix4::Multiply(matrix, mCurrentMatrix);
    if (gKivFuncs.pfnSetVertexMatrix != nullptr) gKivFuncs.pfnSetVertexMatrix(mCurrentMatrix.m);
}

namespace {

// The entry the next push builds on; identity when the stack is not set up.
KivMatrix4 TopMatrix(KivCXForm& cxform) {
    KivMatrix4 matrix = KivMatrix4::Identity();
    cxform = kKivIdentityCXForm;
    if (KivMath::StackCapacity() == 0) return matrix;
    const KivTransformEntry* top = KivMath::GetStackEntry();
    std::memcpy(matrix.m, top->matrix, sizeof matrix.m);
    cxform = top->colour;
    return matrix;
}

}  // namespace

void KivRenderingContext::PushEntry(const KivMatrix4& matrix, const KivCXForm& cxform) {
    // One slot is kept back: with a capacity of 16, a push is accepted at counts 0 to 14 and
    // refused at 15. A stack with no capacity refuses the first push too.
    const bool room = KivMath::StackCount() + 1 < KivMath::StackCapacity();
    KIV_ASSERT_AS(room, "nTransformStack < KIV_ARRAYSIZE(aTransformStack)");
    if (!room) return;
    KivTransformEntry* entry = KivMath::PushStackEntry();
    std::memcpy(entry->matrix, matrix.m, sizeof entry->matrix);
    entry->colour = cxform;
}

void KivRenderingContext::PushItemTransform(const KivItemTransform& item) {
    KivCheckRenderThread();
    const KivMatrix& matrix = item.matrix != nullptr ? *item.matrix : kKivIdentityMatrix;
    const KivMatrix4 m = KivItemMatrix(matrix, item.placement);
    if (mTransformStackMode) {
        KivCXForm below;
        const KivMatrix4 belowMatrix = TopMatrix(below);
        // The entry holds the whole product down to the base, so a reader needs only the top one
        // and a pop needs no recalculation.
        PushEntry(KivMatrix4::Multiply(m, belowMatrix),
                  item.cxform != nullptr ? KivCombineCXForm(below, *item.cxform) : below);
        return;
    }
    PushCXForm();
    // Called even for an item without a colour transform, because this sends the current colour to
    // the host after a PopCXForm that did not.
    ConcatCXForm(item.cxform != nullptr ? *item.cxform : kKivIdentityCXForm);
    PushVertexMatrix();
    MultVertexMatrix(m);
}

void KivRenderingContext::PushMaskTransform(const KivItemTransform& item) {
    KivCheckRenderThread();
    const KivMatrix4 mask = KivMatrix4::From2D(item.maskMatrix != nullptr ? *item.maskMatrix : kKivIdentityMatrix);
    if (mTransformStackMode) {
        // The mask matrix is stored as it is, not combined with the entry below.
        PushEntry(mask, item.cxform != nullptr ? *item.cxform : kKivIdentityCXForm);
        return;
    }
    PushCXForm();
    ConcatCXForm(item.cxform != nullptr ? *item.cxform : kKivIdentityCXForm);
    PushVertexMatrix();
    // SetVertexMatrix makes no host call, so the host sees only the finished mask matrix sent by
    // the next line.
    SetVertexMatrix(KivMatrix4::Identity());
    MultVertexMatrix(mask);
}

void KivRenderingContext::PopItemTransform() {
    KivCheckRenderThread();
    if (mTransformStackMode) {
        const bool pushed = KivMath::StackCapacity() > 0 && KivMath::StackCount() > 0;
        KIV_ASSERT_AS(pushed, "nTransformStack > 0");
        if (pushed) KivMath::PopStackEntry();
        return;
    }
    PopCXForm();
    PopVertexMatrix();
}

void KivRenderingContext::PushGlyphTransform(const KivMatrix& glyph, const KivCXForm& cxform) {
    KivCheckRenderThread();
    KivCXForm below;
    const KivMatrix4 belowMatrix = TopMatrix(below);
    // Only the 2D rows and the translation combine; the third row and z stay
    // the glyph's own.
    KivMatrix4 m = KivMatrix4::From2D(glyph);
    const float* b = belowMatrix.m;
    // The glyph's values are copied out first because the lines below overwrite m in place. With a
    // glyph offset of 10 in x, and a scale of 2 and an offset of 5 below it, the new x offset is
    // 10 * 2 + 5 = 25.
    const float a00 = m.m[0], a01 = m.m[1], a10 = m.m[4], a11 = m.m[5], a30 = m.m[12], a31 = m.m[13];
    m.m[0] = a00 * b[0] + a01 * b[4];
    m.m[1] = a00 * b[1] + a01 * b[5];
    m.m[4] = a10 * b[0] + a11 * b[4];
    m.m[5] = a10 * b[1] + a11 * b[5];
    m.m[12] = a30 * b[0] + a31 * b[4] + b[12];
    m.m[13] = a30 * b[1] + a31 * b[5] + b[13];
    PushEntry(m, &cxform == &kKivIdentityCXForm ? below : KivCombineCXForm(below, cxform));
}
