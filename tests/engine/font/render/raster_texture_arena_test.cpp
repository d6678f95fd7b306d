// Font raster textures in arenas: a texture and its raster are saved, the
// originals released, and the image loaded into a texture that draws from
// the loaded raster, saves to the same bytes and leaves the raster to the
// arena; a texture whose raster id names anything but a raster refuses the
// load and leaves the image as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/font/font_globals.h"
#include "engine/font/glyph_image.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/raster_texture.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/raster.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/manager.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/engine/font/render/font_arena_support.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

namespace font = qv::graphics::font;
using namespace qv::core::arena;
using qv::graphics::Raster;

// Every test starts from one saved image: SetUp builds a small arena holding a raw block, a raster
// and a texture, and Save writes it into `saved`. Loading works inside the image's own memory and
// rewrites it, so each test loads a private copy made by CopyOf. The entry numbers noted while
// saving still name the same objects after a load, and StoredRasterId uses them to find the one
// word in the texture that refers to the raster. The tests then compare that word, overwrite it,
// or save the loaded arena again and compare bytes.
constexpr uint32_t kArenaId = 0x47a01;
constexpr uint32_t kL8 = 50;

// Images come from std::aligned_alloc, which must be paired with std::free; the default deleter of
// unique_ptr would use delete.
struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Image = std::unique_ptr<uint8_t, AlignedFree>;

// The allocation size is rounded up to a multiple of the 16-byte alignment, as aligned_alloc may
// demand: 100 bytes become (100 + 15) & ~15 = 112. Only the original bytes are copied, so the tail
// of up to 15 bytes is uninitialised and comparisons must stop at the size of the source.
Image CopyOf(const std::vector<uint8_t>& bytes) {
    Image copy(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))));
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

// Receives the arena's output piece by piece; `user` is the vector that Save passes in. The zero
// padding goes in before the data, so a piece of 4 bytes with padding 3 grows the vector by 7.
// With size 0 the data pointer is not touched and may be null.
bool Append(const void* data, uint32_t size, uint32_t padding, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), padding, 0);
    if (size != 0) out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

// Saving takes two passes over a live arena, and each loop has an empty body because the Next call
// does one step and returns false at the end. The first pass must finish before the second starts,
// and the second must run to its end before the arena's objects are used again, since it writes
// the bytes and also restores the references.
std::vector<uint8_t> Save(Arena* arena) {
    std::vector<uint8_t> out;
    ArenaIterator iterator;
    EXPECT_TRUE(Arena::UnfixStart(arena, &iterator, 0));
    while (Arena::UnfixNext(&iterator)) {
    }
    EXPECT_TRUE(Arena::RefixStart(&iterator, Append, &out));
    while (Arena::RefixNext(&iterator)) {
    }
    return out;
}

// Returns the first exported object with this type id, or null when the index runs past the last
// one. The cast is unchecked, so T has to be the class that belongs to `type`.
template <typename T>
T* Exported(Arena* arena, uint32_t type) {
    ExportedObject object;
    for (uint32_t i = 0; arena->GetExportedObjectByIndex(i, &object); ++i)
        if (object.typeId == type) return static_cast<T*>(object.object);
    return nullptr;
}

