// The glyph cache's pages, strips, slots and hash tables. See the header
// for the lock order; every glyph operation runs on the update thread.
#include "engine/font/fast_glyph_cache.h"

#include <cstdio>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/ref/small_count.h"
#include "engine/font/font_globals.h"
#include "engine/font/geometry.h"
#include "engine/font/glyph_image.h"
#include "engine/font/rasterization_command.h"
#include "engine/font/rasterizer.h"
#include "engine/font/texture.h"
#include "engine/thread/thread.h"

namespace qv::graphics::font {

namespace {

// The entries are matched to the table's fields by position, so their order must follow the
// declaration of IGlyphCacheVTable. Each is a static function that takes the cache as its first
// argument.
const IGlyphCacheVTable kFastGlyphCacheTable{&FastGlyphCache::GetGlyphThis, &FastGlyphCache::ReleaseGlyphThis,
                                             &FastGlyphCache::CloneGlyphThis, &FastGlyphCache::PurgeGlyphsThis,
                                             &FastGlyphCache::AllocateGlyphThis};

const char kSetPageTag[] = "qv::graphics::font::FastGlyphCache::_SetCachePage";

void AssertUpdateThread() {
    QV_ASSERT_MSG(qv::graphics::font::GetUpdateThread() == Vy::Thread::GetThreadId(),
                  "This function can only be called from the update thread.");
}

// The downcast holds only for a cache whose table is the one above, which Create installs.
FastGlyphCache* Self(IGlyphCache* cache) { return static_cast<FastGlyphCache*>(cache); }

}  // namespace

// --- Construction ----------------------------------------------------------------

ResourceDescriptor FastGlyphCache::GetResourceDescriptor(CreateTextureFunction, ReleaseTextureFunction, uint32_t,
                                                         uint32_t, uint32_t) {
    // The arguments are ignored because pages, slots and strips are allocated separately. The
    // alignment is raised to at least 4.
    return ResourceDescriptor(sizeof(FastGlyphCache), alignof(FastGlyphCache) > 4 ? alignof(FastGlyphCache) : 4);
}

// Builds the cache in the caller's memory, which must meet the size and alignment of
// GetResourceDescriptor. The callbacks and page size are stored before AddCachePages, which uses
// them. A first page that cannot be made does not fail the creation, since AllocateGlyphThis sets
// up any page still without a texture when a glyph needs it.
FastGlyphCache* FastGlyphCache::Create(void* memory, CreateTextureFunction create, ReleaseTextureFunction release,
                                       uint32_t userData, uint32_t pageWidth, uint32_t pageHeight) {
    if (memory == nullptr) return nullptr;
    FastGlyphCache* cache = new (memory) FastGlyphCache();
    cache->m_vTable = &kFastGlyphCacheTable;
    cache->mCreateTexture = create;
    cache->mReleaseTexture = release;
    cache->mUserData = userData;
    cache->mPageWidth = pageWidth;
    cache->mPageHeight = pageHeight;
    cache->mLookupCount = 0;
    // 255 is the largest count Initialize accepts. It also lets a page index fit the top 8 bits of
    // a glyph slot number.
    cache->Initialize(255);
    for (uint8_t& entry : cache->mLookupOrder) entry = kNoPage;
    cache->AddCachePages(1);
    return cache;
}

// Gives the textures back first, because Shutdown frees the page array that holds the pointers.
// The cache object is only destroyed here; its memory stays with whoever passed it to Create.
void FastGlyphCache::Release(FastGlyphCache* cache) {
    if (cache == nullptr) return;
    if (cache->mPageInfo != nullptr) {
        for (uint32_t i = 0; i < cache->mMaxCachePages; ++i) {
            ITexture* texture = cache->mPageInfo[i].texture;
            if (texture != nullptr && cache->mReleaseTexture != nullptr) cache->mReleaseTexture(texture);
            cache->mPageInfo[i].texture = nullptr;
        }
    }
    cache->Shutdown();
    cache->~FastGlyphCache();
}

// Sets up the page records without textures or arrays; those come from _SetCachePage. Accepts 1 to
// 255 pages and returns false on a bad count or a failed allocation.
bool FastGlyphCache::Initialize(uint32_t maxCachePages) {
    QV_ASSERT_MSG(IsInitted(), "You must call qv::graphics::font::Init() before using any Tessaform font functions.");
    QV_ASSERT_MSG((maxCachePages > 0) && (maxCachePages < 256), "Illegal number of cache pages (0 < %d < 256).",
                  maxCachePages);
    if (maxCachePages == 0 || maxCachePages >= 256) return false;
    for (Font*& font : mFontTable) font = nullptr;
    mPageInfo = static_cast<PageInfo*>(AllocateFontMem(sizeof(PageInfo) * maxCachePages, alignof(PageInfo),
                                                       "qv::graphics::font::FastGlyphCache::Initialize"));
    QV_ASSERT_MSG(mPageInfo != 0, "Unable to allocate memory for cache page info data.");
    if (mPageInfo == nullptr) return false;
    // Stored only once the array exists, since loops over the pages index the array up to this
    // count.
    mMaxCachePages = maxCachePages;
    for (uint32_t i = 0; i < maxCachePages; ++i) {
        PageInfo& page = mPageInfo[i];
        page.texture = nullptr;
        page.strips = nullptr;
        page.mGlyphData = nullptr;
        page.hashTable = nullptr;
        page.hashSize = 0;
        page.capacity = page.mNumGlyphs = page.mNumLockedGlyphs = page.freeHead = 0;
        page.stripCount = 0;
        page.widthHead = kNoStrip;
        // The page array is raw memory, so each mutex is constructed in place inside its record.
        // Shutdown must therefore call the destructor by hand before freeing the array.
        page.lock = new (page.lockStorage) Vy::Thread::Mutex();
    }
    return true;
}

// Frees the arrays of each page and the page records, but not the textures, which Release handles
// beforehand. A second call finds a null array and does nothing.
void FastGlyphCache::Shutdown() {
    if (mPageInfo != nullptr) {
        for (uint32_t i = 0; i < mMaxCachePages; ++i) {
            FreePageArrays(mPageInfo[i]);
            mPageInfo[i].lock->~Mutex();
        }
        FreeFontMem(mPageInfo);
    }
    mPageInfo = nullptr;
    mMaxCachePages = 0;
}

// Frees whichever of the three arrays exist and nulls them, so it also serves a half-finished
// _SetCachePage and can be repeated. Texture, capacity, counts and list heads are left for the
// caller to reset, and every glyph index into the page becomes invalid.
void FastGlyphCache::FreePageArrays(PageInfo& page) {
    if (page.strips) FreeFontMem(page.strips);
    if (page.hashTable) FreeFontMem(page.hashTable);
    if (page.mGlyphData) FreeFontMem(page.mGlyphData);
    page.strips = nullptr;
    page.hashTable = nullptr;
    page.mGlyphData = nullptr;
}

// Accepts any index within the page array, even of a page that has no texture yet. Callers that
// need glyph data must still test the texture or mGlyphData.
bool FastGlyphCache::CheckPageIndex(uint32_t pageIndex) const {
    QV_ASSERT_MSG(mPageInfo != 0, "Glyph cache is uninitialized.");
    QV_ASSERT_MSG(pageIndex < mMaxCachePages, "pageIndex %d is out of bounds.", pageIndex);
    return mPageInfo != nullptr && pageIndex < mMaxCachePages;
}

// --- Hash table and lists ------------------------------------------------------------

uint32_t FastGlyphCache::GetGlyphHash(uint32_t fontId, uint32_t character, uint32_t size, uint32_t hashSize) {
    // The 0x7F mask drops the 0x80 mark that a purge puts on the font id, so a purged glyph still
    // hashes to the bucket it was filed in and can be unlinked later. Example: character 0x41,
    // font 2, size 12 give 0x41 | 0x200 | 0xC000 = 49729, and with 8705 buckets that is bucket
    // 6204. Angle and width scale are not part of the key, so such variants share a bucket.
    const uint32_t key = (character & 0xFFu) | ((fontId & 0x7Fu) << 8) | (size << 12) | ((character & 0xFF00u) << 20);
    // A page without a table has hash size 0; the test avoids a division by zero.
    return hashSize ? key % hashSize : 0;
}

// Walks one bucket and compares the full key, since different glyphs may share a bucket. The
// returned index is only dependable while the caller keeps the page lock. GetCachedGlyph calls
// this with that lock already held, so the mutex has to be re-entrant.
uint16_t FastGlyphCache::FindGlyph(uint32_t fontId, uint16_t character, uint32_t size, uint16_t angleKey,
                                   int16_t widthScale, PageInfo& page) {
    Vy::Thread::ScopedLock lock(page.lock);
    if (page.hashTable == nullptr) return INVALID_GLYPH_INDEX;
    uint16_t index = page.hashTable[GetGlyphHash(fontId, character, size, page.hashSize)];
    while (index != INVALID_GLYPH_INDEX) {
        const GlyphSlot& g = page.mGlyphData[index];
        // A purged slot has 0x80 in mFontID and so matches no id from the font table, although it
        // is still in the chain.
        if (g.mFontID == fontId && g.mUnicode == character && g.mPointSize == size && g.angleKey == angleKey &&
            g.widthScale == widthScale)
            return index;
        index = g.next;
    }
    return INVALID_GLYPH_INDEX;
}

// Moves a slot from the free list to the head of a bucket. Both lists are threaded through the
// same next field, so a slot can be in only one of them, and it must leave the first before
// entering the second. The key fields must be filled in beforehand and the bucket computed from
// them, because removal recomputes the bucket from the slot.
void FastGlyphCache::AddGlyphToHashTable(uint32_t bucket, uint16_t index, PageInfo& page) {
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());  // always before a page lock
    Vy::Thread::ScopedLock pageLock(page.lock);
    AssertUpdateThread();
    bool found = false;
    // Following a pointer to the link, rather than the index, makes unlinking the head and a
    // middle entry the same assignment. The slots chosen by this file's allocation code sit at the
    // head, so the walk normally ends at once.
    uint16_t* link = &page.freeHead;
    while (*link != INVALID_GLYPH_INDEX) {
        if (*link == index) {
            *link = page.mGlyphData[index].next;
            found = true;
            break;
        }
        link = &page.mGlyphData[*link].next;
    }
    QV_ASSERT_MSG(found, "Internal error -- glyph being added to the hash table is not in the free list.");
    // Linking a slot that was not free would overwrite the next field of whatever chain it is in,
    // so nothing is changed.
    if (!found) return;
    page.mGlyphData[index].next = page.hashTable[bucket];
    page.hashTable[bucket] = index;
    ++page.mNumGlyphs;
}

