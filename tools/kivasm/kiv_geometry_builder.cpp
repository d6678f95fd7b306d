/*
 * Collects styled shapes and lays them out as one block of bytes: a header, a group with a table
 * of style offsets, then each style followed by its vertices. Each Add method turns its rectangle
 * into points, and Build writes the collected styles in order without changing them.
 */
#include "tools/kivasm/kiv_geometry_builder.h"

#include <cstring>

namespace {

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Two triangles sharing a diagonal, four floats a vertex: x, y and two zeros.
std::vector<float> RectTriangles(float x0, float y0, float x1, float y1) {
    return {x0, y0, 0, 0, x1, y0, 0, 0, x0, y1, 0, 0, x1, y0, 0, 0, x1, y1, 0, 0, x0, y1, 0, 0};
}

// Highest byte first: 0x80FF0000 gives 80 FF 00 00.
void Argb(uint32_t argb, uint8_t (&out)[4]) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(argb >> (24 - 8 * i));
}

}  // namespace

void KivGeometryBuilder::AddSolidRect(float x0, float y0, float x1, float y1, uint32_t argb) {
    StyleSpec s{kSolid, 0, {}, 0, {1, 0, 0, 1, 0, 0}, 2, RectTriangles(x0, y0, x1, y1)};
    Argb(argb, s.argb);
    Add(s);
}

void KivGeometryBuilder::AddOutline(float x0, float y0, float x1, float y1, uint32_t argb) {
    StyleSpec s{kLine, 0, {}, 0, {1, 0, 0, 1, 0, 0}, 4, {x0, y0, x1, y0, x1, y0, x1, y1, x1, y1, x0, y1, x0, y1, x0, y0}};
    Argb(argb, s.argb);
    Add(s);
}

void KivGeometryBuilder::AddBitmapRect(float x0, float y0, float x1, float y1, int32_t textureId, float width,
                                       float height) {
    // Maps the rectangle onto the texture: x from 10 to 30 at width 40 gives scale 2 and offset
    // -20, so 10 lands on 0 and 30 on 40. The sides must not be zero.
    const float sx = width / (x1 - x0), sy = height / (y1 - y0);
    StyleSpec s{kBitmap, 0, {255, 255, 255, 255}, textureId, {sx, 0, 0, sy, -x0 * sx, -y0 * sy}, 2,
                RectTriangles(x0, y0, x1, y1)};
    Add(s);
}

std::vector<uint8_t> KivGeometryBuilder::Build() const {
    // Grown in place as the groups are laid out; starting from a reserved
    // buffer keeps GCC 12's array-bounds check from misreading the growth.
    std::vector<uint8_t> b;
    b.reserve(256);
    b.resize(16, 0);
    Put(b, 4, 1);
    Put(b, 12, 16);  // the group right after the header
    const size_t group = b.size();
    b.resize(group + 12 + 4 * mStyles.size(), 0);
    Put(b, group + 4, static_cast<uint32_t>(mStyles.size()));
    for (size_t i = 0; i < mStyles.size(); ++i) {
        const StyleSpec& s = mStyles[i];
        // Styles start at multiples of 16: with two styles the table ends at 36 and the first
        // style goes to 48, stored as 32 from the group.
        const size_t at = (b.size() + 15) & ~size_t(15);
        b.resize(at + 64, 0);
        Put(b, group + 12 + 4 * i, static_cast<uint32_t>(at - group));
        Put(b, at + 4, s.kind);
        Put(b, at + 8, s.primitive);
        std::memcpy(&b[at + 16], s.argb, 4);
        Put(b, at + 20, static_cast<uint32_t>(s.textureId));
        std::memcpy(&b[at + 32], s.matrix, 24);
        Put(b, at + 56, s.count);
        Put(b, at + 60, 64);
        const size_t vertices = b.size();
        const size_t n = s.points.size() / 4;  // fill vertices, or line segments
        b.resize(vertices + n * 32, 0);
        for (size_t v = 0; v < n; ++v) {
            // The four floats split into two pairs, at 0 and 16 of a 32-byte record; for an
            // outline they are a segment's two ends.
            std::memcpy(&b[vertices + v * 32], &s.points[v * 4], 8);
            std::memcpy(&b[vertices + v * 32 + 16], &s.points[v * 4 + 2], 8);
        }
    }
    return b;
}