// The saving happens again for each test, so no test sees an image or an entry number left by
// another.
class RasterTextureArena : public zqtest::GraphicsDeviceTest {
  protected:
    static void SetUpTestSuite() { fonttest::OpenFontArenas(); }

    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        ASSERT_TRUE(qv::graphics::imageoperate::Manager::Initialize());
        font::SetAllocator(nullptr);
        font::SetAllocator(&allocator);
        ASSERT_NE(font::FontRenderer::GetInstance(), nullptr);  // the render thread and the blits' scratch buffer
        // This comes last because the scene needs the device, the image library, the font
        // allocator and the renderer. A fatal failure inside it returns only from SaveScene, but
        // GoogleTest then skips the test body.
        SaveScene();
    }
    void TearDown() override {
        // The renderer goes while the font allocator is still set, so that its blocks return to
        // where they came from; the device is torn down after everything that was started on it.
        font::FontRenderer::ReleaseInstance(true);
        font::SetAllocator(nullptr);
        qv::graphics::imageoperate::Manager::Release();
        GraphicsDeviceTest::TearDown();
    }

    // An 8 x 8 L8 raster and a texture on it with one glyph blitted (and
    // still locked), saved; the originals are released.
    void SaveScene() {
        const uint32_t types[] = {QVOBJECTTYPE_RAW, qv::graphics::QVGOBJECTTYPE_RASTER,
                                  font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE};
        // The counts 3 and 0 size the block and must match those given to WriteArenaSectionsBlock
        // on the next line, or the write would not fit the array.
        alignas(16) static uint8_t sections[ArenaSectionsBlockSize(3, 0)];
        WriteArenaSectionsBlock(sections, kArenaId, types, 3, nullptr, 0);
        const qv::ResourceDescriptor pool(16384, 16);
        const qv::ResourceDescriptor descriptor = Arena::GetResourceDescriptor(8, false, kArenaId, sections, pool);
        qv::Resource memory = qv::GetDefaultAllocator()->Allocate(descriptor, "texture arena");
        Arena* arena = Arena::Initialize(memory, 8, false, kArenaId, sections, pool, nullptr);
        ASSERT_NE(arena, nullptr);

        // A block first, so that the raster's id is not 0.
        const qv::ResourceDescriptor blockDescriptor(16, 4);
        arena->AddObject(arena->Allocate(blockDescriptor), QVOBJECTTYPE_RAW, blockDescriptor);
        const qv::ResourceDescriptor rasterDescriptor(sizeof(Raster), 4);
        const qv::Resource rasterMemory = arena->Allocate(rasterDescriptor);
        Raster* raster = Raster::Initialize(rasterMemory, 8, 8, 1, Raster::TYPE_TEXTURE, kL8);
        ASSERT_NE(raster, nullptr);
        // The entry number is kept because addresses do not survive saving; a loaded arena is
        // asked for the raster by this number.
        rasterEntry = arena->AddObject(rasterMemory, qv::graphics::QVGOBJECTTYPE_RASTER, rasterDescriptor);
        const qv::ResourceDescriptor textureDescriptor = font::RasterTexture::GetResourceDescriptor();
        const qv::Resource textureMemory = arena->Allocate(textureDescriptor);
        font::RasterTexture* texture = font::RasterTexture::Create(textureMemory.GetMainMemory(), raster);
        textureEntry = arena->AddObject(textureMemory, font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE, textureDescriptor);

        texture->Clear();
        font::GlyphImage* glyph = font::GlyphImage::Create(3, 2, qv::graphics::imageoperate::Image::FORMAT_A8);
        // The glyph is 3 bytes wide, but its rows are a pitch apart, so each row is filled
        // separately.
        for (uint32_t y = 0; y < 2; ++y) std::memset(glyph->mImage->GetPixelBuffer() + y * glyph->mImage->GetPitch(0), 0x80, 3);
        // The 3 x 2 glyph placed at (2, 1) covers columns 2 to 4 and rows 1 to 2 of the raster.
        texture->Blit(glyph, 2, 1);
        font::GlyphImage::Destroy(glyph);
        // As the renderer does before it draws: the raster gets the glyphs.
        texture->SyncRaster();

        saved = Save(arena);
        EXPECT_EQ(texture->GetOwnRaster(), raster) << "the live texture gets its raster back";
        arena->Release();
        // The arena was built inside this block, so the block can be freed only after the arena
        // has been released.
        qv::GetDefaultAllocator()->Free(memory);
    }

    // The texture's stored raster id in a pristine copy of the image: the
    // word that a load turns into the raster's reference.
    uint32_t* StoredRasterId(uint8_t* image) {
        // The load is done just to learn where the reference sits: afterwards the texture's word
        // equals the raster's entry reference, and the scan below looks for that value.
        Arena* loaded = Arena::InitializeFromMemoryDump(image, saved.size(), nullptr, GetDefaultArenaGroup());
        if (loaded == nullptr) return nullptr;
        const auto* words = static_cast<const uint32_t*>(loaded->GetEntryObject(textureEntry));
        const uint32_t rasterRef = loaded->GetEntryRef(rasterEntry);
        uint32_t at = 0;
        while (at < sizeof(font::RasterTexture) / 4 && words[at] != rasterRef) ++at;
        // A byte offset is taken instead of a pointer to the loaded object, and it still holds
        // once the image is put back, since the layout is the same.
        const size_t offset = reinterpret_cast<const uint8_t*>(words + at) - image;
        loaded->Release();
        // Undoes what the load did to the image, after the arena living in it has been released.
        // The caller gets stored ids again, not references.
        std::memcpy(image, saved.data(), saved.size());
        if (at == sizeof(font::RasterTexture) / 4) return nullptr;
        // Lets a caller step back from the returned word to the start of the texture.
        rasterWord = at;
        return reinterpret_cast<uint32_t*>(image + offset);
    }

    fonttest::CountingAllocator allocator;
    std::vector<uint8_t> saved;
    uint32_t textureEntry = 0;
    uint32_t rasterEntry = 0;
    uint32_t rasterWord = 0;  // the raster id's word in the texture
};

