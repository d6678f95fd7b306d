/*
 * Turns a control's bounds, the current transform and an image's size into six vertices ready to
 * be streamed. The image is shrunk if it exceeds the area in either direction and is not enlarged.
 * The vertices are filled in even when the result is false.
 */
#include "quibinterface/common/renderer/qv45/image_quad.h"

#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kivaux/core/render_interfaces.h"
#include "quib/core/base/debug_report.h"

bool ComputeImageQuad(const Vy::kivaux::runtime::GeometryBounds& bounds, const KivTransformEntry& transform,
                      float imageWidth, float imageHeight, bool centred, ImageQuadVertex (&out)[kImageQuadVertices]) {
    // Only the diagonal scales and the translation row are read; rotation terms have no effect.
    const float mx = transform.matrix[0][0];
    const float my = transform.matrix[1][1];
    const float tx = transform.matrix[3][0];
    const float ty = transform.matrix[3][1];
    const float z = transform.matrix[3][2];
    const float areaWidth = (bounds.xmax - bounds.xmin) * mx;
    const float areaHeight = (bounds.ymax - bounds.ymin) * my;

    bool scaled = true;
    float k = 1.0f;
    if (imageWidth > areaWidth || imageHeight > areaHeight) {
        const float kx = imageWidth > 0.0f ? areaWidth / imageWidth : 0.0f;
        const float ky = imageHeight > 0.0f ? areaHeight / imageHeight : 0.0f;
        if (kx > 0.0f && ky > 0.0f) {
            // The smaller factor makes both sides fit. With matrix scales of 1, a 400 x 300 image
            // in a 200 x 100 area gives 0.5 and 0.333; k = 0.333 makes it about 133 x 100, and
            // centring moves it 33 to the right.
            k = kx < ky ? kx : ky;
        } else {
            // Reached when the area or the image has a side that is zero or negative; k stays 1.
            scaled = false;
            QUIB_FAIL("(kx > 0.0f) && (ky > 0.0f)",
                      "RenderImage: Error calculating scale factors: [ %4.4f x %4.4f ] - Bad rendering unit or image size?",
                      double(kx), double(ky));
        }
    }
    const float offsetX = centred ? (areaWidth - imageWidth * k) / 2.0f : 0.0f;
    const float offsetY = centred ? (areaHeight - imageHeight * k) / 2.0f : 0.0f;
    const float left = tx + offsetX + bounds.xmin * mx;
    const float top = ty + offsetY + bounds.ymin * my;
    // The far edges start from the near ones, so a control whose rectangle
    // does not begin at its origin keeps the image's size.
    const float right = left + imageWidth * k * mx;
    const float bottom = top + imageHeight * k * my;

    const uint32_t colour = transform.colour.mMultiply.GetValue();  // alpha, red, green, blue from the top
    // 0x80FF4020 becomes the bytes 20, 40, FF, 80.
    const uint8_t bgra[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    struct Corner {
        float x, y, u, v;
    };
    // Two triangles sharing the diagonal from top right to bottom left, both wound the same way.
    const Corner corners[kImageQuadVertices] = {{left, top, 0, 0},     {right, top, 1, 0},     {left, bottom, 0, 1},
                                                {right, top, 1, 0},    {right, bottom, 1, 1}, {left, bottom, 0, 1}};
    for (uint32_t i = 0; i < kImageQuadVertices; ++i) {
        out[i] = ImageQuadVertex{corners[i].x, corners[i].y, z, {bgra[0], bgra[1], bgra[2], bgra[3]}, corners[i].u,
                                 corners[i].v};
    }
    return scaled;
}
