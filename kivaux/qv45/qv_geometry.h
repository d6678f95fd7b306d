// Shape geometry from the offline converter: groups of styles (solid fills,
// bitmap fills, lines), each with its own vertex data, in one asset buffer.
// Render transforms every vertex on the CPU by the transform-stack matrix,
// applies the colour transform to the style colour, prepares the texture
// coordinates of bitmap fills once, and writes into the render manager.
//
// The buffer is outside data: every record is checked against the asset's
// size when the geometry is made, and a style that does not fit is left out.
#pragma once

#include <cstdint>

#include "kivaux/core/render_interfaces.h"
#include "kivaux/qv45/qv_render_types.h"

namespace Vy::kivaux::runtime {

class QvRenderManager;

class QvGeometry final : public IGeometry {
  public:
    // Takes the asset over.
    QvGeometry(IAsset* asset, QvRenderManager* renderManager);
    ~QvGeometry() override;
    QvGeometry(const QvGeometry&) = delete;
    QvGeometry& operator=(const QvGeometry&) = delete;

    int32_t GetId() const override { return mId; }
    bool HasBitmaps() const override { return mbHasBitmaps; }
    void GetBounds(GeometryBounds* bounds) const override;
    void SetTextureSource(TextureSource* source) override { mpTextureSource = source; }
    void Render(const BaseRenderParams& params) override;
    void Flush() override;

    int32_t GetStyleCount() const { return mStyleCount; }

  private:
    struct Style {
        uint8_t* record;  // 64 bytes
        uint8_t* vertices;
        uint32_t kind;
        uint32_t primitive;  // low two bits
        uint32_t count;
        uint32_t vertexCount;  // fill vertices, or line segments
        TextureSet* textures;  // prepared at the first draw
    };
    void Parse();
    void SynthesizeTexCoord(Style& style, ITexture* texture);
    void DefaultTexCoord(Style& style);
    void DrawFill(const Style& style, const BaseRenderParams& params, bool control);
    void DrawLines(const Style& style, const BaseRenderParams& params);

    uint8_t* mpBuffer;
    IAsset* mpAsset;
    TextureSource* mpTextureSource = nullptr;
    QvRenderManager* mpRenderManager;
    bool mbHasBitmaps = false;
    int32_t mId;
    Style* mpStyles = nullptr;
    int32_t mStyleCount = 0;
};

class QvGeometryFactory final : public IGeometryFactory {
  public:
    explicit QvGeometryFactory(QvRenderManager* renderManager) : mpRenderManager(renderManager) {}
    IGeometry* CreateGeometry(IAsset* asset) override;

  private:
    QvRenderManager* mpRenderManager;
};

}  // namespace Vy::kivaux::runtime
