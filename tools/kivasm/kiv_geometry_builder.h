// Builds the shape geometry assets the engine adapter draws: one group of
// styles (solid fills, bitmap fills, lines), each with its vertex data, in
// the converter's layout (16-byte aligned records, 32-byte vertices).
#pragma once

#include <cstdint>
#include <vector>

class KivGeometryBuilder {
  public:
    enum Kind : uint32_t { kSolid = 2, kLine = 3, kBitmap = 1 };
    struct StyleSpec {
        uint32_t kind;       // 2 solid, 3 line, other bitmap
        uint32_t primitive;  // 0 list, 1 strip, 2 sprite
        uint8_t argb[4];
        int32_t textureId;
        float matrix[6];     // texture matrix of bitmap fills
        uint32_t count;      // triangles, strip vertices or line segments
        std::vector<float> points;  // fills: x, y, u, v per vertex; lines: x0, y0, x1, y1 per segment
    };
    void Add(const StyleSpec& style) { mStyles.push_back(style); }

    // A rectangle as two solid triangles.
    void AddSolidRect(float x0, float y0, float x1, float y1, uint32_t argb);
    // Its four edges as lines.
    void AddOutline(float x0, float y0, float x1, float y1, uint32_t argb);
    // A rectangle filled with texture `textureId` stretched over it (the
    // texture matrix maps the rectangle onto width x height texels).
    void AddBitmapRect(float x0, float y0, float x1, float y1, int32_t textureId, float width, float height);

    std::vector<uint8_t> Build() const;

  private:
    std::vector<StyleSpec> mStyles;
};
