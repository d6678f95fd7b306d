/*
 * Checks how the rendering context combines nested transforms, and the matrix helpers beneath it.
 * By default a pushed item transform is combined with the one below and passed to the host, which
 * the fixture counts; in transform stack mode the result goes to the runtime's own stack and the
 * host is not called. Pushes and pops must balance, so several tests end by reading a depth of
 * zero. The fixture sets up the runtime pools and that stack for the tests that use it.
 */
#include "kiv/movie/render/kiv_rendering_context.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "tests/support/kiv_host.h"
#include "tests/support/needs_assertions.h"

namespace {

// Static because the counting callbacks capture nothing; SetUp puts both back to zero for the next
// test.
struct HostCalls {
    static inline int matrices = 0;
    static inline int cxforms = 0;
};

class RenderingContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KivSetRenderThread();
        HostCalls::matrices = HostCalls::cxforms = 0;
        // The whole table is copied, changed and stored back, so the entries not replaced here
        // keep their values.
        KivUserFunctions f = gKivFuncs;
        f.pfnSetVertexMatrix = [](const float*) { ++HostCalls::matrices; };
        f.pfnSetColourTransform = [](const KivCXForm&) { ++HostCalls::cxforms; };
        gKivFuncs = f;
        uint32_t sizes[KivVFT_NumVFTs];
        for (uint32_t& size : sizes) size = 24;
        ASSERT_TRUE(KivCreateRuntimePools(zqtest::KivHost::Functions(), 4096, 4096, 8192, 4096, sizes,
                                          [](const void*) -> uint32_t { return 24; }));
        ASSERT_TRUE(KivMath::InitStack(8));
    }
    // Undone in the reverse order of SetUp: the stack goes before the pools, and the function
    // table is emptied so that no later test reaches these counters.
    void TearDown() override {
        KivMath::FreeStack();
        KivDestroyRuntimePools();
        gKivFuncs = {};
        KivClearRuntimeThreads();
    }
    // Both values are packed with alpha in the top byte, then red, green and blue. GetChannel
    // counts from that end: 0 is alpha, 1 red, 2 green.
    static KivCXForm Form(uint32_t multiply, uint32_t add) {
        KivCXForm f;
        f.mMultiply.SetValue(multiply);
        f.mAdd.SetValue(add);
        return f;
    }
    zqtest::KivHost host;
    KivRenderingContext context;
};