TEST_F(RasterTextureArena, LoadedTextureDrawsFromTheLoadedRasterAndSavesTheSameBytes) {
    Image image = CopyOf(saved);
    Arena* arena = Arena::InitializeFromMemoryDump(image.get(), saved.size(), nullptr, GetDefaultArenaGroup());
    ASSERT_NE(arena, nullptr);
    auto* texture = Exported<font::RasterTexture>(arena, font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE);
    auto* raster = Exported<Raster>(arena, qv::graphics::QVGOBJECTTYPE_RASTER);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(texture->GetRaster(), raster);
    EXPECT_EQ(texture->GetRasterFormat(), kL8);
    EXPECT_EQ(texture->GetWidth(), 8u);
    EXPECT_FALSE(texture->IsLocked());

    // The glyph's coverage came through as luminance.
    qv::graphics::LockedRaster locked;
    ASSERT_NE(raster->Lock(qv::graphics::QVGRASTERLOCK_READ, 0, locked), nullptr);
    const auto* pixels = static_cast<const uint8_t*>(locked.pixels);
    // The first two reads are opposite corners of the glyph, (2, 1) and (4, 2). The next two lie
    // one texel outside it, to the right at (5, 1) and below at (2, 3), so a shifted or stretched
    // glyph would fail.
    EXPECT_EQ(pixels[1 * locked.rowPitch + 2], 0x80);
    EXPECT_EQ(pixels[2 * locked.rowPitch + 4], 0x80);
    EXPECT_EQ(pixels[1 * locked.rowPitch + 5], 0x00);
    EXPECT_EQ(pixels[3 * locked.rowPitch + 2], 0x00);
    raster->Unlock(locked);

    // This arena lives at another address than the first, so equal bytes show that references were
    // turned back into ids and that no address reached the output.
    EXPECT_EQ(Save(arena), saved);

    // A reset forgets the raster; the arena still owns and releases it.
    texture->Reset();
    EXPECT_EQ(texture->GetOwnRaster(), nullptr);
    EXPECT_EQ(raster->GetWidth(), 8u);
    arena->Release();
}

TEST_F(RasterTextureArena, StoredTextureHoldsOnlyItsRasterId) {
    Image image = CopyOf(saved);
    uint32_t* stored = StoredRasterId(image.get());
    ASSERT_NE(stored, nullptr);
    // The id names the saving arena's own slot, and the entry is not 0, so this word cannot be
    // confused with the zero words checked below.
    EXPECT_EQ(*stored, MakeObjectId(kArenaSlotSelf, rasterEntry));
    // Tables, ownership and lock state are stored as 0.
    const uint32_t* object = stored - rasterWord;
    for (uint32_t i = 0; i < sizeof(font::RasterTexture) / 4; ++i)
        if (i != rasterWord) {
            EXPECT_EQ(object[i], 0u) << "word " << i;
        }
}

TEST_F(RasterTextureArena, RasterIdsThatNameNoRasterAreRefused) {
    struct Case {
        const char* what;
        uint32_t id;  // 0: keep
        bool loads;
    };
    // The arena has three objects, so entry 200 is out of range. The null id is the one case that
    // loads, and it gives a texture without a raster.
    const Case cases[] = {
        {"the texture itself", MakeObjectId(kArenaSlotSelf, textureEntry), false},
        {"an entry past the dictionary", MakeObjectId(kArenaSlotSelf, 200), false},
        {"an arena slot that is not there", MakeObjectId(9, 0), false},
        {"no raster", kNullObjectId, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image = CopyOf(saved);
        uint32_t* stored = StoredRasterId(image.get());
        ASSERT_NE(stored, nullptr);
        *stored = c.id;
        // Taken after the id is overwritten: a refused load has to leave the changed image alone,
        // so `saved` would be the wrong thing to compare with.
        const std::vector<uint8_t> before(image.get(), image.get() + saved.size());
        zqtest::DispatchCapture quiet;
        Arena* arena = Arena::InitializeFromMemoryDump(image.get(), saved.size(), nullptr, GetDefaultArenaGroup());
        EXPECT_EQ(arena != nullptr, c.loads);
        if (arena == nullptr) {
            EXPECT_EQ(std::memcmp(image.get(), before.data(), before.size()), 0) << "a refused image stays as it was";
            continue;
        }
        auto* texture = Exported<font::RasterTexture>(arena, font::RasterTexture::QVGOBJECTTYPE_RASTERTEXTURE);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetOwnRaster(), nullptr);
        arena->Release();
    }
}

}  // namespace
