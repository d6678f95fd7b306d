// Fonts of the engine adapter: the factory loads every font a plain-text
// font list names (relative to the list's own directory), keeps one glyph
// cache for all of them, names each font after the first typeface in its
// file and attaches the fixed line metrics of the font extents file.
#pragma once

#include <cstdint>

#include "engine/font/fast_glyph_cache.h"
#include "kivaux/core/render_interfaces.h"
#include "kivaux/qv45/independent/qv_font_extents.h"

namespace qv::graphics::font {
class Font;
class FusionRasterizer;
}  // namespace qv::graphics::font

namespace Vy::kivaux::runtime {

class QvFont final : public IFont {
  public:
    QvFont() = default;
    ~QvFont() override;
    QvFont(const QvFont&) = delete;
    QvFont& operator=(const QvFont&) = delete;

    // Reads the file and makes the font; false when the file cannot be read.
    bool Load(const char* path, qv::graphics::font::FastGlyphCache* cache);
    bool CreateFromMemory(uint8_t* data, uint32_t size, qv::graphics::font::FastGlyphCache* cache);

    const char* GetName() const { return mpName != nullptr ? mpName : ""; }
    const QvFontExtents* GetFontExtents(float pointSize) const {
        return mpExtents != nullptr ? mpExtents->GetFontExtents(pointSize) : nullptr;
    }
    qv::graphics::font::Font* GetFont() const { return mpFont; }
    qv::graphics::font::FusionRasterizer* GetRasterizer() const { return mpRasterizer; }
    QvFont* GetNext() const { return mpNext; }
    void SetNext(QvFont* next) { mpNext = next; }
    void SetExtents(QvFontExtentsListImpl* extents) { mpExtents = extents; }

  private:
    uint32_t mSize = 0;
    uint8_t* mpData = nullptr;
    QvFont* mpNext = nullptr;
    char* mpName = nullptr;
    QvFontExtentsListImpl* mpExtents = nullptr;
    qv::graphics::font::FusionRasterizer* mpRasterizer = nullptr;
    qv::graphics::font::Font* mpFont = nullptr;
};

class QvFontFactory final : public IFontFactory {
  public:
    // The glyph cache's pages come from `createPage` (the font renderer's
    // raster textures in the program); without it fonts get no cache.
    QvFontFactory(const char* fontListPath, const char* extentsPath = nullptr, uint32_t pageWidth = 128,
                  uint32_t pageHeight = 128, qv::graphics::font::CreateTextureFunction createPage = nullptr,
                  qv::graphics::font::ReleaseTextureFunction releasePage = nullptr);
    ~QvFontFactory() override;
    QvFontFactory(const QvFontFactory&) = delete;
    QvFontFactory& operator=(const QvFontFactory&) = delete;

    // The font the text-field record names (case matters), else the first.
    IFont* GetFont(const void* record) override;
    QvFont* FindFont(const char* name);
    const QvFontExtentsTable& GetExtentsTable() const { return mExtents; }

  private:
    void LoadFontExtentsFile(const char* path);
    void LoadFonts(const char* listPath, qv::graphics::font::CreateTextureFunction createPage,
                   qv::graphics::font::ReleaseTextureFunction releasePage);

    QvFont* mpFirst = nullptr;
    qv::graphics::font::FastGlyphCache* mpCache = nullptr;
    void* mpCacheMemory = nullptr;
    uint32_t mPageWidth;
    uint32_t mPageHeight;
    QvFontExtentsTable mExtents;
};

// Reads a whole file through the file system into memory from allocator 0
// (allocation `name`); null when it cannot be opened, is empty or fails.
uint8_t* ReadWholeFile(const char* path, uint32_t* size, const char* name);

}  // namespace Vy::kivaux::runtime
