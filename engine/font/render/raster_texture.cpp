// The three font texture kinds and the glyph cache's page functions.
#include "engine/font/render/raster_texture.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/font/font_globals.h"
#include "engine/font/glyph_image.h"
#include "engine/font/rasterization_command.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/glyph_blit.h"
#include "engine/graphics/imageadapter/image_adapter.h"
#include "engine/graphics/object_ref.h"
#include "engine/imageoperate/filters/blend/blend.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/image_format_info.h"
#include "engine/thread/thread.h"

namespace qv::graphics::font {

namespace {

using imageoperate::Image;

// Glyph images are copied into font pages here, and the pages are handed to the renderer as
// rasters. Calls arrive through two function tables that each Create sets. A blit passes CheckBlit
// and then BlitInto, which writes into a locked raster (RasterTexture, DeferredRasterTexture) or a
// CPU image (DoubleBufferedTexture). SyncRaster ends a run of blits: it unlocks the raster or
// uploads the CPU image. Creating, blitting, clearing and releasing rasters hold the font library
// lock and assert the render thread. CreateRasterTexture picks the kind of texture for the glyph
// cache.
void AssertRenderThread() {
    QV_ASSERT_MSG(qv::graphics::font::GetRenderThread() == Vy::Thread::GetThreadId(),
                  "This function can only be called from the render thread.");
}

// A texture raster of one level in font-allocator memory; null when the
// device refuses it (its memory is given back then).
Raster* NewRaster(uint32_t width, uint32_t height, uint32_t format, const char* tag) {
    // The size and alignment hold for exactly this raster, so the arguments here and in
    // Raster::Initialize must stay the same.
    const ResourceDescriptor rd = Raster::GetResourceDescriptor(width, height, 1, Raster::TYPE_TEXTURE, format);
    void* memory = AllocateFontMem(rd.GetSize(), rd.GetAlignment(), tag);
    Raster* raster =
        memory ? Raster::Initialize(qv::Resource(memory), width, height, 1, Raster::TYPE_TEXTURE, format) : nullptr;
    if (raster == nullptr) {
        QV_ASSERT_MSG(false, "Failed to create qv::graphics::Raster.");
        if (memory) FreeFontMem(memory);
    }
    return raster;
}

// Takes only rasters from NewRaster: they were built in font memory, so the destructor runs first
// and the memory is freed after it. The caller's pointer is set to null, which makes a second call
// do nothing.
void DeleteRaster(Raster*& raster) {
    if (raster == nullptr) return;
    raster->~Raster();
    FreeFontMem(raster);
    raster = nullptr;
}

// Zero and exact powers come back unchanged, since v & (v - 1) is 0 for them. Otherwise the bits
// are counted: 300 needs 9 bits and gives 512, 5 needs 3 and gives 8.
uint32_t NextPowerOfTwo(uint32_t v) {
    if (v == 0 || (v & (v - 1)) == 0) return v;
    uint32_t bits = 0;
    while (v >> bits) ++bits;
    return 1u << bits;
}

// The checks every blit makes; false when nothing may be written.
bool CheckBlit(ITexture* texture, const GlyphImage* image, int32_t destU, int32_t destV) {
    QV_ASSERT_MSG(image != 0, "Invalid source pointer for blit.");
    QV_ASSERT_MSG(destU >= 0, "Rectangle crosses raster left edge.");
    QV_ASSERT_MSG(destV >= 0, "Rectangle crosses raster top edge.");
    // The assertions above only report; this test is what keeps a bad blit from writing when they
    // do not stop the program.
    if (image == nullptr || destU < 0 || destV < 0 || image->mImage == nullptr) return false;
    // Held in 64 bits so that a large destU plus the glyph width cannot wrap to a negative number
    // and pass the edge test.
    const int64_t sourceWidth = image->mImage->GetWidth(), sourceHeight = image->mImage->GetHeight();
    const int64_t width = texture->GetWidth(), height = texture->GetHeight();
    QV_ASSERT_MSG(destU + sourceWidth <= width, "Rectangle crosses raster right edge (%d + %d > %d).", destU,
                  int(sourceWidth), int(width));
    QV_ASSERT_MSG(destV + sourceHeight <= height, "Rectangle crosses raster bottom edge (%d + %d > %d).", destV,
                  int(sourceHeight), int(height));
    // A glyph may touch the edge but not cross it: on a page 256 wide, 246 + 10 passes and 247 +
    // 10 does not.
    return destU + sourceWidth <= width && destV + sourceHeight <= height;
}

// Copies the glyph's pixel image into the page image at (u, v) with the
// image library's blend, converting to the page's format in the renderer's
// scratch buffer. On a page without
// alpha an A8 glyph is taken as L8, so its coverage lands in the luminance
// unchanged; elsewhere coverage becomes the alpha of white.
void BlitInto(Image& page, const GlyphImage* image, int32_t u, int32_t v) {
    // A local Image object, so the relabelling below leaves the format recorded in the glyph's own
    // image alone.
    Image glyph = *image->mImage;
    if (!imageoperate::ImageFormatInfo::SupportsAlpha(page.GetFormat()) && glyph.GetFormat() == Image::FORMAT_A8) {
        Image::Descriptor relabelled = glyph.GetDescriptor();
        relabelled.SetFormat(Image::FORMAT_L8);
        glyph.SetImageDescriptor(relabelled);
    }
    imageoperate::Blend blend;
    blend.SetDetailImage(glyph);
    blend.SetPositionX(u);
    blend.SetPositionY(v);
    blend.SetBlendMode(imageoperate::Blend::BLENDMODE_COPY);
    // Eight bytes a column hold the two converted rows, but each row starts
    // at the image's alignment: a narrow page needs what the blend asks for.
    ResourceDescriptor pool;
    // A failed query counts as 0 and leaves the eight bytes a column as the minimum. For a page 64
    // wide that is 512: an answer of 640 wins, an answer of 400 does not.
    const uint32_t asked = blend.GetMemoryPoolDescriptor(&pool, page) >= 0 ? pool.GetSize() : 0;
    const uint32_t bytes = asked > page.GetWidth() * 8 ? asked : page.GetWidth() * 8;
    FontRenderer* renderer = FontRenderer::GetInstance();
    // The scratch buffer belongs to the renderer and is shared by the blits. The callers hold the
    // font library lock, which keeps two blits from using it at once.
    void* scratch = renderer != nullptr ? renderer->GetScratchBuffer(bytes) : nullptr;
    // Only the assertion reads the result, so it would be an unused variable in builds where the
    // macro drops its arguments.
    [[maybe_unused]] const int result = blend.Apply(page, Resource(scratch));
    QV_ASSERT_MSG(result >= 0, "Glyph texture format %d cannot take this glyph.", int(page.GetFormat()));
}

RasterTexture* AsRaster(ITexture* t) { return static_cast<RasterTexture*>(t); }

// Without a raster the size is 0, so CheckBlit then turns away a glyph of any width.
uint32_t RasterWidth(ITexture* t) {
    Raster* raster = AsRaster(t)->GetOwnRaster();
    QV_ASSERT_MSG(raster != 0, "No raster set.");
    return raster ? raster->GetWidth() : 0;
}
uint32_t RasterHeight(ITexture* t) {
    Raster* raster = AsRaster(t)->GetOwnRaster();
    QV_ASSERT_MSG(raster != 0, "No raster set.");
    return raster ? raster->GetHeight() : 0;
}
Raster* OwnRaster(RasterTextureTables* t) { return static_cast<RasterTexture*>(t)->GetOwnRaster(); }
uint32_t OwnRasterFormat(RasterTextureTables* t) {
    Raster* raster = static_cast<RasterTexture*>(t)->GetOwnRaster();
    QV_ASSERT_MSG(raster != 0, "Cannot get the format of a NULL Raster.");
    return raster ? raster->GetFormat() : 0;
}

// The entries go by position and must follow the member order of ITextureVTable: width, height,
// blit, clear, reset, sync.
const ITextureVTable kRasterTable{&RasterWidth,          &RasterHeight,          &RasterTexture::BlitThis,
                                  &RasterTexture::ClearThis, &RasterTexture::ResetThis, &RasterTexture::SyncThis};
const RasterTextureVTable2 kRasterTable2{&OwnRaster, &OwnRasterFormat};

}  // namespace

// --- RasterTexture ---------------------------------------------------------------------

RasterTexture* RasterTexture::Create(void* memory) {
    if (memory == nullptr) return nullptr;
    // Built in the caller's memory, which the caller must also free; Release gives up the raster
    // but not the texture object.
    RasterTexture* t = new (memory) RasterTexture();
    t->m_vTable = &kRasterTable;
    t->m_vTable2 = &kRasterTable2;
    return t;
}

// mOwnsRaster stays false, so Release forgets this raster without destroying it.
RasterTexture* RasterTexture::Create(void* memory, Raster* raster) {
    RasterTexture* t = Create(memory);
    if (t) t->mRaster = ObjectRef::Of(raster);
    return t;
}

// A texture can come back without a raster when the device refuses it. Callers must check
// GetOwnRaster, as CreateRasterTexture does.
RasterTexture* RasterTexture::Create(void* memory, uint32_t width, uint32_t height, uint32_t format) {
    RasterTexture* t = Create(memory);
    if (t) t->CreateRaster(width, height, format);
    return t;
}

void RasterTexture::CreateRaster(uint32_t width, uint32_t height, uint32_t format) {
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    QV_ASSERT_MSG(mRaster.IsNull(), "RasterTexture raster created twice.");
    // A second call keeps the first raster; replacing it here would lose the only reference to
    // memory the texture has to free.
    if (!mRaster.IsNull()) return;
    mRaster = ObjectRef::Of(NewRaster(width, height, format, "qv::graphics::font::RasterTexture::CreateRaster"));
    // Set even when NewRaster returned null, which does no harm because DeleteRaster ignores null.
    mOwnsRaster = true;
}

// One lock serves a whole run of blits: ten blits and one SyncRaster make one Lock and one Unlock.
// After a refused lock mLocked stays false, so the next blit tries again.
bool RasterTexture::LockRaster() {
    if (mLocked) return true;
    Raster* raster = mRaster.Get();
    if (raster == nullptr) return false;
    mLocked = raster->Lock(QVGRASTERLOCK_READ | QVGRASTERLOCK_WRITE, 0, mLock) != nullptr;
    return mLocked;
}

void RasterTexture::BlitThis(ITexture* self, const GlyphImage* image, int32_t destU, int32_t destV) {
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    RasterTexture* t = AsRaster(self);
    if (image != nullptr && image->mImage == nullptr) return;  // a blank glyph changes nothing
    // The check comes before the lock, so a refused glyph does not leave the raster locked.
    if (!CheckBlit(self, image, destU, destV) || !t->LockRaster()) return;
    // The page's locked pixels as an image of the raster's format.
    Image::Descriptor descriptor = GetRasterImageDescriptor(*t->mRaster.Get());
    descriptor.SetNumMipmapLevels(1);
    // Rows are stepped by the locked pitch, which can be larger than the width times the pixel
    // size.
    descriptor.SetPitch(t->mLock.rowPitch);
    Image page;
    page.SetImageDescriptor(descriptor);
    // The blend writes straight into the locked memory, so this image is of use only while the
    // lock is held.
    page.SetPixelBuffer(static_cast<uint8_t*>(t->mLock.pixels));
    BlitInto(page, image, destU, destV);
}

void RasterTexture::ClearThis(ITexture* self) {
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    RasterTexture* t = AsRaster(self);
    if (!t->LockRaster()) return;
    // Whole rows are cleared, padding included: 256 rows with a pitch of 1024 make 262144 bytes.
    std::memset(t->mLock.pixels, 0, static_cast<size_t>(t->mRaster->GetHeight()) * t->mLock.rowPitch);
    // Unlike a blit, a clear ends with the raster unlocked. Glyphs written earlier under the same
    // lock are wiped with the rest.
    self->SyncRaster();
}

// Takes no library lock and checks no thread, and does nothing to an unlocked raster. The flag is
// dropped even when the raster is gone, so the old lock record is not used again.
void RasterTexture::SyncThis(ITexture* self) {
    RasterTexture* t = AsRaster(self);
    Raster* raster = t->mRaster.Get();
    if (t->mLocked && raster != nullptr) raster->Unlock(t->mLock);
    t->mLocked = false;
}

void RasterTexture::ResetThis(ITexture* self) { Release(AsRaster(self)); }

void RasterTexture::Release(RasterTexture* t) {
    if (t == nullptr) return;
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    // The raster has to be unlocked before it is destroyed.
    t->SyncRaster();
    Raster* raster = t->mRaster.Get();
    if (t->mOwnsRaster) DeleteRaster(raster);
    // DeleteRaster cleared only the local pointer. With the reference empty too, CreateRaster can
    // give the texture a new raster.
    t->mRaster = {};
    t->mOwnsRaster = false;
    t->mLocked = false;
}

// --- DeferredRasterTexture ---------------------------------------------------------------

struct DeferredTable {
    static DeferredRasterTexture* Self(void* t) {
        return static_cast<DeferredRasterTexture*>(static_cast<ITexture*>(t));
    }
    // The stored size answers without creating the raster, so it can be asked for before the
    // render thread has touched the texture.
    static uint32_t Width(ITexture* t) { return Self(t)->mWidth; }
    static uint32_t Height(ITexture* t) { return Self(t)->mHeight; }
    // When the raster cannot be created, LockRaster fails inside BlitThis and the glyph is
    // dropped.
    static void Blit(ITexture* t, const GlyphImage* image, int32_t u, int32_t v) {
        Self(t)->EnsureRaster();
        RasterTexture::BlitThis(t, image, u, v);
    }
    static void Clear(ITexture* t) {
        Self(t)->EnsureRaster();
        RasterTexture::ClearThis(t);
    }
    // Creates the raster as well, so a page drawn before its first blit still has one.
    static Raster* GetRaster(RasterTextureTables* t) {
        DeferredRasterTexture* d = static_cast<DeferredRasterTexture*>(t);
        d->EnsureRaster();
        return d->GetOwnRaster();
    }
    // Does not create the raster; until there is one, the requested format is the answer.
    static uint32_t GetRasterFormat(RasterTextureTables* t) {
        DeferredRasterTexture* d = static_cast<DeferredRasterTexture*>(t);
        Raster* raster = d->GetOwnRaster();
        return raster ? raster->GetFormat() : d->mFormat;
    }
    // Reset is shared with RasterTexture. It leaves mWidth, mHeight and mFormat in place, so the
    // next use creates an equal raster.
    static constexpr ITextureVTable kTable{&Width, &Height, &Blit, &Clear, &RasterTexture::ResetThis,
                                           &RasterTexture::SyncThis};
    static constexpr RasterTextureVTable2 kTable2{&GetRaster, &GetRasterFormat};
};

DeferredRasterTexture* DeferredRasterTexture::Create(void* memory, uint32_t width, uint32_t height, uint32_t format) {
    if (memory == nullptr) return nullptr;
    DeferredRasterTexture* t = new (memory) DeferredRasterTexture();
    t->m_vTable = &DeferredTable::kTable;
    t->m_vTable2 = &DeferredTable::kTable2;
    // A request for 300 x 200 gives a page of 512 x 256, and that raised size is what Width and
    // Height report.
    t->mWidth = NextPowerOfTwo(width);
    t->mHeight = NextPowerOfTwo(height);
    t->mFormat = format;
    return t;
}

// A failed creation leaves mRaster null, so it is tried again at the next use. CreateRaster
// asserts the render thread, which binds every caller here to it.
void DeferredRasterTexture::EnsureRaster() {
    if (mRaster.IsNull()) CreateRaster(mWidth, mHeight, mFormat);
}

// --- DoubleBufferedTexture ------------------------------------------------------------------

struct DoubleBufferedTable {
    // The pointer may come from a RasterTextureTables* by way of void*, so this relies on the
    // ITexture base lying at the start of the object.
    static DoubleBufferedTexture* Self(void* t) {
        return static_cast<DoubleBufferedTexture*>(static_cast<ITexture*>(t));
    }
    static uint32_t Width(ITexture* t) { return Self(t)->mWidth; }
    static uint32_t Height(ITexture* t) { return Self(t)->mHeight; }
    static void Sync(ITexture* t) {
        DoubleBufferedTexture* d = Self(t);
        if (d->mRaster[0] == nullptr) d->CreateRasters(d->mWidth, d->mHeight, d->mFormat);
        // Nothing is uploaded unless a blit or clear has changed the image since the last upload.
        if (!d->mDirty || d->mImage == nullptr) return;
        Raster* raster = d->mRaster[d->mWriteIndex];
        LockedRaster locked;
        // When the lock fails mDirty stays set, and the next sync tries the upload again.
        if (raster == nullptr || raster->Lock(QVGRASTERLOCK_WRITE, 0, locked) == nullptr) return;
        // Raster and image can have different pitches, so rows are copied one by one and only
        // their pixels: 256 texels of A8R8G8B8 are 1024 bytes. The whole image goes over each
        // time, so a raster that missed earlier uploads catches up.
        const uint32_t rowBytes = d->mWidth * GlyphTextureBytesPerPixel(d->mFormat);
        for (uint32_t y = 0; y < d->mHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pixels) + size_t(y) * locked.rowPitch,
                        d->mImage->GetPixelBuffer() + size_t(y) * d->mImage->GetPitch(0), rowBytes);
        raster->Unlock(locked);
        d->mDirty = false;
        d->mReady = true;
    }
    // Glyphs are shown a frame after they are written. A blit in frame 10 is uploaded to raster 0
    // while raster 1 is still returned; in frame 11 raster 0 is returned and raster 1 becomes the
    // one to write.
    static Raster* GetRaster(RasterTextureTables* t) {
        DoubleBufferedTexture* d = Self(t);
        d->SyncRaster();
        FontRenderer* renderer = FontRenderer::GetInstance();
        // Without double buffering there is no frame to wait for, so the raster just written is
        // returned.
        if (renderer == nullptr || !renderer->IsDoubleBuffered()) return d->mRaster[d->mWriteIndex];
        const uint32_t frame = renderer->GetFrameNumber();
        // Swaps at most once per upload: mReady is cleared here and set again by Sync. Recording
        // the frame makes later calls in it fall through to the same raster.
        if (frame != d->mWriteFrame && d->mReady) {
            Raster* result = d->mRaster[d->mWriteIndex];
            d->mWriteIndex = 1 - d->mWriteIndex;
            d->mWriteFrame = frame;
            d->mReady = false;
            return result;
        }
        return d->mRaster[1 - d->mWriteIndex];
    }
    static uint32_t GetRasterFormat(RasterTextureTables* t) { return Self(t)->mFormat; }
    static constexpr ITextureVTable kTable{&Width, &Height, &DoubleBufferedTexture::BlitThis,
                                           &DoubleBufferedTexture::ClearThis, &DoubleBufferedTexture::ResetThis, &Sync};
    static constexpr RasterTextureVTable2 kTable2{&GetRaster, &GetRasterFormat};
};