// Unlinks a slot from its bucket and pushes it on the head of the free list. The bucket is
// recomputed from the slot, so font id, character and size must still be those it was filed under.
// The reference count, the locked count and the zero-ref list are the caller's to put right.
void FastGlyphCache::RemoveGlyphFromHashTable(uint16_t index, PageInfo& page) {
    Vy::Thread::ScopedLock lock(page.lock);
    GlyphSlot& g = page.mGlyphData[index];
    uint16_t* link = &page.hashTable[GetGlyphHash(g.mFontID, g.mUnicode, g.mPointSize, page.hashSize)];
    while (*link != INVALID_GLYPH_INDEX && *link != index) link = &page.mGlyphData[*link].next;
    if (*link != index) {
        QV_ASSERT_MSG(false, "Failed to remove glyph code from hash table (not found).");
        return;
    }
    *link = g.next;
    // Character 0 marks a slot as free for PurgeGlyphsThis, PrintStatistics and CheckCache. It is
    // cleared only after the bucket was computed from it.
    g.mUnicode = 0;
    g.next = page.freeHead;
    // Callers rely on the slot now being the head: it stays there until AddGlyphToHashTable takes
    // it out for the new glyph.
    page.freeHead = index;
    --page.mNumGlyphs;
}

// Lists a slot that has just lost its last holder under the strip that contains it. The glyph also
// stays in the hash table, so it can be found again or have its cell reused, whichever comes
// first. Insertion is at the head, so a search meets the latest release first. The caller holds
// the page lock.
void FastGlyphCache::PushZeroRef(PageInfo& page, uint16_t index) {
    GlyphSlot& g = page.mGlyphData[index];
    Strip& strip = page.strips[g.mMemStripNum];
    g.zeroRefNext = strip.zeroRefHead;
    strip.zeroRefHead = index;
}

// Takes a slot off its strip's zero-ref list, or returns false if it is not there. The list is
// found through mMemStripNum, so that field must not be changed before this call.
bool FastGlyphCache::RemoveZeroRef(PageInfo& page, uint16_t index) {
    uint16_t* link = &page.strips[page.mGlyphData[index].mMemStripNum].zeroRefHead;
    while (*link != INVALID_GLYPH_INDEX) {
        if (*link == index) {
            *link = page.mGlyphData[index].zeroRefNext;
            page.mGlyphData[index].zeroRefNext = INVALID_GLYPH_INDEX;
            return true;
        }
        link = &page.mGlyphData[*link].zeroRefNext;
    }
    return false;
}

// Turns a font into its position in mFontTable, the small id stored in slots. The whole table is
// searched before a free entry is taken, so a font listed behind a gap left by a purge does not
// get a second id. With add false an unknown font fails and the id is left untouched.
bool FastGlyphCache::GetFontID(Font* font, uint32_t* id, bool add) {
    Vy::Thread::ScopedLock lock(mCacheLock);
    for (uint32_t i = 0; i < kMaxFonts; ++i) {
        if (mFontTable[i] == font) {
            *id = i;
            return true;
        }
    }
    if (!add) return false;
    for (uint32_t i = 0; i < kMaxFonts; ++i) {
        // Ids must stay below 16: the hash key gives them the four bits under the size,
        // CheckHeldSlot masks with 0x0F, and 0x80 is the purge mark.
        if (mFontTable[i] == nullptr) {
            mFontTable[i] = font;
            *id = i;
            return true;
        }
    }
    QV_ASSERT_MSG(false, "Glyph cache cannot be assigned more than 16 fonts");
    return false;
}

// --- Glyph operations ----------------------------------------------------------------

void FastGlyphCache::FillInfo(GlyphInfo* info, PageInfo& page, uint32_t pageIndex, uint16_t index) {
    const GlyphSlot& g = page.mGlyphData[index];
    // The slot number packs the page in the top 8 bits and the slot index in the low 16: page 2,
    // index 5 gives 0x02000005. From page 128 on the signed value is negative, which is why
    // readers cast to unsigned before shifting.
    info->slot = static_cast<int32_t>((pageIndex << 24) | index);
    info->x = page.strips[g.mMemStripNum].x;
    info->y = g.row;
    info->width = g.glyphWidth;
    info->height = g.glyphHeight;
    // A blank glyph has width 0 and no place on the page, so it reports no texture.
    info->texture = g.glyphWidth != 0 ? page.texture : nullptr;
    info->metadata = g.metadata;
}