TEST_F(RenderingContextTest, ColourTransformsMultiplyScaledAndAddClamped) {
    const KivCXForm parent = Form(0x80FFFFFF, 0x00C80000);  // alpha 128, add red 200
    const KivCXForm item = Form(0x80FFFFFF, 0x00640000);    // alpha 128, add red 100
    KivItemTransform t;
    t.cxform = &parent;
    context.PushItemTransform(t);
    t.cxform = &item;
    context.PushItemTransform(t);
    EXPECT_EQ(context.GetCXForm().mMultiply.GetChannel(0), 64u);  // 128 * 128 / 255 = 64.25
    EXPECT_EQ(context.GetCXForm().mAdd.GetChannel(1), 255u);      // 200 + 100, clamped
    // Both counts are read before the pops, one call of each kind per push. The matrix is sent
    // even though these transforms name none.
    EXPECT_EQ(HostCalls::cxforms, 2);
    EXPECT_EQ(HostCalls::matrices, 2);
    context.PopItemTransform();
    context.PopItemTransform();
    EXPECT_EQ(context.GetCXForm().mMultiply.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(context.GetVertexMatrixDepth(), 0);
}

TEST_F(RenderingContextTest, RotationsKeepTheItemsTranslationAndDepth) {
    KivMatrix matrix;
    matrix.tx = 10;
    matrix.ty = 20;
    KivItem3D placement;
    placement.yRotation = 90;
    placement.z = 5;
    const KivMatrix4 m = KivItemMatrix(matrix, placement);
    // At 90 degrees the cosine in element 0 is 0 and the sine shows as -1 and 1 in elements 2 and
    // 8. The translation is not rotated: x and y come from the 2D matrix and z from the placement.
    EXPECT_NEAR(m.m[0], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[2], -1.0f, 1e-5f);
    EXPECT_NEAR(m.m[8], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m.m[5], 1.0f);  // no X rotation applied
    EXPECT_FLOAT_EQ(m.m[12], 10.0f);
    EXPECT_FLOAT_EQ(m.m[13], 20.0f);
    EXPECT_FLOAT_EQ(m.m[14], 5.0f);
}

TEST_F(RenderingContextTest, SixteenPushesFitAndTheSeventeenthIsRefused) {
    ZQ_NEEDS_ASSERTIONS();
    for (int i = 0; i < 16; ++i) context.PushVertexMatrix();
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
    context.PushVertexMatrix();
    EXPECT_TRUE(zqtest::KivHost::Reported("nVertexMatrixStack < KIV_ARRAYSIZE(aVertexMatrixStack)"));
    EXPECT_EQ(context.GetVertexMatrixDepth(), 16);
    // One pop more than the 16 pushes that were accepted. The last finds the stack empty, is
    // reported and leaves the depth at 0 instead of going below it.
    for (int i = 0; i < 17; ++i) context.PopVertexMatrix();
    EXPECT_TRUE(zqtest::KivHost::Reported("nVertexMatrixStack > 0"));
    EXPECT_EQ(context.GetVertexMatrixDepth(), 0);
}

TEST_F(RenderingContextTest, TransformStackModePushesTheRuntimeStackTheHostReadsAndMakesNoHostCalls) {
    context.SetTransformStackMode(true);
    KivMatrix scale;
    scale.a = 2;
    scale.d = 2;
    scale.tx = 1;
    const KivCXForm half = Form(0x80FFFFFF, 0);
    KivItemTransform t;
    t.matrix = &scale;
    t.cxform = &half;
    context.PushItemTransform(t);
    // The same transform nested in itself: scale 2 * 2 = 4, and alpha 128 * 128 / 255 gives 64.
    context.PushItemTransform(t);
    EXPECT_EQ(HostCalls::matrices + HostCalls::cxforms, 0);
    ASSERT_EQ(KivMath::StackCount(), 2u);
    const KivTransformEntry* top = KivMath::GetStackEntry();
    EXPECT_FLOAT_EQ(top->matrix[0][0], 4.0f);
    EXPECT_FLOAT_EQ(top->matrix[3][0], 3.0f);  // the child's 1, scaled by the parent, plus the parent's 1
    EXPECT_EQ(top->colour.mMultiply.GetChannel(0), 64u);

    // A glyph combines only the 2D part with the entry below.
    KivMatrix glyph;
    glyph.a = glyph.d = 0.5f;
    glyph.tx = 10;
    // The scale becomes 0.5 * 4 = 2. The record's alpha is full, so the 64 from below stays.
    context.PushGlyphTransform(glyph, Form(0xFFFF0000, 0));
    top = KivMath::GetStackEntry();
    EXPECT_FLOAT_EQ(top->matrix[0][0], 2.0f);
    EXPECT_FLOAT_EQ(top->matrix[3][0], 43.0f);  // 10 scaled by 4, plus 3
    EXPECT_FLOAT_EQ(top->matrix[2][2], 1.0f);
    EXPECT_EQ(top->colour.mMultiply.GetChannel(0), 64u);
    EXPECT_EQ(top->colour.mMultiply.GetChannel(2), 0u);  // the record's green multiply 0
    // Three pops for two items and one glyph: a glyph's entry is taken off by the same call as an
    // item's.
    context.PopItemTransform();
    context.PopItemTransform();
    context.PopItemTransform();
    EXPECT_EQ(KivMath::StackCount(), 0u);
    EXPECT_EQ(HostCalls::matrices + HostCalls::cxforms, 0);
}

TEST(MatrixOps, ConcatAppliesTheSecondFirst) {
    KivMatrix scale;
    scale.a = 2;
    scale.d = 3;
    KivMatrix move;
    move.tx = 5;
    move.ty = 7;
    KivMatrix out;
    // The point moves to (5, 7) first and is then scaled by 2 and 3, giving (10, 21). In the other
    // order the translation would stay (5, 7).
    KivMatrixConcat(scale, move, out);  // move, then scale
    EXPECT_FLOAT_EQ(out.tx, 10.0f);
    EXPECT_FLOAT_EQ(out.ty, 21.0f);
    KivMatrixConcat(kKivIdentityMatrix, move, out);
    EXPECT_FLOAT_EQ(out.tx, 5.0f);
    KivRect bounds{0, 0, 0, 0};
    // The far corner (2, 2) scales to (4, 6).
    KivMatrixTransformBounds({1, 1, 2, 2}, scale, bounds);
    EXPECT_FLOAT_EQ(bounds.xMax, 4.0f);
    EXPECT_FLOAT_EQ(bounds.yMax, 6.0f);
}

}  // namespace
