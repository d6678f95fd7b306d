// Fonts: glyph lookup through a bitmap table or the glyph cache, and
// kerning from the bitmap pairs or the rasterizer.
#include "engine/font/font.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/font/geometry.h"

namespace qv::graphics::font {

// Resolves characters to glyphs and kerning for a font that may hold a bitmap table, a cache with
// a rasterizer, or both. A request tries the font's own sorted table first, and what the table
// cannot deliver at the wanted size and angle goes on to the glyph cache, which is handed the
// rasterizer. Kerning follows the same order, stored pairs before the rasterizer. The object is
// built in memory the caller owns, and null memory gives a null font.
Font* Font::Create(void* memory, IGlyphCache* cache, IRasterizer* rasterizer, float widthScale) {
    return memory ? new (memory) Font(cache, rasterizer, widthScale) : nullptr;
}

Font::Font(IGlyphCache* cache, IRasterizer* rasterizer, float widthScale) {
    QV_ASSERT_MSG((cache != 0) && (rasterizer != 0), "You must provide both a cache and a rasterizer.");
    mSelf.flags = kKerningEnabled;
    mSelf.mCache = cache;
    mSelf.rasterizer = rasterizer;
    // Stored as 4.12 fixed point with the rest cut off: 1.0 becomes 4096 and 0.5 becomes 2048. The
    // field has 16 signed bits, so the factor has to stay below 8.
    mSelf.widthScale = static_cast<int16_t>(static_cast<int32_t>(widthScale * 4096.0f));
}

// The flag alone decides the answer. The assertions check what other methods rely on once it is
// set, such as the point size GetKern divides by.
bool Font::IsBitmapFont() const {
    if ((mSelf.flags & kBitmapFont) == 0) return false;
    QV_ASSERT_MSG(mSelf.mNumFixedPages > 0, "Invalid bitmap font: Page count = 0.");
    QV_ASSERT_MSG(mSelf.mPageTable != nullptr, "Invalid bitmap font: No page table.");
    QV_ASSERT_MSG((mSelf.mPointSize > 0) && ((mSelf.mAscent > 0) || (mSelf.mDescent > 0)) &&
                      (mSelf.mLeadingDistance > 0),
                  "Invalid bitmap font: Incorrect properties.");
    return true;
}

const BitmapGlyph* Font::FindBitmapGlyph(uint16_t c) const {
    const BitmapGlyph* table = mSelf.glyphTable;
    if (table == nullptr) return nullptr;
    const uint32_t count = mSelf.numGlyphs;
    // Tables that start at the space and run without gaps hit directly.
    if (c > 32 && static_cast<uint32_t>(c - 32) < count && table[c - 32].character == c) return &table[c - 32];
    // A binary search over the half-open range lo to hi, which needs the table sorted by
    // character. An empty table ends it at once. The space itself is found here, since the direct
    // hit takes only codes above 32.
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (table[mid].character == c) return &table[mid];
        if (table[mid].character < c) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return nullptr;
}

void Font::FillFromBitmap(GlyphInfo* info, const BitmapGlyph& glyph) const {
    info->x = glyph.x;
    info->y = glyph.y;
    info->width = glyph.width;
    info->height = glyph.height;
    info->metadata = glyph.metadata;
    info->slot = -1;
    info->texture = nullptr;
    // A glyph without area keeps the null texture, and its page index is not looked at.
    if (glyph.width != 0 && glyph.height != 0) {
        QV_ASSERT_MSG(glyph.mPage < mSelf.mNumFixedPages, "Invalid page index in glyph table (%d >= %d).",
                      glyph.mPage, mSelf.mNumFixedPages);
        if (glyph.mPage < mSelf.mNumFixedPages) info->texture = mSelf.mPageTable[glyph.mPage];
    }
}

bool Font::GetGlyph(GlyphInfo* info, uint16_t c, float& size, Angle& angle) {
    if (IsBitmapFont()) {
        if (const BitmapGlyph* glyph = FindBitmapGlyph(c)) {
            // The stored pixels fit only an unrotated request at exactly the font's own point
            // size.
            if (angle.Key() == 0 && size == static_cast<float>(mSelf.mPointSize)) {
                FillFromBitmap(info, *glyph);
                return true;
            }
            if (mSelf.rasterizer == nullptr || mSelf.mCache == nullptr) {
                // The caller scales the bitmap glyph itself.
                angle = Angle(0);
                size = static_cast<float>(mSelf.mPointSize);
                FillFromBitmap(info, *glyph);
                return true;
            }
        }
    }
    if (mSelf.mCache != nullptr)
        return mSelf.mCache->GetGlyph(info, this, c, size, angle, mSelf.widthScale, mSelf.extra, mSelf.rasterizer);
    // The recursion goes one step deep at most: the second call asks for the default character
    // itself, so a miss there returns false.
    if (c != mSelf.defaultCharacter) return GetGlyph(info, mSelf.defaultCharacter, size, angle);
    return false;
}

bool Font::GetKern(uint16_t left, uint16_t right, float* x, float* y) const {
    *x = *y = 0.0f;
    if (!IsKerningEnabled()) return true;
    if (IsBitmapFont()) {
        // Pairs are filed under the right-hand glyph, as one run of the kerning table.
        const BitmapGlyph* glyph = FindBitmapGlyph(right);
        if (glyph != nullptr && glyph->numKerningPairs > 0 && mSelf.kerningTable != nullptr) {
            for (uint32_t i = 0; i < glyph->numKerningPairs; ++i) {
                // Dividing by the point size gives kern per point: an xKern of -2 in a 16-point
                // font becomes -0.125.
                const KerningPair& pair = mSelf.kerningTable[glyph->firstKerningPair + i];
                if (pair.left != left) continue;
                *x = static_cast<float>(pair.xKern) / static_cast<float>(mSelf.mPointSize);
                *y = static_cast<float>(pair.yKern) / static_cast<float>(mSelf.mPointSize);
                return true;
            }
            // The glyph has pairs but none with this left neighbour. The kern stays zero and the
            // rasterizer is not asked, unlike for a glyph with no pairs at all.
            return false;
        }
    }
    if (mSelf.rasterizer != nullptr) return mSelf.rasterizer->GetKern(left, right, x, y);
    return false;
}

void Font::ReleaseCachedGlyph(int32_t slot, uint16_t character) {
    QV_ASSERT_MSG(mSelf.mCache != 0, "Cannot release a glyph without a cache instance.");
    if (mSelf.mCache) mSelf.mCache->ReleaseGlyph(slot, this, character);
}

void Font::CloneCachedGlyph(int32_t slot, uint16_t character) {
    QV_ASSERT_MSG(mSelf.mCache != 0, "Cannot clone a glyph without a cache instance.");
    if (mSelf.mCache) mSelf.mCache->CloneGlyph(slot, this, character);
}

}  // namespace qv::graphics::font
