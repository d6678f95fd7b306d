// The glyph cache: rasterized glyphs packed into texture pages. A page is a
// set of fixed-width columns (strips) filled from the top, a fixed array of
// glyph slots and a hash table over them. Slots are reference counted; a
// slot without references stays findable until a glyph of a similar width
// needs its place. Nothing is allocated per glyph. Locks: the font library
// lock, then the cache lock (font table, page set-up), then one lock per page.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/font/glyph_cache.h"
#include "engine/thread/sync/mutex.h"

namespace qv::graphics::font {

using CreateTextureFunction = ITexture* (*)(uint32_t userData, uint32_t width, uint32_t height);
using ReleaseTextureFunction = void (*)(ITexture* texture);

class FastGlyphCache : public IGlyphCache {
  public:
    static constexpr uint32_t kMaxFonts = 16;
    static constexpr uint8_t kNoStrip = 255;
    static constexpr uint8_t kNoPage = 255;

    struct Strip {
        uint8_t width;  // 0: not in use
        uint8_t next;   // next wider-or-equal strip, kNoStrip at the end
        uint16_t x;
        uint16_t nextFreeRow;
        uint16_t zeroRefHead;
    };
    struct GlyphSlot {
        uint8_t glyphWidth;
        uint8_t glyphHeight;
        GlyphMetaData metadata;
        uint8_t mMemStripNum;
        uint8_t slotHeight;  // rows reserved in the strip, 0 for a blank glyph
        uint16_t row;
        uint16_t mRefCount;
        uint16_t zeroRefNext;
        uint16_t angleKey;
        uint16_t mUnicode;  // 0 while not in the hash table
        int16_t widthScale;
        uint8_t mPointSize;
        uint8_t mFontID;  // bit 7: the font was purged
        uint16_t next;    // hash bucket chain, or free list
    };
    struct PageInfo {
        ITexture* texture;
        Strip* strips;
        GlyphSlot* mGlyphData;
        uint16_t* hashTable;
        uint32_t hashSize;  // 2 * capacity + 1
        uint16_t capacity;
        uint16_t mNumGlyphs;
        uint16_t mNumLockedGlyphs;
        uint16_t freeHead;
        uint8_t stripCount;
        uint8_t widthHead;  // narrowest strip in use
        Vy::Thread::Mutex* lock;
        alignas(Vy::Thread::Mutex) unsigned char lockStorage[sizeof(Vy::Thread::Mutex)];
    };

    static ResourceDescriptor GetResourceDescriptor(CreateTextureFunction create, ReleaseTextureFunction release,
                                                    uint32_t userData, uint32_t pageWidth, uint32_t pageHeight);
    // Builds the cache with 255 page records and sets up page 0.
    static FastGlyphCache* Create(void* memory, CreateTextureFunction create, ReleaseTextureFunction release,
                                  uint32_t userData, uint32_t pageWidth, uint32_t pageHeight);
    // Hands every page texture to the release function, then Shutdown.
    static void Release(FastGlyphCache* cache);

    bool Initialize(uint32_t maxCachePages);
    void Shutdown();

    // Table entries.
    static bool GetGlyphThis(IGlyphCache* self, GlyphInfo* info, Font* font, uint16_t character, float size,
                             const Angle& angle, int16_t widthScale, uint8_t extra, IRasterizer* rasterizer);
    static void ReleaseGlyphThis(IGlyphCache* self, int32_t slot, Font* font, uint16_t character);
    static void CloneGlyphThis(IGlyphCache* self, int32_t slot, Font* font, uint16_t character);
    static void PurgeGlyphsThis(IGlyphCache* self, Font* font);
    static bool AllocateGlyphThis(IGlyphCache* self, GlyphInfo* info, uint32_t imageWidth, uint32_t imageHeight,
                                  uint32_t glyphWidth, uint32_t glyphHeight, uint32_t pageHint);