// Only stores the size and format. The rasters and the image are made at the first blit, clear or
// sync, on the render thread.
DoubleBufferedTexture* DoubleBufferedTexture::Create(void* memory, uint32_t width, uint32_t height, uint32_t format) {
    if (memory == nullptr) return nullptr;
    DoubleBufferedTexture* t = new (memory) DoubleBufferedTexture();
    t->m_vTable = &DoubleBufferedTable::kTable;
    t->m_vTable2 = &DoubleBufferedTable::kTable2;
    t->mWidth = width;
    t->mHeight = height;
    t->mFormat = format;
    return t;
}

void DoubleBufferedTexture::CreateRasters(uint32_t width, uint32_t height, uint32_t format) {
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    QV_ASSERT_MSG(mRaster[0] == 0, "DoubleBufferedTexture raster created twice.");
    // mRaster[0] alone stands for "already created", here and in the callers that test it.
    if (mRaster[0] != nullptr) return;
    mFormat = format;
    const char tag[] = "qv::graphics::font::DoubleBufferedTexture::CreateRasters";
    mRaster[0] = NewRaster(width, height, format, tag);
    mRaster[1] = NewRaster(width, height, format, tag);
    const uint32_t imageFormat = ImageFormatOfD3DFormat(format);
    mImage = imageFormat != Image::FORMAT_NA
                 ? Image::CreateImage(Image::Descriptor(width, height, imageFormat), GetAllocator())
                 : nullptr;
    QV_ASSERT_MSG(mImage != 0, "Failed to create an Image buffer.");
    if (mImage) {
        // The size is read back from the image, so one passed here replaces what Create stored,
        // such as the zeros of Create(memory). CheckBlit and the row copy in Sync depend on it
        // matching the image.
        mWidth = mImage->GetWidth();
        mHeight = mImage->GetHeight();
    }
}

