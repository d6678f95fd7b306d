/*
 * Parses a converted shape asset into drawable styles and feeds their vertices to the render
 * manager. Construction reads the buffer once, and the kept styles point straight into it, so the
 * asset must live as long as the geometry. Render walks the styles in stored order, prepares
 * texture coordinates and a texture set at the first draw that can, then takes the fill or the
 * line path. Both paths write transformed vertices into the render manager's shared array, in
 * chunks it can hold.
 */
#include "kivaux/qv45/qv_geometry.h"

#include <cfloat>
#include <cstring>

#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_report.h"
#include "kivaux/qv45/qv_render_manager.h"

namespace Vy::kivaux::runtime {

namespace {

// Byte sizes in the asset. A fill vertex has its position at bytes 0 and 4 and texture coordinates
// at 16 and 20, where a line segment has its second point.
constexpr uint32_t kStyleSize = 64;
constexpr uint32_t kVertexSize = 32;
constexpr uint32_t kKindSolid = 2;
constexpr uint32_t kKindLine = 3;

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float F32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
void PutF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Whether [offset, offset + size) lies inside a buffer of `total` bytes.
bool Fits(int64_t offset, uint64_t size, uint64_t total) {
    // The size is compared with what is left after the offset, because offset + size could wrap.
    // With a total of 100, offset 90 and size 12 fail since 10 bytes remain.
    return offset >= 0 && static_cast<uint64_t>(offset) <= total && size <= total - static_cast<uint64_t>(offset);
}

struct Point {
    float x, y;
};

void Transform(const KivTransformEntry* entry, float x, float y, QvVertexXYZUVRGBA& out) {
    if (entry == nullptr) {
        out.x = x;
        out.y = y;
        out.z = 0.0f;
        out.w = 1.0f;
        return;
    }
    // The point is a row vector with z 0 and w 1, so matrix row 2 plays no part and row 3 is the
    // translation.
    const auto& m = entry->matrix;
    out.x = m[0][0] * x + m[1][0] * y + m[3][0];
    out.y = m[0][1] * x + m[1][1] * y + m[3][1];
    out.z = m[0][2] * x + m[1][2] * y + m[3][2];
    out.w = m[0][3] * x + m[1][3] * y + m[3][3];
}

}  // namespace

QvGeometry::QvGeometry(IAsset* asset, QvRenderManager* renderManager)
    : mpBuffer(asset->GetData()), mpAsset(asset), mpRenderManager(renderManager), mId(asset->GetId()) {
    QVAUX_CHECK((reinterpret_cast<uintptr_t>(mpBuffer) & 15) == 0, "CheckAlignment(pGeoAsset->GetBuffer())",
                "Geometry buffer must be aligned to QVMATH_VECTOR2_ALIGNMENT");
    Parse();
}

QvGeometry::~QvGeometry() {
    for (int32_t i = 0; i < mStyleCount; ++i) CoreDelete(mpStyles[i].textures);
    CoreFree(mpStyles);
    CoreDelete(mpAsset);
}

// The group count is at byte 4 and the group offsets start at byte 12; inside a group the style
// count and style offsets sit at the same places. Group offsets count from the buffer, style
// offsets from their group and vertex offsets from their record. They are signed, so one may point
// backwards as long as the result stays inside the buffer.
void QvGeometry::Parse() {
    const uint64_t size = mpAsset->GetSize();
    if (mpBuffer == nullptr || size < 12) return;
    const uint32_t groups = U32(mpBuffer + 4);
    if (!Fits(12, uint64_t{groups} * 4, size)) return;
    // Count the styles first, then keep the ones whose records fit.
    uint64_t total = 0;
    // This total is an upper bound: the second pass repeats the same group checks and can only
    // drop more styles, so mpStyles has room for each one stored.
    for (uint32_t g = 0; g < groups; ++g) {
        const int64_t group = static_cast<int32_t>(U32(mpBuffer + 12 + 4 * g));
        if (!Fits(group, 12, size)) continue;
        const uint32_t styles = U32(mpBuffer + group + 4);
        if (Fits(group + 12, uint64_t{styles} * 4, size)) total += styles;
    }
    if (total == 0) return;
    mpStyles = static_cast<Style*>(CoreAlloc(sizeof(Style) * total, "QvGeometry::Styles"));
    if (mpStyles == nullptr) return;
    for (uint32_t g = 0; g < groups; ++g) {
        const int64_t group = static_cast<int32_t>(U32(mpBuffer + 12 + 4 * g));
        if (!Fits(group, 12, size)) continue;
        const uint32_t styles = U32(mpBuffer + group + 4);
        if (!Fits(group + 12, uint64_t{styles} * 4, size)) continue;
        for (uint32_t s = 0; s < styles; ++s) {
            const int64_t at = group + static_cast<int32_t>(U32(mpBuffer + group + 12 + 4 * s));
            if (!Fits(at, kStyleSize, size)) continue;
            uint8_t* record = mpBuffer + at;
            Style style{record, nullptr, U32(record + 4), U32(record + 8) & 3, U32(record + 56), 0, nullptr};
            // A line counts segments, a primitive 0 fill counts triangles and other fills count
            // vertices. A primitive 0 fill with count 4 has 12 vertices and needs 384 bytes.
            const bool list = style.kind == kKindLine || style.primitive == 0;
            const uint64_t vertices = style.kind == kKindLine ? style.count
                                      : list                  ? uint64_t{style.count} * 3
                                                              : style.count;
            const int64_t data = at + static_cast<int32_t>(U32(record + 60));
            // An empty style is kept without checking its data offset; its vertexCount of 0 means
            // the pointer is not read.
            if (style.count != 0 && !Fits(data, vertices * kVertexSize, size)) continue;
            style.vertices = mpBuffer + (style.count != 0 ? data : 0);
            style.vertexCount = static_cast<uint32_t>(vertices);
            if (static_cast<int32_t>(U32(record + 20)) > 0) mbHasBitmaps = true;
            mpStyles[mStyleCount++] = style;
        }
    }
}

void QvGeometry::GetBounds(GeometryBounds* bounds) const {
    // The box starts inside out so that the first point sets all its edges. Without vertices it is
    // returned that way, with xmin above xmax.
    GeometryBounds b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    auto widen = [&b](float x, float y) {
        if (x < b.xmin) b.xmin = x;
        if (y < b.ymin) b.ymin = y;
        if (x > b.xmax) b.xmax = x;
        if (y > b.ymax) b.ymax = y;
    };
    for (int32_t i = 0; i < mStyleCount; ++i) {
        const Style& s = mpStyles[i];
        for (uint32_t v = 0; v < s.vertexCount; ++v) {
            const uint8_t* p = s.vertices + v * kVertexSize;
            widen(F32(p), F32(p + 4));
            if (s.kind == kKindLine) widen(F32(p + 16), F32(p + 20));
        }
    }
    *bounds = b;
}

// Maps each position through the style's matrix at record byte 32 and scales it to the texture's
// 0..1 range. Only bytes 16 and 20 of the vertex are overwritten, so a second run gives the same
// values. With a = 1, no skew or offset, scale 1 and width 256, x = 64 gives u = 0.25.
void QvGeometry::SynthesizeTexCoord(Style& style, ITexture* texture) {
    QVAUX_CHECK(texture != nullptr, "pTexture", "QvGeometry::SynthesizeTexCoord: No texture");
    if (texture == nullptr || texture->GetWidth() == 0 || texture->GetHeight() == 0) return;
    const float su = texture->GetScaleU() / static_cast<float>(texture->GetWidth());
    const float sv = texture->GetScaleV() / static_cast<float>(texture->GetHeight());
    const uint8_t* m = style.record + 32;
    const float a = F32(m), b = F32(m + 4), c = F32(m + 8), d = F32(m + 12), tx = F32(m + 16), ty = F32(m + 20);
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    for (uint32_t v = 0; v < style.vertexCount; ++v) {
        uint8_t* p = style.vertices + v * kVertexSize;
        const float x = F32(p), y = F32(p + 4);
        PutF32(p + 16, clamp((a * x + c * y + tx) * su));
        PutF32(p + 20, clamp((b * x + d * y + ty) * sv));
    }
}

// Spreads the whole texture over each pair of triangles as one quad, whatever the positions are.
// Vertex 4 is corner 1 of triangle 1, an odd one, and gets (1, 1). Lines are left out because
// those bytes hold their second point.
void QvGeometry::DefaultTexCoord(Style& style) {
    if (style.kind == kKindLine || style.primitive != 0) return;
    static const float kEven[3][2] = {{0, 1}, {0, 0}, {1, 0}};
    static const float kOdd[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    for (uint32_t v = 0; v < style.vertexCount; ++v) {
        const float(*uv)[2] = (v / 3) % 2 == 0 ? kEven : kOdd;
        uint8_t* p = style.vertices + v * kVertexSize;
        PutF32(p + 16, uv[v % 3][0]);
        PutF32(p + 20, uv[v % 3][1]);
    }
}

void QvGeometry::Render(const BaseRenderParams& params) {
    const bool control = params.IsControl();
    for (int32_t i = 0; i < mStyleCount; ++i) {
        Style& style = mpStyles[i];
        QVAUX_CHECK(style.primitive != 2 || style.kind == kKindLine, "!pStyle->IsSprite()");
        if (style.count == 0 || (style.primitive == 2 && style.kind != kKindLine)) continue;
        const int32_t textureId = static_cast<int32_t>(U32(style.record + 20));
        // A control copies the source's textures from index 0 at each draw, so a texture the
        // source has since replaced is picked up.
        if (control) {
            if (style.textures == nullptr) {
                DefaultTexCoord(style);
                style.textures = CoreNew<TextureSet>("TextureSet");
            }
            if (style.textures != nullptr && mpTextureSource != nullptr) {
                const int32_t n = mpTextureSource->GetTextureCount();
                for (int32_t t = 0; t < n; ++t) style.textures->Set(t, mpTextureSource->GetTexture(t));
            }
        } else if (style.textures == nullptr && textureId > 0) {
            // Slot 0 gets the style's own texture and slot t the one t ids further on. A non-null
            // style.textures marks the style as prepared, so a failed allocation also leads to
            // another try at the next draw.
            ITexture* texture = mpTextureSource != nullptr ? mpTextureSource->GetTexture(textureId) : nullptr;
            if (texture == nullptr) continue;  // not bound yet: retried at the next draw
            SynthesizeTexCoord(style, texture);
            style.textures = CoreNew<TextureSet>("TextureSet");
            if (style.textures == nullptr) continue;
            const int32_t n = mpTextureSource->GetTextureCount();
            for (int32_t t = 0; t < n; ++t) style.textures->Set(t, mpTextureSource->GetTexture(textureId + t));
        }
        if (style.kind == kKindLine) {
            DrawLines(style, params);
        } else {
            DrawFill(style, params, control);
        }
    }
}

void QvGeometry::DrawFill(const Style& style, const BaseRenderParams& params, bool control) {
    const uint8_t* c = style.record + 16;  // alpha, red, green, blue
    // The same bytes are packed twice, with red high for the material and red low for the
    // vertices: FF 11 22 33 gives 0xFF112233 and 0xFF332211.
    uint32_t material = control ? 0xFFFFFFFFu
                                : (uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3]);
    uint32_t colour = control ? 0xFFFFFFFFu
                              : (uint32_t{c[0]} << 24 | uint32_t{c[3]} << 16 | uint32_t{c[2]} << 8 | c[1]);
    if (!control) params.ApplyColourTransform(colour);
    if ((colour >> 24) < 2) return;
    // Outside controls a solid fill carries its colour in the vertices alone, without textures and
    // with a white material, so solid fills of different colours can share a batch.
    const bool solid = style.kind == kKindSolid && !control;
    const TextureSet* textures = solid ? nullptr : style.textures;
    if (solid) material = 0xFFFFFFFFu;
    const uint32_t limit = mpRenderManager->GetVertexArrayCount();
    const KivTransformEntry* entry = params.GetTransform();

    auto write = [&](QvVertexXYZUVRGBA& out, uint32_t index) {
        const uint8_t* p = style.vertices + index * kVertexSize;
        Transform(entry, F32(p), F32(p + 4), out);
        out.colour = colour;
        out.u = solid ? 0.0f : F32(p + 16);
        out.v = solid ? 0.0f : F32(p + 20);
        out.pad = 0;
    };

    if (style.primitive == 1) {
        // A strip is sent as first, first..last, last, so that consecutive
        // strips in one batch join through degenerate triangles.
        const uint32_t total = style.count + 2;
        uint32_t sent = 0;
        while (sent < total) {
            const uint32_t chunk = total - sent < limit ? total - sent : limit;
            QvVertexXYZUVRGBA* out = mpRenderManager->GetVertexBuffer(QvPrimitive_TriangleStrip, textures, params,
                                                                      chunk, material);
            if (out == nullptr) return;
            for (uint32_t k = 0; k < chunk; ++k) {
                const uint32_t seq = sent + k;
                // With count 4, seq 0 to 5 reads vertices 0, 0, 1, 2, 3, 3.
                const uint32_t index = seq == 0 ? 0 : (seq > style.count ? style.count - 1 : seq - 1);
                write(out[k], index);
            }
            sent += chunk;
        }
        return;
    }
    // Rounded down to whole triangles, since each chunk may become a batch of its own: an array of
    // 128 takes 126 at a time. Below 3 nothing is drawn.
    const uint32_t perChunk = limit / 3 * 3;
    uint32_t sent = 0;
    while (perChunk > 0 && sent < style.vertexCount) {
        const uint32_t remaining = style.vertexCount - sent;
        const uint32_t chunk = remaining < perChunk ? remaining : perChunk;
        QvVertexXYZUVRGBA* out =
            mpRenderManager->GetVertexBuffer(QvPrimitive_TriangleList, textures, params, chunk, material);
        if (out == nullptr) return;
        for (uint32_t k = 0; k < chunk; ++k) write(out[k], sent + k);
        sent += chunk;
    }
}

void QvGeometry::DrawLines(const Style& style, const BaseRenderParams& params) {
    const uint8_t* c = style.record + 16;
    uint32_t colour = uint32_t{c[0]} << 24 | uint32_t{c[3]} << 16 | uint32_t{c[2]} << 8 | c[1];
    params.ApplyColourTransform(colour);
    if ((colour >> 24) == 0) return;
    // Even, so that no segment is split between two batches.
    const uint32_t perChunk = mpRenderManager->GetVertexArrayCount() / 2 * 2;
    const uint32_t total = style.count * 2;
    const KivTransformEntry* entry = params.GetTransform();
    uint32_t sent = 0;
    while (perChunk > 0 && sent < total) {
        const uint32_t chunk = total - sent < perChunk ? total - sent : perChunk;
        QvVertexXYZUVRGBA* out =
            mpRenderManager->GetVertexBuffer(QvPrimitive_LineList, nullptr, params, chunk, 0xFFFFFFFFu);
        if (out == nullptr) return;
        for (uint32_t k = 0; k < chunk; ++k) {
            const uint32_t point = sent + k;
            // Odd points are the second end of a segment, 16 bytes further on: point 5 lies in
            // vertex 2, at byte 2 * 32 + 16 = 80.
            const uint8_t* p = style.vertices + (point / 2) * kVertexSize + (point % 2) * 16;
            Transform(entry, F32(p), F32(p + 4), out[k]);
            out[k].colour = colour;
            out[k].u = out[k].v = 0.0f;
            out[k].pad = 0;
        }
        sent += chunk;
    }
}

void QvGeometry::Flush() { mpRenderManager->Flush(); }

// Takes over a non-null asset in either outcome: the geometry keeps it, or it is deleted here when
// the allocation fails, so the caller must not delete it after a null result.
IGeometry* QvGeometryFactory::CreateGeometry(IAsset* asset) {
    if (asset == nullptr) return nullptr;
    IGeometry* geometry = CoreNew<QvGeometry>("QvGeometry", asset, mpRenderManager);
    if (geometry == nullptr) CoreDelete(asset);
    return geometry;
}

}  // namespace Vy::kivaux::runtime
