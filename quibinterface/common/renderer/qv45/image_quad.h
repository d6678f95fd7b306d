// Where an image lands in a custom control: the quad of two triangles,
// scaled down uniformly when the image is larger than the control, at its
// own size otherwise, centred or at the top-left.
#pragma once

#include <cstdint>

struct KivTransformEntry;

namespace Vy::kivaux::runtime {
struct GeometryBounds;
}

// One vertex of the 3D immediate-mode layout with colour and texture
// coordinates; the colour in the device's byte order.
struct ImageQuadVertex {
    float x, y, z;
    uint8_t bgra[4];
    float u, v;
};
static_assert(sizeof(ImageQuadVertex) == 24, "the device's vertex layout");

inline constexpr uint32_t kImageQuadVertices = 6;

// Fills the six vertices; false when the scale could not be worked out (the
// image is then drawn unscaled, as the vertices say).
bool ComputeImageQuad(const Vy::kivaux::runtime::GeometryBounds& bounds, const KivTransformEntry& transform,
                      float imageWidth, float imageHeight, bool centred, ImageQuadVertex (&out)[kImageQuadVertices]);