// Writes to the CPU image only; the rasters do not change until Sync.
void DoubleBufferedTexture::BlitThis(ITexture* self, const GlyphImage* image, int32_t destU, int32_t destV) {
    DoubleBufferedTexture* t = DoubleBufferedTable::Self(self);
    if (t->mRaster[0] == nullptr) t->CreateRasters(t->mWidth, t->mHeight, t->mFormat);
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    // A blank glyph leaves before mDirty is set and so causes no upload.
    if (image != nullptr && image->mImage == nullptr) return;
    if (t->mImage == nullptr || !CheckBlit(self, image, destU, destV)) return;
    BlitInto(*t->mImage, image, destU, destV);
    FontRenderer* renderer = FontRenderer::GetInstance();
    // Marks the current frame as the one being written, which holds back the swap in GetRaster
    // until the frame number changes.
    t->mWriteFrame = renderer ? renderer->GetFrameNumber() : 0;
    t->mDirty = true;
}

void DoubleBufferedTexture::ClearThis(ITexture* self) {
    DoubleBufferedTexture* t = DoubleBufferedTable::Self(self);
    if (t->mRaster[0] == nullptr) t->CreateRasters(t->mWidth, t->mHeight, t->mFormat);
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    if (t->mImage) std::memset(t->mImage->GetPixelBuffer(), 0, t->mImage->GetPixelBufferSize());
    // Must be set before SyncRaster below, since Sync skips an image that is not dirty.
    t->mDirty = true;
    FontRenderer* renderer = FontRenderer::GetInstance();
    t->mWriteFrame = renderer ? renderer->GetFrameNumber() : 0;
    self->SyncRaster();
}