// Asks every page in the lookup order before rasterizing, so a glyph cached on a later page is not
// made a second time. The page 0 passed to AddGlyphToCache is used only for blank glyphs; an image
// goes to whichever page has room.
bool FastGlyphCache::GetGlyphThis(IGlyphCache* self, GlyphInfo* info, Font* font, uint16_t character, float size,
                                  const Angle& angle, int16_t widthScale, uint8_t, IRasterizer* rasterizer) {
    FastGlyphCache* cache = Self(self);
    for (uint32_t i = 0; i < cache->mLookupCount; ++i) {
        if (cache->GetCachedGlyph(info, font, character, size, angle, widthScale, cache->mLookupOrder[i]))
            return true;
    }
    return cache->AddGlyphToCache(info, font, character, size, angle, widthScale, 0, rasterizer);
}

// Looks for the glyph on one page and, if found, adds a holder and fills info. False means it is
// not on this page, and the caller goes on to the next. A successful call must be paired with a
// ReleaseGlyphThis for the returned slot.
bool FastGlyphCache::GetCachedGlyph(GlyphInfo* info, Font* font, uint16_t character, float size,
                                    const Angle& angle, int16_t widthScale, uint32_t pageIndex) {
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());
    AssertUpdateThread();
    QV_ASSERT_MSG(size <= 255, "Point size must be <= 255 (%f).", size);
    if (!CheckPageIndex(pageIndex)) return false;
    // The font id first, so that the cache lock is never taken inside a
    // page lock (additions take them the other way round).
    uint32_t fontId = 0;
    if (!GetFontID(font, &fontId, true)) return false;
    PageInfo& page = mPageInfo[pageIndex];
    Vy::Thread::ScopedLock pageLock(page.lock);
    // A full consistency check on each lookup, switched on with SetCheckCache(1). It is run under
    // the page lock so the lists cannot move during the walk.
    if (mCheckCache) CheckCache(pageIndex);
    // The key is the whole part of the size, so 12.7 gives 12, cut to the 8 bits that a slot
    // stores in mPointSize. AddGlyphToCache must derive it in the same way or glyphs would not be
    // found again.
    const uint32_t sizeKey = static_cast<uint32_t>(static_cast<int32_t>(size)) & 0xFFu;
    if (page.texture == nullptr) return false;
    const uint16_t index = FindGlyph(fontId, character, sizeKey, angle.Key(), widthScale, page);
    if (index == INVALID_GLYPH_INDEX) return false;
    GlyphSlot& g = page.mGlyphData[index];
    // An unheld glyph gets its first holder again. It must leave the zero-ref list, from which
    // _AllocateGlyph takes cells to overwrite, and it counts as locked once more.
    if (g.mRefCount == 0) {
        [[maybe_unused]] const bool listed = RemoveZeroRef(page, index);
        QV_ASSERT_MSG(listed, "Internal error -- glyph with zero refcount not in zeroref list.");
        ++page.mNumLockedGlyphs;
    }
    // A glyph held by as many as its 16 bits count stays locked for good
    // instead of wrapping to an unheld count under its holders.
    [[maybe_unused]] const bool counted = qv::core::ref::StickyHold(g.mRefCount);
    QV_ASSERT_MSG(counted, "Glyph held by as many as its count holds; it stays locked.");
    FillInfo(info, page, pageIndex, index);
    return true;
}

// Rasterizes the glyph, finds it a slot, writes its key and files it in the hash table with one
// holder. Status 1 means an image, which needs a cell on a page; 2 means a blank glyph with only
// an advance, which needs just a slot; anything else is a failure. Locks are taken in the order
// library, cache, page.
bool FastGlyphCache::AddGlyphToCache(GlyphInfo* info, Font* font, uint16_t character, float size,
                                     const Angle& angle, int16_t widthScale, uint32_t pageIndex,
                                     IRasterizer* rasterizer) {
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());
    AssertUpdateThread();
    Vy::Thread::ScopedLock cacheLock(mCacheLock);
    QV_ASSERT_MSG(size <= 255, "Point size must be <= 255 (%f).", size);
    QV_ASSERT_MSG(rasterizer != 0, "No rasterizer provided.");
    if (rasterizer == nullptr || !CheckPageIndex(pageIndex)) return false;
    uint32_t fontId = 0;
    if (!GetFontID(font, &fontId, true)) return false;
    const uint32_t sizeKey = static_cast<uint32_t>(static_cast<int32_t>(size)) & 0xFFu;
    int32_t status = 0;
    // The width scale is fixed point with 4096 as 1.0, so 2048 asks for half width. The rasterizer
    // gets the full size, not the cut-down key.
    GlyphImage* image = rasterizer->Rasterize(character, static_cast<float>(widthScale) / 4096.0f, size, angle,
                                              &status);
    GlyphMetaData metadata;
    uint16_t index;
    if (status == 1) {
        QV_ASSERT_MSG(image != 0, "Missing rasterization result.");
        if (image == nullptr) return false;
        QV_ASSERT_MSG(image->mImage != 0, "Missing rasterization bitmap.");
        if (image->mImage == nullptr) {
            GlyphImage::Destroy(image);
            return false;
        }
        metadata.SetAdvance(image->advance);
        metadata.SetXOffset(image->xOffset);
        metadata.SetYOffset(image->yOffset);
        // The bitmap's own size is the cell to reserve, while image->width and height are the
        // glyph size kept in the slot. On success info holds the texture, position and slot.
        if (!AllocateGlyph(info, image->mImage->GetWidth(), image->mImage->GetHeight(),
                           static_cast<uint32_t>(image->width), static_cast<uint32_t>(image->height), 0)) {
            GlyphImage::Destroy(image);
            return false;
        }
        // The image goes to the blit command and is not destroyed here, unlike on the other paths.
        // The metadata was copied out above, so nothing below needs the image.
        RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, image, info->texture, info->x, info->y);
        // The allocator may have chosen any page, so the index passed in is replaced by the one
        // packed in the slot number.
        pageIndex = static_cast<uint32_t>(info->slot) >> 24;
        index = static_cast<uint16_t>(info->slot & 0xFFFF);
    } else if (status == 2) {
        metadata.SetAdvance(image ? image->advance : 0);
        metadata.SetXOffset(0);
        metadata.SetYOffset(0);
        if (image) GlyphImage::Destroy(image);
        PageInfo& page = mPageInfo[pageIndex];
        Vy::Thread::ScopedLock pageLock(page.lock);
        if (page.mGlyphData == nullptr) return false;  // the page was given up
        index = INVALID_GLYPH_INDEX;
        // Blank glyphs are filed under strip 0 with slot height 0. An unheld one is reused before
        // a free slot is spent, while image slots on the same list are passed over so that their
        // cells are kept for images.
        for (uint16_t i = page.strips[0].zeroRefHead; i != INVALID_GLYPH_INDEX; i = page.mGlyphData[i].zeroRefNext) {
            if (page.mGlyphData[i].slotHeight == 0) {
                index = i;
                break;
            }
        }
        // The old blank leaves both lists and becomes the head of the free list. In either case
        // the chosen slot is therefore in the free list, as AddGlyphToHashTable requires.
        if (index != INVALID_GLYPH_INDEX) {
            RemoveGlyphFromHashTable(index, page);
            RemoveZeroRef(page, index);
        } else {
            index = page.freeHead;
            if (index == INVALID_GLYPH_INDEX) return false;
        }
        info->slot = static_cast<int32_t>((pageIndex << 24) | index);
        info->texture = nullptr;
        info->x = info->y = 0;
        info->width = info->height = 0;
        // For an image this count was already raised inside _AllocateGlyph; a blank glyph does not
        // go through there.
        ++page.mNumLockedGlyphs;
        GlyphSlot& g = page.mGlyphData[index];
        g.glyphWidth = g.glyphHeight = 0;
        g.mMemStripNum = 0;
        g.slotHeight = 0;
        g.row = 0;
    } else {
        if (image) GlyphImage::Destroy(image);
        return false;
    }

    PageInfo& page = mPageInfo[pageIndex];
    Vy::Thread::ScopedLock pageLock(page.lock);
    GlyphSlot& g = page.mGlyphData[index];
    g.metadata = metadata;
    // The caller is the first holder. The whole key below has to be written before the slot is
    // filed, since lookups compare it and removal hashes it.
    g.mRefCount = 1;
    g.zeroRefNext = INVALID_GLYPH_INDEX;
    g.mUnicode = character;
    g.widthScale = widthScale;
    g.mPointSize = static_cast<uint8_t>(sizeKey);
    g.angleKey = angle.Key();
    g.mFontID = static_cast<uint8_t>(fontId);
    // _AllocateGlyph reported the padded cell size. It is replaced by the glyph size, so a new
    // glyph gives the same info as a cached one from FillInfo.
    info->width = g.glyphWidth;
    info->height = g.glyphHeight;
    info->metadata = metadata;
    AddGlyphToHashTable(GetGlyphHash(fontId, character, sizeKey, page.hashSize), index, page);
    return true;
}

