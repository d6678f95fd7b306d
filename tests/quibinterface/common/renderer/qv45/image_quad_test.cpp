// Where an image lands in its control: own size when it fits, scaled down
// uniformly when it does not, centred or at the top-left, moved and coloured
// by the current transform.
#include <gtest/gtest.h>

#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kivaux/core/render_interfaces.h"
#include "quibinterface/common/renderer/qv45/image_quad.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

struct Rect {
    float left, top, right, bottom;
};

Rect QuadOf(const ImageQuadVertex (&q)[kImageQuadVertices]) { return {q[0].x, q[0].y, q[4].x, q[4].y}; }

KivTransformEntry Transform(float scale, float tx, float ty) {
    KivTransformEntry t;
    KivMath::LoadIdentityEntry(t);
    t.matrix[0][0] = t.matrix[1][1] = scale;
    t.matrix[3][0] = tx;
    t.matrix[3][1] = ty;
    t.matrix[3][2] = 0.5f;
    return t;
}

TEST(ImageQuad, FitsTheImageIntoItsControl) {
    struct Case {
        const char* name;
        Vy::kivaux::runtime::GeometryBounds bounds;
        float scale, tx, ty;
        float width, height;
        bool centred;
        Rect expected;
    };
    const Case cases[] = {
        {"smaller, top-left", {0, 0, 100, 50}, 1, 0, 0, 40, 20, false, {0, 0, 40, 20}},
        {"smaller, centred", {0, 0, 100, 50}, 1, 0, 0, 40, 20, true, {30, 15, 70, 35}},
        {"wider: scaled by width", {0, 0, 100, 50}, 1, 0, 0, 200, 50, false, {0, 0, 100, 25}},
        {"taller, centred: scaled by height", {0, 0, 100, 50}, 1, 0, 0, 50, 100, true, {37.5f, 0, 62.5f, 50}},
        {"moved by the transform", {0, 0, 100, 50}, 1, 10, 20, 40, 20, false, {10, 20, 50, 40}},
        // A rectangle that does not start at the origin keeps the image's size.
        {"offset rectangle", {10, 5, 110, 55}, 1, 0, 0, 40, 20, false, {10, 5, 50, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageQuadVertex quad[kImageQuadVertices];
        EXPECT_TRUE(ComputeImageQuad(c.bounds, Transform(c.scale, c.tx, c.ty), c.width, c.height, c.centred, quad));
        const Rect r = QuadOf(quad);
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(ImageQuad, TwoTrianglesWithTheTransformsColourAndDepth) {
    KivTransformEntry t = Transform(1, 0, 0);
    t.colour.mMultiply.SetValue(0x80112233u);  // alpha, red, green, blue
    ImageQuadVertex q[kImageQuadVertices];
    ComputeImageQuad({0, 0, 10, 10}, t, 10, 10, false, q);
    const float uv[kImageQuadVertices][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t i = 0; i < kImageQuadVertices; ++i) {
        EXPECT_EQ(q[i].u, uv[i][0]);
        EXPECT_EQ(q[i].v, uv[i][1]);
        EXPECT_EQ(q[i].x, 10 * uv[i][0]);
        EXPECT_EQ(q[i].y, 10 * uv[i][1]);
        EXPECT_EQ(q[i].z, 0.5f);
        EXPECT_EQ(q[i].bgra[0], 0x33);
        EXPECT_EQ(q[i].bgra[1], 0x22);
        EXPECT_EQ(q[i].bgra[2], 0x11);
        EXPECT_EQ(q[i].bgra[3], 0x80);
    }
}

TEST(ImageQuad, AnEmptyControlCannotScaleTheImage) {
    QuibTest::TestGameFacade game;
    ImageQuadVertex q[kImageQuadVertices];
    EXPECT_FALSE(ComputeImageQuad({0, 0, 0, 0}, Transform(1, 0, 0), 40, 20, false, q));
    EXPECT_EQ(game.debug.Count("RenderImage: Error calculating scale factors"), 1);
    EXPECT_FLOAT_EQ(q[4].x, 40.0f);  // drawn unscaled
}

}  // namespace