void DoubleBufferedTexture::ResetThis(ITexture* self) { Release(DoubleBufferedTable::Self(self)); }

// No unlock is needed, because Sync unlocks before it returns. The pointers end up null while size
// and format stay, so a later use creates everything anew.
void DoubleBufferedTexture::Release(DoubleBufferedTexture* t) {
    if (t == nullptr) return;
    Vy::Thread::ScopedLock lock(GetFontLibraryLock());
    AssertRenderThread();
    DeleteRaster(t->mRaster[0]);
    DeleteRaster(t->mRaster[1]);
    if (t->mImage) Image::DestroyImage(t->mImage, GetAllocator());
    t->mImage = nullptr;
}

// --- The glyph cache's page functions ---------------------------------------------------------

ITexture* CreateRasterTexture(uint32_t format, uint32_t width, uint32_t height) {
    FontRenderer* renderer = FontRenderer::GetInstance();
    const char tag[] = "qv::graphics::font::CreateRasterTexture";
    // Tested first, so double buffering wins whatever the threads are. A failed allocation makes
    // Create return null, and the cache gets null.
    if (renderer != nullptr && renderer->IsDoubleBuffered()) {
        return DoubleBufferedTexture::Create(AllocateFontMem(sizeof(DoubleBufferedTexture), 8, tag), width, height,
                                             format);
    }
    // Creating the raster at once asserts the render thread, so this needs update and render
    // thread to be the same and deferring not to be forced.
    if (!RasterizationCommand::GetDeferAlways() && GetRenderThread() == GetUpdateThread()) {
        RasterTexture* t = RasterTexture::Create(AllocateFontMem(sizeof(RasterTexture), 8, tag), width, height, format);
        if (t != nullptr && t->GetOwnRaster() == nullptr) {
            // No raster: the cache gets no page rather than one that draws nothing.
            t->~RasterTexture();
            FreeFontMem(t);
            return nullptr;
        }
        return t;
    }
    // Here a refused raster cannot be noticed yet; it shows only at the first use.
    return DeferredRasterTexture::Create(AllocateFontMem(sizeof(DeferredRasterTexture), 8, tag), width, height,
                                         format);
}

// Null is ignored, so no destroy command is queued without a texture.
void ReleaseRasterTexture(ITexture* texture) {
    if (texture != nullptr)
        RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_DESTROY, nullptr, texture, 0, 0);
}

}  // namespace qv::graphics::font