// Tries the pages in index order and sets up a texture on the first page that has none. A full
// page is simply passed over. Fails when a texture cannot be made or set, or when no page has
// room.
bool FastGlyphCache::AllocateGlyphThis(IGlyphCache* self, GlyphInfo* info, uint32_t iw, uint32_t ih, uint32_t gw,
                                       uint32_t gh, uint32_t) {
    FastGlyphCache* cache = Self(self);
    // Strip widths and slot heights are 8-bit: larger images can never be
    // placed, and trying would set up a new page on every attempt.
    if (iw >= 256 || ih >= 256 || cache->mPageInfo == nullptr) return false;
    for (uint32_t pageIndex = 0; pageIndex < cache->mMaxCachePages; ++pageIndex) {
        if (cache->_AllocateGlyph(info, iw, ih, gw, gh, pageIndex)) return true;
        if (cache->mPageInfo[pageIndex].texture != nullptr) continue;
        // The width doubles until four cells fit beside one spare column. With a cell 100 wide and
        // pages of 256, 400 exceeds 255, so the page becomes 512.
        uint32_t width = cache->mPageWidth;
        while (4 * iw > width - 1) width *= 2;
        uint32_t height = cache->mPageHeight;
        while (4 * ih > height - 1) height *= 2;
        ITexture* texture = cache->mCreateTexture ? cache->mCreateTexture(cache->mUserData, width, height) : nullptr;
        if (texture == nullptr) return false;
        // One slot per 8 by 8 pixels: a 512 by 512 texture gives 64 * 64 = 4096. Page 0 gets 256
        // more because GetGlyphThis sends blank glyphs there, and they use slots without using
        // texture area.
        const uint32_t capacity = (texture->GetWidth() / 8) * (texture->GetHeight() / 8) + (pageIndex == 0 ? 256 : 0);
        // The page holds the texture only after success; on failure it is given back here.
        if (!cache->_SetCachePage(pageIndex, texture, capacity)) {
            if (cache->mReleaseTexture) cache->mReleaseTexture(texture);
            return false;
        }
        // GetGlyphThis searches only listed pages, so without this the glyphs placed here would
        // not be found again.
        cache->AppendLookup(pageIndex);
        if (cache->_AllocateGlyph(info, iw, ih, gw, gh, pageIndex)) return true;
    }
    return false;
}

// Finds a cell of iw by ih on one page. The page is cut into vertical strips, each a column of
// cells stacked downwards. It first reuses an unheld cell or extends a strip of suitable width,
// and otherwise opens a new strip. The chosen slot remains at the head of the free list until
// AddGlyphToHashTable files it, so the caller must do that before another allocation on the page.
bool FastGlyphCache::_AllocateGlyph(GlyphInfo* info, uint32_t iw, uint32_t ih, uint32_t gw, uint32_t gh,
                                    uint32_t pageIndex) {
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());
    AssertUpdateThread();
    if (!CheckPageIndex(pageIndex)) return false;
    QV_ASSERT_MSG(iw <= 255, "Padded glyphs cannot be more than 255 pixels wide");
    QV_ASSERT_MSG(ih <= 255, "Padded glyphs cannot be more than 255 pixels high");
    QV_ASSERT_MSG(gw <= 254, "Glyphs cannot be more than 254 pixels wide");
    QV_ASSERT_MSG(gh <= 254, "Glyphs cannot be more than 254 pixels high");
    // Slot heights and strip widths are 8-bit fields: larger sizes cannot be held.
    if (iw > 255 || ih > 255 || gw > 254 || gh > 254 || iw == 0) return false;
    PageInfo& page = mPageInfo[pageIndex];
    Vy::Thread::ScopedLock pageLock(page.lock);
    if (page.texture == nullptr) return false;
    info->texture = page.texture;
    const uint32_t textureWidth = page.texture->GetWidth();
    const uint32_t lastRow = page.texture->GetHeight() - 1;

    // Fills info and counts the slot as locked. The strip number and row must already be set. The
    // slot height is not written here, so a reused cell keeps its full height even under a shorter
    // glyph.
    auto take = [&](uint16_t index, const Strip& strip) {
        GlyphSlot& g = page.mGlyphData[index];
        info->slot = static_cast<int32_t>((pageIndex << 24) | index);
        info->x = strip.x;
        info->y = g.row;
        info->width = static_cast<uint8_t>(iw);
        info->height = static_cast<uint8_t>(ih);
        g.glyphWidth = static_cast<uint8_t>(gw);
        g.glyphHeight = static_cast<uint8_t>(gh);
        ++page.mNumLockedGlyphs;
    };

    // The strips are linked by rising width, so the narrowest suitable one is tried first.
    for (uint8_t s = page.widthHead; s != kNoStrip; s = page.strips[s].next) {
        Strip& strip = page.strips[s];
        // A strip must be wide enough but less than twice the need: a cell 10 wide goes into
        // strips of 10 to 19. Narrow glyphs thus do not fill up wide strips.
        if (!(iw <= strip.width && strip.width < 2 * iw)) continue;
        for (uint16_t i = strip.zeroRefHead; i != INVALID_GLYPH_INDEX; i = page.mGlyphData[i].zeroRefNext) {
            GlyphSlot& g = page.mGlyphData[i];
            QV_ASSERT_MSG(g.mRefCount == 0,
                          "Internal error -- glyph in zeroref list does not have zero refcount (%d).", g.mRefCount);
            // slotHeight is the height the cell was first cut with, so a cell of 20 can take a
            // glyph of 12 now and one of 20 later.
            if (g.slotHeight < ih) continue;
            // Both calls relink the slot, so the loop cannot continue from it; it returns straight
            // away.
            RemoveGlyphFromHashTable(i, page);  // its old glyph is forgotten
            RemoveZeroRef(page, i);
            take(i, strip);
            return true;
        }
        // The first comparison guards the unsigned subtraction, which would wrap once the strip is
        // filled past the last row.
        if (lastRow >= strip.nextFreeRow && lastRow - strip.nextFreeRow >= ih && page.mNumGlyphs < page.capacity &&
            page.freeHead != INVALID_GLYPH_INDEX) {
            const uint16_t index = page.freeHead;
            GlyphSlot& g = page.mGlyphData[index];
            g.mMemStripNum = s;
            g.slotHeight = static_cast<uint8_t>(ih);
            g.row = strip.nextFreeRow;
            strip.nextFreeRow = static_cast<uint16_t>(strip.nextFreeRow + ih);
            take(index, strip);
            return true;
        }
    }

    // Opening a strip also needs a free slot and enough height for one cell.
    if (ih > lastRow || page.mNumGlyphs >= page.capacity || page.freeHead == INVALID_GLYPH_INDEX) return false;
    // Strips are opened in array order from left to right, and width 0 marks the first unopened
    // one. Column 0 stays empty. With strips of 12 and 20 open, x goes 1, 13, 33, where the new
    // strip starts.
    uint32_t x = 1;
    uint32_t s = 0;
    for (; s < page.stripCount && page.strips[s].width != 0; ++s) x = page.strips[s].x + page.strips[s].width;
    if (s >= page.stripCount) return false;
    // Checked before the subtraction, which is unsigned.
    if (textureWidth < 1 + x) return false;
    const uint32_t freeWidth = textureWidth - 1 - x;
    if (freeWidth < iw) return false;
    // A rest of one or two columns is added to the strip instead of being left over: with 22
    // columns free, a cell of 20 gets a strip of 22, while with 23 free it gets 20.
    uint32_t width = (freeWidth - iw <= 2) ? freeWidth : iw;
    if (width > 255) width = 255;  // the width field is 8 bits; the rest of the page stays unused
    Strip& strip = page.strips[s];
    strip.width = static_cast<uint8_t>(width);
    strip.x = static_cast<uint16_t>(x);
    // Keeps the list sorted by width, which the search above depends on. A new strip goes behind
    // those of equal width.
    uint8_t* link = &page.widthHead;
    while (*link != kNoStrip && page.strips[*link].width <= width) link = &page.strips[*link].next;
    strip.next = *link;
    *link = static_cast<uint8_t>(s);
    const uint16_t index = page.freeHead;
    GlyphSlot& g = page.mGlyphData[index];
    g.mMemStripNum = static_cast<uint8_t>(s);
    g.slotHeight = static_cast<uint8_t>(ih);
    // Cells start at row 1, so row 0 of the page stays empty.
    g.row = 1;
    strip.nextFreeRow = static_cast<uint16_t>(1 + ih);
    take(index, strip);
    return true;
}

