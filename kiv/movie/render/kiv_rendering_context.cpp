#include "kiv/movie/render/kiv_rendering_context.h"

#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_options.h"
#include "kiv/script/core/kiv_threads.h"

KivRenderingContext::KivRenderingContext()
    : mCurrentMatrix(KivMatrix4::Identity()), mCurrentCXForm(kKivIdentityCXForm) {
    maTransformStack[0] = {KivMatrix4::Identity(), kKivIdentityCXForm};
    mTransformStackMode = (KivGetOptions() & KIV_OPT_TRANSFORMSTACK) != 0;
}

void KivRenderingContext::PushCXForm() {
    KivCheckRenderThread();
    KIV_ASSERT_AS(nCXFormStack < kStackSize, "nCXFormStack < KIV_ARRAYSIZE(aCXFormStack)");
    if (nCXFormStack >= kStackSize) return;
    aCXFormStack[nCXFormStack++] = mCurrentCXForm;
}

void KivRenderingContext::PopCXForm() {
    KivCheckRenderThread();
    KIV_ASSERT_AS(nCXFormStack > 0, "nCXFormStack > 0");
    if (nCXFormStack <= 0) return;
    mCurrentCXForm = aCXFormStack[--nCXFormStack];
}

void KivRenderingContext::ConcatCXForm(const KivCXForm& item) {
    KivCheckRenderThread();
    if (&item != &kKivIdentityCXForm) {
        KivCXForm combined = mCurrentCXForm;
        for (int i = 0; i < 4; ++i) {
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
    mCurrentMatrix = KivMatrix4::Multiply(matrix, mCurrentMatrix);
    if (gKivFuncs.pfnSetVertexMatrix != nullptr) gKivFuncs.pfnSetVertexMatrix(mCurrentMatrix.m);
}

void KivRenderingContext::PushEntry(const KivMatrix4& matrix, const KivCXForm& cxform) {
    KIV_ASSERT_AS(mnTransformStack < kStackSize, "nTransformStack < KIV_ARRAYSIZE(aTransformStack)");
    if (mnTransformStack >= kStackSize) return;
    maTransformStack[++mnTransformStack] = {matrix, cxform};
}

void KivRenderingContext::PushItemTransform(const KivItemTransform& item) {
    KivCheckRenderThread();
    const KivMatrix& matrix = item.matrix != nullptr ? *item.matrix : kKivIdentityMatrix;
    const KivMatrix4 m = KivItemMatrix(matrix, item.placement);
    if (mTransformStackMode) {
        const KivTransformEntry& below = GetStackEntry();
        PushEntry(KivMatrix4::Multiply(m, below.matrix),
                  item.cxform != nullptr ? KivCombineCXForm(below.cxform, *item.cxform) : below.cxform);
        return;
    }
    PushCXForm();
    ConcatCXForm(item.cxform != nullptr ? *item.cxform : kKivIdentityCXForm);
    PushVertexMatrix();
    MultVertexMatrix(m);
}

void KivRenderingContext::PushMaskTransform(const KivItemTransform& item) {
    KivCheckRenderThread();
    const KivMatrix4 mask = KivMatrix4::From2D(item.maskMatrix != nullptr ? *item.maskMatrix : kKivIdentityMatrix);
    if (mTransformStackMode) {
        PushEntry(mask, item.cxform != nullptr ? *item.cxform : kKivIdentityCXForm);
        return;
    }
    PushCXForm();
    ConcatCXForm(item.cxform != nullptr ? *item.cxform : kKivIdentityCXForm);
    PushVertexMatrix();
    SetVertexMatrix(KivMatrix4::Identity());
    MultVertexMatrix(mask);
}

void KivRenderingContext::PopItemTransform() {
    KivCheckRenderThread();
    if (mTransformStackMode) {
        KIV_ASSERT_AS(mnTransformStack > 0, "nTransformStack > 0");
        if (mnTransformStack > 0) --mnTransformStack;
        return;
    }
    PopCXForm();
    PopVertexMatrix();
}