    bool GetCachedGlyph(GlyphInfo* info, Font* font, uint16_t character, float size, const Angle& angle,
                        int16_t widthScale, uint32_t pageIndex);
    bool AddGlyphToCache(GlyphInfo* info, Font* font, uint16_t character, float size, const Angle& angle,
                         int16_t widthScale, uint32_t pageIndex, IRasterizer* rasterizer);
    bool _AllocateGlyph(GlyphInfo* info, uint32_t imageWidth, uint32_t imageHeight, uint32_t glyphWidth,
                        uint32_t glyphHeight, uint32_t pageIndex);
    bool GetFontID(Font* font, uint32_t* id, bool add);

    ITexture* GetCacheTexture(uint32_t pageIndex);
    bool _IsPageInUse(uint32_t pageIndex);
    bool _SetCachePage(uint32_t pageIndex, ITexture* texture, uint32_t capacity);
    ITexture* _ResetCachePage(uint32_t pageIndex);
    int32_t _AddCachePage(ITexture* texture, uint32_t capacity);
    uint32_t AddCachePages(uint32_t count);
    // Resets the pages without locked glyphs and releases their textures;
    // they also leave the lookup order.
    uint32_t ReleaseUnusedPages();

    static uint32_t GetGlyphHash(uint32_t fontId, uint32_t character, uint32_t size, uint32_t hashSize);

    // Statistics and checking.
    uint32_t GetNumberOfLockedPixels(uint32_t pageIndex);
    uint32_t GetNumberOfAllocatedPixels(uint32_t pageIndex);
    uint32_t GetNumberOfPixels(uint32_t pageIndex);
    bool GetGlyphRefCount(uint32_t* count, Font* font, uint16_t character, float size, const Angle& angle,
                          int16_t widthScale);
    uint32_t GetGlyphRefCount(int32_t slot);
    uint32_t GetTotalRefCount();
    uint32_t GetFontRefCount(Font* font);
    uint32_t GetNumberOfUnreferencedGlyphs();
    void PrintStatistics();
    int SetCheckCache(int level);
    void CheckCache(uint32_t pageIndex);
    uint32_t CheckZeroRefLists(uint16_t index, uint32_t pageIndex);

    const PageInfo* GetPageInfo(uint32_t pageIndex) const { return mPageInfo ? &mPageInfo[pageIndex] : nullptr; }
    uint32_t GetMaxCachePages() const { return mMaxCachePages; }
    uint32_t GetLookupCount() const { return mLookupCount; }
    uint8_t GetLookupEntry(uint32_t i) const { return mLookupOrder[i]; }

  private:
    FastGlyphCache() = default;
    bool CheckPageIndex(uint32_t pageIndex) const;
    uint16_t FindGlyph(uint32_t fontId, uint16_t character, uint32_t size, uint16_t angleKey, int16_t widthScale,
                       PageInfo& page);
    void AddGlyphToHashTable(uint32_t bucket, uint16_t index, PageInfo& page);
    void RemoveGlyphFromHashTable(uint16_t index, PageInfo& page);
    static void PushZeroRef(PageInfo& page, uint16_t index);
    static bool RemoveZeroRef(PageInfo& page, uint16_t index);
    void FreePageArrays(PageInfo& page);
    void AppendLookup(uint32_t pageIndex);
    void FillInfo(GlyphInfo* info, PageInfo& page, uint32_t pageIndex, uint16_t index);

    uint32_t mMaxCachePages = 0;
    Font* mFontTable[kMaxFonts] = {};
    PageInfo* mPageInfo = nullptr;
    Vy::Thread::Mutex mCacheLock;
    CreateTextureFunction mCreateTexture = nullptr;
    ReleaseTextureFunction mReleaseTexture = nullptr;
    uint32_t mUserData = 0;
    uint32_t mPageWidth = 0;
    uint32_t mPageHeight = 0;
    uint8_t mLookupOrder[255] = {};
    uint8_t mLookupCount = 0;
    bool mCheckCache = false;
};

}  // namespace qv::graphics::font