namespace {
// The checks of release and clone; false when the slot cannot be touched.
bool CheckHeldSlot(FastGlyphCache::GlyphSlot& g, Font* const* fontTable, Font* font, uint16_t unicode) {
    // Only the purge mark decides the result; the font and character comparisons are reported as
    // assertions. The 0x0F mask keeps the table index in range even when the mark is set.
    QV_ASSERT_MSG((g.mFontID & 0x80) == 0, "Internal error -- this glyph was purged when its font was destroyed.");
    QV_ASSERT_MSG(fontTable[g.mFontID & 0x0F] == font, "Internal error -- glyph/Font mismatch.");
    QV_ASSERT_MSG(g.mUnicode == unicode, "Internal error -- glyph/unicode mismatch.");
    return (g.mFontID & 0x80) == 0;
}
}  // namespace

// Drops one holder. With the last one the glyph stays cached and findable but joins its strip's
// zero-ref list, where its cell may be taken for another glyph. Font and character are passed to
// check that the slot still holds what the caller thinks.
void FastGlyphCache::ReleaseGlyphThis(IGlyphCache* self, int32_t slot, Font* font, uint16_t character) {
    FastGlyphCache* cache = Self(self);
    const uint32_t pageIndex = static_cast<uint32_t>(slot) >> 24;
    const uint16_t index = static_cast<uint16_t>(slot & 0xFFFF);
    if (!cache->CheckPageIndex(pageIndex)) return;
    PageInfo& page = cache->mPageInfo[pageIndex];
    Vy::Thread::ScopedLock lock(page.lock);
    // A page that was reset has no slots, so an old slot number for it is ignored.
    if (page.mGlyphData == nullptr || index >= page.capacity) return;
    GlyphSlot& g = page.mGlyphData[index];
    // A purged glyph already counts as released: touching it again would
    // corrupt the lists that now hold it.
    if (!CheckHeldSlot(g, cache->mFontTable, font, character)) return;
    QV_ASSERT_MSG(g.mRefCount >= 1, "Internal error -- releasing glyph already at zero refcount.");
    if (qv::core::ref::Drop(g.mRefCount) == qv::core::ref::DropResult::kLast) {
        PushZeroRef(page, index);
        --page.mNumLockedGlyphs;
    }
}

// Adds a holder to a glyph that is already held. The locked count of the page is unchanged,
// because it counts held slots and not holders.
void FastGlyphCache::CloneGlyphThis(IGlyphCache* self, int32_t slot, Font* font, uint16_t character) {
    FastGlyphCache* cache = Self(self);
    const uint32_t pageIndex = static_cast<uint32_t>(slot) >> 24;
    const uint16_t index = static_cast<uint16_t>(slot & 0xFFFF);
    if (!cache->CheckPageIndex(pageIndex)) return;
    PageInfo& page = cache->mPageInfo[pageIndex];
    Vy::Thread::ScopedLock lock(page.lock);
    if (page.mGlyphData == nullptr || index >= page.capacity) return;
    GlyphSlot& g = page.mGlyphData[index];
    if (!CheckHeldSlot(g, cache->mFontTable, font, character)) return;
    QV_ASSERT_MSG(g.mRefCount >= 1, "Internal error -- glyph should not be at zero refcount.");
    if (g.mRefCount == 0) return;  // a clone of an unheld slot would leave it locked in its zero-ref list
    [[maybe_unused]] const bool counted = qv::core::ref::StickyHold(g.mRefCount);
    QV_ASSERT_MSG(counted, "Glyph held by as many as its count holds; it stays locked.");
}

// Forgets a font's glyphs even if they are still held. Blank ones are freed at once. Images stay
// in the hash table, marked and unheld, so that _AllocateGlyph can reuse their cells. Holders may
// still call release afterwards; the 0x80 mark makes that call return early until the slot is
// reused.
void FastGlyphCache::PurgeGlyphsThis(IGlyphCache* self, Font* font) {
    FastGlyphCache* cache = Self(self);
    Vy::Thread::ScopedLock cacheLock(cache->mCacheLock);
    uint32_t fontId = 0;
    if (cache->mPageInfo == nullptr || !cache->GetFontID(font, &fontId, false)) return;
    for (uint32_t p = 0; p < cache->mMaxCachePages; ++p) {
        PageInfo& page = cache->mPageInfo[p];
        if (page.texture == nullptr || page.mGlyphData == nullptr) continue;
        Vy::Thread::ScopedLock pageLock(page.lock);
        // The capacity is below 0xFFFF, so the 16-bit counter reaches it without wrapping.
        for (uint16_t i = 0; i < page.capacity; ++i) {
            GlyphSlot& g = page.mGlyphData[i];
            // A free slot keeps its old font id, so the character test is needed to skip it.
            // Glyphs purged earlier carry 0x80 and do not match.
            if (g.mFontID != fontId || g.mUnicode == 0) continue;
            // A blank glyph has no cell worth keeping, so its slot goes straight back to the free
            // list. If unheld it must leave the zero-ref list too, or that list would contain a
            // free slot.
            if (g.glyphWidth == 0) {
                if (g.mRefCount > 0) {
                    --page.mNumLockedGlyphs;
                } else {
                    cache->RemoveZeroRef(page, i);
                }
                cache->RemoveGlyphFromHashTable(i, page);
                g.mRefCount = 0;
                g.mFontID |= 0x80;
                continue;
            }
            // From here on FindGlyph no longer matches this slot, while the hash ignores the mark
            // and can still locate it for removal.
            g.mFontID |= 0x80;
            // A held glyph becomes unheld and joins the list; one that was already unheld is on it
            // and must not be added twice.
            if (g.mRefCount > 0) {
                g.mRefCount = 0;
                PushZeroRef(page, i);
                --page.mNumLockedGlyphs;
            }
        }
    }
    // The id may now go to another font. Slots still waiting for reuse cannot be mistaken for that
    // font's glyphs, because of their mark.
    cache->mFontTable[fontId] = nullptr;
}

