// The drawing interfaces the auxiliary core hands the runtime's requests to:
// textures, the texture sources geometry draws with, geometry, text objects
// and fonts, each with its factory. The engine adapter implements them.
#pragma once

#include <cstdint>

#include "kivaux/core/kivaux_object.h"

namespace Vy::kivaux::runtime {

class IAsset;
class BaseRenderParams;

class ITexture : public IObject {
  public:
    const char* GetTypeName() const override { return "ITexture"; }
    virtual int32_t GetId() const = 0;
    virtual uint32_t GetSize() const = 0;
    virtual uint16_t GetWidth() const = 0;
    virtual uint16_t GetHeight() const = 0;
    virtual float GetScaleU() const = 0;
    virtual float GetScaleV() const = 0;
};

class ITextureFactory : public IObject {
  public:
    const char* GetTypeName() const override { return "ITextureFactory"; }
    // Takes the asset over (also on failure); null for a null asset.
    virtual ITexture* CreateTexture(IAsset* asset) = 0;
};

// Where geometry finds the textures it draws with, by texture id.
class TextureSource {
  public:
    virtual ~TextureSource() = default;
    virtual ITexture* GetTexture(int32_t id) = 0;
    virtual int32_t GetTextureCount() const = 0;
};

struct GeometryBounds {
    float xmin, ymin, xmax, ymax;
};

class IGeometry : public IObject {
  public:
    const char* GetTypeName() const override { return "IGeometry"; }
    virtual int32_t GetId() const = 0;
    virtual void* GetUserValue() const { return nullptr; }
    virtual bool HasBitmaps() const = 0;
    virtual void GetBounds(GeometryBounds* bounds) const = 0;
    virtual void SetTextureSource(TextureSource* source) = 0;
    virtual void Render(const BaseRenderParams& params) = 0;
    virtual void Flush() = 0;
};

class IGeometryFactory : public IObject {
  public:
    const char* GetTypeName() const override { return "IGeometryFactory"; }
    // Takes the asset over; null when no geometry could be made.
    virtual IGeometry* CreateGeometry(IAsset* asset) = 0;
};

class IFont : public IObject {
  public:
    const char* GetTypeName() const override { return "IFont"; }
};

class IFontFactory : public IObject {
  public:
    const char* GetTypeName() const override { return "IFontFactory"; }
    // `record` is the runtime's text-field record; its font name selects.
    virtual IFont* GetFont(const void* record) = 0;
};

class IString : public IObject {
  public:
    const char* GetTypeName() const override { return "IString"; }
    virtual void Render(const BaseRenderParams& params) = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    // Decodes exactly `length` bytes of UTF-8 into `destination` (room for
    // one unit per byte plus the terminator); returns the units written,
    // the terminator not counted.
    static int32_t UTF8ToUCS2(const char* text, int32_t length, uint16_t* destination);
};

class StringFactory : public IObject {
  public:
    const char* GetTypeName() const override { return "StringFactory"; }
    virtual IString* CreateString(void* record, IFont* font) = 0;
};

}  // namespace Vy::kivaux::runtime