// --- Pages -------------------------------------------------------------------------

ITexture* FastGlyphCache::GetCacheTexture(uint32_t pageIndex) {
    return CheckPageIndex(pageIndex) ? mPageInfo[pageIndex].texture : nullptr;
}

// In use means that at least one glyph has a holder. Glyphs that are cached but unheld do not
// count and are lost when the page is reset.
bool FastGlyphCache::_IsPageInUse(uint32_t pageIndex) {
    if (!CheckPageIndex(pageIndex)) return false;
    const PageInfo& page = mPageInfo[pageIndex];
    return page.texture != nullptr && page.mNumLockedGlyphs > 0;
}

// Gives a page its texture and builds empty slot, hash and strip arrays for it. numGlyphs of 0
// picks one slot per 8 by 8 pixels. On false the caller still owns the texture, as both callers
// that create one assume.
bool FastGlyphCache::_SetCachePage(uint32_t pageIndex, ITexture* cachePage, uint32_t numGlyphs) {
    QV_ASSERT_MSG(mPageInfo != 0, "Glyph cache is uninitialized");
    if (!CheckPageIndex(pageIndex)) return false;
    PageInfo& page = mPageInfo[pageIndex];
    // The clear below may be queued, under the library lock.
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());  // always before a page lock
    Vy::Thread::ScopedLock lock(page.lock);
    QV_ASSERT_MSG(!_IsPageInUse(pageIndex), "Attempting to replace a page that still holds locked glyphs");
    QV_ASSERT_MSG(cachePage != 0, "Attempting to set a cache page with a NULL texture");
    if (cachePage == nullptr || _IsPageInUse(pageIndex)) return false;
    // Off the render thread the clear is queued. That happens before the page can hand out cells,
    // so it is queued ahead of the blits for its new glyphs.
    if (IsRenderThread()) {
        cachePage->Clear();
    } else {
        RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_CLEAR, nullptr, cachePage, 0, 0);
    }
    const uint32_t cacheWidth = cachePage->GetWidth();
    if (numGlyphs == 0) numGlyphs = (cacheWidth / 8) * (cachePage->GetHeight() / 8);
    QV_ASSERT_MSG(numGlyphs < 0xffff, "Number of glyphs must be < 0xffff");
    QV_ASSERT_MSG(cacheWidth >= 8, "Cache texture must be at least 8 pixels wide");
    // Slot indices are 16 bits wide with one value reserved as the list end, hence the upper
    // limit. A width of 8 or more yields at least one strip, which blank glyphs need, as they are
    // filed under strip 0.
    if (numGlyphs >= 0xFFFF || cacheWidth < 8 || numGlyphs == 0) return false;

    FreePageArrays(page);
    page.capacity = static_cast<uint16_t>(numGlyphs);
    // More than two buckets per slot keeps the chains short: 4352 slots give 8705 buckets.
    page.hashSize = 2 * numGlyphs + 1;
    page.hashTable = static_cast<uint16_t*>(AllocateFontMem(page.hashSize * sizeof(uint16_t), 2, kSetPageTag));
    page.mGlyphData = static_cast<GlyphSlot*>(AllocateFontMem(numGlyphs * sizeof(GlyphSlot), 4, kSetPageTag));
    // One strip for every 6 columns, capped so the count fits its 8-bit field: width 1523 gives
    // 253, and from 1524 on it is 254.
    const uint32_t stripCount = cacheWidth > 1523 ? 254 : cacheWidth / 6;
    page.strips = static_cast<Strip*>(AllocateFontMem(stripCount * sizeof(Strip), 4, kSetPageTag));
    // Any of the three may be the one that failed. Zero capacity and hash size make loops over the
    // page do nothing.
    if (page.hashTable == nullptr || page.mGlyphData == nullptr || page.strips == nullptr) {
        FreePageArrays(page);
        page.capacity = 0;
        page.hashSize = 0;
        return false;
    }
    for (uint32_t i = 0; i < page.hashSize; ++i) page.hashTable[i] = INVALID_GLYPH_INDEX;
    // Chains all slots into the free list in order, 0 to 1 and so on, with the last one ending it.
    for (uint32_t i = 0; i < numGlyphs; ++i) {
        page.mGlyphData[i] = GlyphSlot{};
        page.mGlyphData[i].zeroRefNext = INVALID_GLYPH_INDEX;
        page.mGlyphData[i].next = static_cast<uint16_t>(i + 1 < numGlyphs ? i + 1 : INVALID_GLYPH_INDEX);
    }
    page.freeHead = 0;
    page.mNumGlyphs = page.mNumLockedGlyphs = 0;
    page.stripCount = static_cast<uint8_t>(stripCount);
    // Width 0 is what marks a strip as unopened, and its first cell will go to row 1.
    for (uint32_t i = 0; i < stripCount; ++i) page.strips[i] = Strip{0, kNoStrip, 0, 1, INVALID_GLYPH_INDEX};
    page.widthHead = kNoStrip;
    // Set last, because a non-null texture is what the other methods take as a page that is ready.
    page.texture = cachePage;
    return true;
}

// Empties a page and returns its texture, which the caller must then release. All cached glyphs of
// the page are dropped, so it should hold no locked ones; ReleaseUnusedPages tests that first. The
// page stays in the lookup order until its caller removes it.
ITexture* FastGlyphCache::_ResetCachePage(uint32_t pageIndex) {
    QV_ASSERT_MSG(mPageInfo != 0, "Glyph cache is uninitialized");
    if (!CheckPageIndex(pageIndex)) return nullptr;
    PageInfo& page = mPageInfo[pageIndex];
    Vy::Thread::ScopedLock lock(page.lock);
    QV_ASSERT_MSG(!_IsPageInUse(pageIndex), "Attempting to replace a page that still holds locked glyphs");
    FreePageArrays(page);
    page.capacity = page.mNumGlyphs = page.mNumLockedGlyphs = page.freeHead = 0;
    page.hashSize = 0;
    page.stripCount = 0;
    page.widthHead = kNoStrip;
    ITexture* texture = page.texture;
    page.texture = nullptr;
    return texture;
}

void FastGlyphCache::AppendLookup(uint32_t pageIndex) {
    // The entries are single bytes, so sizeof is also their number.
    if (mLookupCount < sizeof(mLookupOrder)) mLookupOrder[mLookupCount++] = static_cast<uint8_t>(pageIndex);
}

// Puts a texture supplied by the caller on the first page without one and returns its index. At -1
// the texture was not taken and remains the caller's.
int32_t FastGlyphCache::_AddCachePage(ITexture* texture, uint32_t capacity) {
    Vy::Thread::ScopedLock libraryLock(GetFontLibraryLock());  // setting the page takes it: first
    Vy::Thread::ScopedLock lock(mCacheLock);
    QV_ASSERT_MSG(mPageInfo != 0, "Glyph cache is uninitialized.");
    for (uint32_t i = 0; mPageInfo != nullptr && i < mMaxCachePages; ++i) {
        if (mPageInfo[i].texture != nullptr) continue;
        if (!_SetCachePage(i, texture, capacity)) break;
        AppendLookup(i);
        return static_cast<int32_t>(i);
    }
    QV_ASSERT_MSG(false, "No more free pages.");
    return -1;
}

// Creates up to count pages of the default size on pages without a texture, stopping at the first
// failure. The result is the number of attempts, the failed one included: if the second of three
// cannot be made, it returns 2.
uint32_t FastGlyphCache::AddCachePages(uint32_t count) {
    uint32_t attempted = 0;
    for (uint32_t i = 0; i < mMaxCachePages && attempted < count; ++i) {
        if (mPageInfo[i].texture != nullptr) continue;
        ++attempted;
        ITexture* texture = mCreateTexture ? mCreateTexture(mUserData, mPageWidth, mPageHeight) : nullptr;
        if (texture == nullptr) break;
        const uint32_t capacity = (texture->GetWidth() / 8) * (texture->GetHeight() / 8) + (i == 0 ? 256 : 0);
        if (!_SetCachePage(i, texture, capacity)) {
            if (mReleaseTexture) mReleaseTexture(texture);
            break;
        }
        AppendLookup(i);
    }
    return attempted;
}

// Gives back the textures of pages on which no glyph is held, and returns how many pages were
// reset. Glyphs cached there must be rasterized again when next asked for.
uint32_t FastGlyphCache::ReleaseUnusedPages() {
    Vy::Thread::ScopedLock lock(mCacheLock);
    uint32_t released = 0;
    for (uint32_t i = 0; i < mMaxCachePages; ++i) {
        if (mPageInfo[i].texture == nullptr || _IsPageInUse(i)) continue;
        ITexture* texture = _ResetCachePage(i);
        if (texture && mReleaseTexture) mReleaseTexture(texture);
        ++released;
        // The page leaves the lookup order, so setting it up again lists it once.
        uint32_t out = 0;
        // Closes the gap in place and keeps the order: 0, 1, 2 without page 1 becomes 0, 2 and an
        // empty entry.
        for (uint32_t k = 0; k < mLookupCount; ++k)
            if (mLookupOrder[k] != i) mLookupOrder[out++] = mLookupOrder[k];
        for (uint32_t k = out; k < mLookupCount; ++k) mLookupOrder[k] = kNoPage;
        mLookupCount = static_cast<uint8_t>(out);
    }
    return released;
}

// --- Statistics and checking ---------------------------------------------------------

uint32_t FastGlyphCache::GetNumberOfLockedPixels(uint32_t pageIndex) {
    if (!CheckPageIndex(pageIndex)) return 0;
    const PageInfo& page = mPageInfo[pageIndex];
    uint32_t sum = 0;
    for (uint32_t i = 0; page.mGlyphData && i < page.capacity; ++i) {
        const GlyphSlot& g = page.mGlyphData[i];
        // One extra row and column are counted per glyph: 9 by 11 counts as 10 * 12 = 120, and a
        // blank one as 1.
        if (g.mRefCount > 0) sum += (g.glyphWidth + 1u) * (g.glyphHeight + 1u);
    }
    return sum;
}

uint32_t FastGlyphCache::GetNumberOfAllocatedPixels(uint32_t pageIndex) {
    if (!CheckPageIndex(pageIndex)) return 0;
    const PageInfo& page = mPageInfo[pageIndex];
    uint32_t sum = 0;
    // Walking the hash table covers unheld glyphs too, and purged ones whose cells have not been
    // reused yet.
    for (uint32_t b = 0; page.hashTable && b < page.hashSize; ++b) {
        for (uint16_t i = page.hashTable[b]; i != INVALID_GLYPH_INDEX; i = page.mGlyphData[i].next) {
            const GlyphSlot& g = page.mGlyphData[i];
            sum += (g.glyphWidth + 1u) * (g.glyphHeight + 1u);
        }
    }
    return sum;
}

uint32_t FastGlyphCache::GetNumberOfPixels(uint32_t pageIndex) {
    if (!CheckPageIndex(pageIndex)) return 0;
    ITexture* texture = mPageInfo[pageIndex].texture;
    // One row and one column are left out of the total, so a 256 by 256 page gives 255 * 255 =
    // 65025.
    return texture ? (texture->GetWidth() - 1) * (texture->GetHeight() - 1) : 0;
}

// Reports the holders of a glyph without adding one. Asking registers the font in the font table
// if it is new. On false the count is not written.
bool FastGlyphCache::GetGlyphRefCount(uint32_t* count, Font* font, uint16_t character, float size,
                                      const Angle& angle, int16_t widthScale) {
    uint32_t fontId = 0;
    if (!GetFontID(font, &fontId, true)) return false;
    const uint32_t sizeKey = static_cast<uint32_t>(static_cast<int32_t>(size)) & 0xFFu;
    for (uint32_t p = 0; p < mMaxCachePages; ++p) {
        PageInfo& page = mPageInfo[p];
        if (page.texture == nullptr) continue;
        const uint16_t index = FindGlyph(fontId, character, sizeKey, angle.Key(), widthScale, page);
        if (index == INVALID_GLYPH_INDEX) continue;
        *count = page.mGlyphData[index].mRefCount;
        return true;
    }
    return false;
}

// Returns 0 both for an unheld glyph and for a slot number that no longer leads to a slot.
uint32_t FastGlyphCache::GetGlyphRefCount(int32_t slot) {
    const uint32_t pageIndex = static_cast<uint32_t>(slot) >> 24;
    const uint16_t index = static_cast<uint16_t>(slot & 0xFFFF);
    if (!CheckPageIndex(pageIndex)) return 0;
    const PageInfo& page = mPageInfo[pageIndex];
    return (page.mGlyphData && index < page.capacity) ? page.mGlyphData[index].mRefCount : 0;
}

uint32_t FastGlyphCache::GetTotalRefCount() {
    uint32_t sum = 0;
    for (uint32_t p = 0; p < mMaxCachePages; ++p)
        for (uint32_t i = 0; mPageInfo[p].mGlyphData && i < mPageInfo[p].capacity; ++i)
            sum += mPageInfo[p].mGlyphData[i].mRefCount;
    return sum;
}

// Purged glyphs do not count, since their marked id differs from the font's; a font without an id
// gives 0 and is not registered.
uint32_t FastGlyphCache::GetFontRefCount(Font* font) {
    uint32_t fontId = 0;
    if (!GetFontID(font, &fontId, false)) return 0;
    uint32_t sum = 0;
    for (uint32_t p = 0; p < mMaxCachePages; ++p)
        for (uint32_t i = 0; mPageInfo[p].mGlyphData && i < mPageInfo[p].capacity; ++i)
            if (mPageInfo[p].mGlyphData[i].mFontID == fontId) sum += mPageInfo[p].mGlyphData[i].mRefCount;
    return sum;
}

uint32_t FastGlyphCache::GetNumberOfUnreferencedGlyphs() {
    uint32_t count = 0;
    // Cached glyphs minus held ones, which includes purged images still waiting for reuse.
    for (uint32_t p = 0; p < mMaxCachePages; ++p)
        if (mPageInfo[p].texture) count += mPageInfo[p].mNumGlyphs - mPageInfo[p].mNumLockedGlyphs;
    return count;
}

// Prints use and waste for each page and strip. It scans the full slot array once per open strip,
// so it is meant for occasional use.
void FastGlyphCache::PrintStatistics() {
    const char kSeparator[] = "--------------------------------------------\n";
    uint32_t pages = 0;
    for (uint32_t p = 0; p < mMaxCachePages; ++p) {
        PageInfo& page = mPageInfo[p];
        if (page.texture == nullptr) continue;
        ++pages;
        const uint32_t width = page.texture->GetWidth();
        const uint32_t height = page.texture->GetHeight();
        std::printf("%s", kSeparator);
        std::printf("Page %d: %dx%d\n", p, width, height);
        std::printf("   Holding %d of %d possible glyphs\n", page.mNumGlyphs, page.capacity);
        uint32_t pageUsed = 0;
        // Strips are opened in array order, so the first of width 0 ends the open ones.
        for (uint32_t s = 0; s < page.stripCount && page.strips[s].width != 0; ++s) {
            const Strip& strip = page.strips[s];
            uint32_t used = 0, widest = 0;
            for (uint32_t i = 0; i < page.capacity; ++i) {
                const GlyphSlot& g = page.mGlyphData[i];
                // Skips free slots and blank glyphs. The latter name strip 0 but take no room in
                // it.
                if (g.mUnicode == 0 || g.mMemStripNum != s || g.slotHeight == 0) continue;
                used += (g.glyphWidth + 1u) * (g.glyphHeight + 1u);
                if (g.glyphWidth > widest) widest = g.glyphWidth;
            }
            pageUsed += used;
            std::printf("   Strip %d: %d pixels wide\n", s, strip.width);
            // Integer percentages round down: with height 256 and next free row 64, 192 * 100 /
            // 256 gives 75.
            std::printf("      %d%% unallocated\n", (height - strip.nextFreeRow) * 100 / height);
            std::printf("      Widest glyph: %d pixels\n", widest + 1);
            std::printf("      Efficiency of strip (used pixels / available pixels): %d%%\n",
                        used * 100 / (height * strip.width));
        }
        std::printf("\n");
        std::printf("   Efficiency of page (used pixels / available pixels): %d%%\n",
                    pageUsed * 100 / (width * height));
        std::printf("%s", kSeparator);
    }
    std::printf("Total of %d cache page%s allocated.\n", pages, pages == 1 ? "" : "s");
    std::printf("%s", kSeparator);
}

int FastGlyphCache::SetCheckCache(int level) {
    // Only level 1 turns the check on; any other value turns it off.
    mCheckCache = level == 1;
    return 1;
}

// Counts how often a slot occurs in all zero-ref lists of a page, checking each entry on the way.
// For an unheld cached glyph the answer has to be 1.
uint32_t FastGlyphCache::CheckZeroRefLists(uint16_t index, uint32_t pageIndex) {
    PageInfo* pageInfo = &mPageInfo[pageIndex];
    uint32_t met = 0;
    for (uint32_t strip = 0; strip < pageInfo->stripCount; ++strip) {
        // The step limit ends the walk even if a damaged list loops back on itself.
        uint32_t steps = 0;
        for (uint16_t nextZeroRef = pageInfo->strips[strip].zeroRefHead;
             nextZeroRef != INVALID_GLYPH_INDEX && steps <= pageInfo->capacity;
             nextZeroRef = pageInfo->mGlyphData[nextZeroRef].zeroRefNext, ++steps) {
            QV_ASSERT_MSG((pageInfo->mGlyphData[nextZeroRef].mMemStripNum == strip),
                          "Internal error -- memstrip num mismatch (%d != %d).",
                          pageInfo->mGlyphData[nextZeroRef].mMemStripNum, strip);
            QV_ASSERT_MSG((pageInfo->mGlyphData[nextZeroRef].mRefCount == 0),
                          "Internal error -- non-zero ref count glyph found in zero ref list (refcount = %d).",
                          pageInfo->mGlyphData[nextZeroRef].mRefCount);
            if (nextZeroRef == index) ++met;
        }
    }
    return met;
}

// Checks that buckets, lists and counters of a page agree, without changing anything. Each slot is
// searched for in the whole table, so the cost rises steeply with the page size. It must not run
// between _AllocateGlyph and AddGlyphToHashTable, when a slot already counts as locked but is
// still in the free list.
void FastGlyphCache::CheckCache(uint32_t pageIndex) {
    if (!CheckPageIndex(pageIndex)) return;
    PageInfo* pageInfo = &mPageInfo[pageIndex];
    if (pageInfo->mGlyphData == nullptr) return;
    [[maybe_unused]] uint32_t numGlyphsCached = 0, numGlyphsLocked = 0;
    for (uint32_t i = 0; i < pageInfo->hashSize; ++i) {
        for (uint16_t n = pageInfo->hashTable[i]; n != INVALID_GLYPH_INDEX; n = pageInfo->mGlyphData[n].next) {
            [[maybe_unused]] const GlyphSlot* glyph = &pageInfo->mGlyphData[n];
            // This holds for purged glyphs as well, since the hash leaves out their mark.
            QV_ASSERT_MSG((GetGlyphHash(glyph->mFontID, glyph->mUnicode, glyph->mPointSize, pageInfo->hashSize) == i),
                          "Internal error -- bad hash value");
        }
    }
    for (uint16_t glyphNum = 0; glyphNum < pageInfo->capacity; ++glyphNum) {
        const GlyphSlot* glyph = &pageInfo->mGlyphData[glyphNum];
        bool inHash = false;
        for (uint32_t b = 0; b < pageInfo->hashSize && !inHash; ++b)
            for (uint16_t n = pageInfo->hashTable[b]; n != INVALID_GLYPH_INDEX; n = pageInfo->mGlyphData[n].next)
                if (n == glyphNum) inHash = true;
        bool inFree = false;
        for (uint16_t n = pageInfo->freeHead; n != INVALID_GLYPH_INDEX; n = pageInfo->mGlyphData[n].next)
            if (n == glyphNum) inFree = true;
        if (glyph->mUnicode == 0) {
            QV_ASSERT_MSG((glyph->mRefCount == 0), "Internal error -- freed glyph has non-zero refcount (%d).",
                          glyph->mRefCount);
        }
        if (inHash) {
            ++numGlyphsCached;
            if (glyph->mRefCount > 0) ++numGlyphsLocked;
            // Missing from the list, the cell could not be reused; listed twice, it could be
            // handed out to two glyphs.
            if (glyph->mRefCount == 0)
                QV_ASSERT_MSG((CheckZeroRefLists(glyphNum, pageIndex) == 1),
                              "Internal error -- a zero ref glyph wasn't in the zero ref list exactly once.");
            [[maybe_unused]] const bool inHashTable = inHash, inFreeList = inFree;
            QV_ASSERT_MSG(inHashTable, "Internal error -- allocated glyph not found in hash table");
            QV_ASSERT_MSG(!inFreeList, "Internal error -- allocated glyph not found in free list");
        } else {
            [[maybe_unused]] const bool inHashTable = inHash, inFreeList = inFree;
            QV_ASSERT_MSG(inFreeList, "Internal error -- unallocated glyph not found in free list");
            QV_ASSERT_MSG(!inHashTable, "Internal error -- unallocated glyph found in hash table");
        }
    }
    // The totals counted from the hash table must match the counters that the add, remove, get and
    // release paths keep up one step at a time.
    QV_ASSERT_MSG((numGlyphsCached == pageInfo->mNumGlyphs), "Internal error -- bad glyph count (%d != %d)",
                  numGlyphsCached, pageInfo->mNumGlyphs);
    QV_ASSERT_MSG((numGlyphsLocked == pageInfo->mNumLockedGlyphs),
                  "Internal error -- bad locked glyph count (%d != %d).", numGlyphsLocked,
                  pageInfo->mNumLockedGlyphs);
}

}  // namespace qv::graphics::font
