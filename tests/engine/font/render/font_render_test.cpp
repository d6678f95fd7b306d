// Raster textures, the font renderer and compiled draw lists on a started
// graphics device of the recording back end.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/font/glyph_image.h"
#include "engine/font/render/compiled_draw_list.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/glyph_blit.h"
#include "engine/font/render/raster_texture.h"
#include "engine/font/text_draw_list.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/shader_code.h"
#include "engine/graphics/shaders/shader_device.h"
#include "engine/graphics/shaders/shader_state_mapping.h"
#include "engine/font/render/font_shaders.h"
#include "engine/font/render/font_state_arena.h"
#include "tests/engine/font/render/font_arena_support.h"
#include "engine/imageoperate/manager.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/temp_path.h"

namespace {

namespace font = qv::graphics::font;
using d3d9::Call;
using font::FontRenderer;
using font::RenderInfo;
using qv::graphics::Raster;
using qv::graphics::imageoperate::Image;

// SetUp gives this id to the test's shader and binds it to both state mappings, so glyphs from L8
// pages and from colour pages reach the same CountingDispatch.
constexpr uint32_t kFontShaderId = 0x80000042;

// Fixture that brings up the device, the image library, a counting allocator, a counting shader
// and the font renderer, and opens a scene for each test. Tests put the textures they make in
// textures and give back every other block themselves, because TearDown turns each block the
// allocator still holds into a failure.
class FontRenderTest : public zqtest::GraphicsDeviceTest {
  protected:
    // GoogleTest runs this once per suite. FontDrawing inherits it, so one process that runs both
    // suites calls OpenFontArenas twice.
    static void SetUpTestSuite() { fonttest::OpenFontArenas(); }
    // Static because the shader calls back through a plain function that gets no fixture pointer.
    // It outlives a test, so SetUp resets it to zero.
    static inline int shaderDispatches = 0;
    static bool CountingDispatch(qv::graphics::Shader*, const qv::graphics::Mesh*) {
        ++shaderDispatches;
        return true;
    }

    // The order matters: the allocator is installed before the renderer is made, so that the
    // renderer's blocks are counted, and the shader ids are bound before GetInstance, so that
    // states are built with the test's shader.
    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        ASSERT_TRUE(qv::graphics::imageoperate::Manager::Initialize());
        font::SetAllocator(nullptr);
        font::SetAllocator(&allocator);
        shaderDispatches = 0;
        shader.Initialize(kFontShaderId, CountingDispatch);
        font::CompiledStateMgr::SetShaderId(0, kFontShaderId);
        font::CompiledStateMgr::SetShaderId(1, kFontShaderId);
        qv::graphics::DirectDispatch::Initialize();
        renderer = FontRenderer::GetInstance();
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(qv::graphics::Device::SceneBegin());
    }
    // Undoes SetUp from the outside in. Textures and renderer go first, the leak check follows
    // once they have returned their memory, and the allocator is taken out after the check has
    // read its tags.
    void TearDown() override {
        qv::graphics::Device::SceneEnd();
        for (font::ITexture* t : textures) font::ReleaseRasterTexture(t);
        FontRenderer::ReleaseInstance(true);
        // A test that stops early on an ASSERT may leave this global switch on, which would make
        // the next test's pages deferred.
        font::RasterizationCommand::SetDeferAlways(false);
        // The active state holds bare pointers to a camera and to the fixture's shader member.
        // They are cleared before the shader is released, so that no later test sees the old
        // objects.
        qv::graphics::D3D9ActiveState::m_currentCamera = nullptr;
        qv::graphics::D3D9ActiveState::m_shader = nullptr;
        shader.Release();
        // tags holds an entry for each block not yet given back, so a forgotten glyph, draw list
        // or image is reported here under its allocation tag.
        for (const auto& [p, tag] : allocator.tags) ADD_FAILURE() << "leaked block: " << tag;
        font::SetAllocator(nullptr);
        qv::graphics::imageoperate::Manager::Release();
        GraphicsDeviceTest::TearDown();
    }
    // Makes a square page and hands it to textures, so TearDown releases it and the test must not.
    font::RasterTexture* Page(uint32_t size, uint32_t format) {
        font::ITexture* t = font::CreateRasterTexture(format, size, size);
        textures.push_back(t);
        return static_cast<font::RasterTexture*>(t);
    }
    // Makes a coverage glyph with one value throughout. The caller owns it and returns it with
    // GlyphImage::Destroy once it is blitted.
    font::GlyphImage* Glyph(uint32_t w, uint32_t h, uint8_t value) {
        font::GlyphImage* g = font::GlyphImage::Create(int32_t(w), int32_t(h), Image::FORMAT_A8);
        // Filled row by row, since the pitch may be larger than w; a single memset of w * h bytes
        // would then miss part of the glyph.
        for (uint32_t y = 0; y < h; ++y)
            std::memset(g->mImage->GetPixelBuffer() + y * g->mImage->GetPitch(0), value, w);
        g->width = int32_t(w);
        g->height = int32_t(h);
        return g;
    }
    // Reads a texel through a fresh lock (after the texture synced).
    uint32_t Texel(font::RasterTextureTables* t, uint32_t x, uint32_t y) {
        // Blit may leave the page locked with its writes pending, so the sync has to come before
        // the read lock below.
        t->SyncRaster();
        Raster* raster = t->GetRaster();
        qv::graphics::LockedRaster locked;
        EXPECT_NE(raster->Lock(qv::graphics::QVGRASTERLOCK_READ, 0, locked), nullptr);
        const uint32_t bpp = font::GlyphTextureBytesPerPixel(raster->GetFormat());
        // Zeroed first because a texel may be narrower than four bytes: an L8 texel fills the low
        // byte alone, and an A4R4G4B4 texel the low two, so the result compares directly with
        // values such as 200 or 0xFFFF.
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(locked.pixels) + y * locked.rowPitch + x * bpp, bpp);
        raster->Unlock(locked);
        return v;
    }
    // Describes a 4 by 4 glyph on screen, taken from texels texX to texX + 4 of the page's top
    // four rows. Corners run top left, top right, bottom left, bottom right. Red is the colour's
    // low byte, so 0xFF0000FF is opaque red. Fields not set here stay zero.
    static RenderInfo Record(font::ITexture* t, float x, float y, uint16_t texX, uint32_t color = 0xFFFFFFFF) {
        RenderInfo r{};
        const float xs[4] = {x, x + 4, x, x + 4}, ys[4] = {y, y, y + 4, y + 4};
        std::memcpy(r.cornerX, xs, sizeof xs);
        std::memcpy(r.cornerY, ys, sizeof ys);
        r.texLeft = texX;
        r.texRight = uint16_t(texX + 4);
        r.texTop = 0;
        r.texBottom = 4;
        r.texture = t;
        r.color = color;
        return r;
    }

    // Serves the font library and the target images of the RenderToImage tests. It counts requests
    // and keeps a tag per live block.
    fonttest::CountingAllocator allocator;
    qv::graphics::Shader shader;
    FontRenderer* renderer = nullptr;
    // Textures that TearDown gives back through ReleaseRasterTexture, whether they came from Page
    // or were made by the test itself.
    std::vector<font::ITexture*> textures;
};

TEST_F(FontRenderTest, InstanceInitialisesTheLibraryAndRegistersItself) {
    EXPECT_TRUE(font::IsInitted());
    EXPECT_EQ(font::GetRenderer(), renderer);
    EXPECT_EQ(FontRenderer::GetInstance(), renderer);
    EXPECT_FALSE(renderer->IsDoubleBuffered());
    EXPECT_EQ(renderer->GetFrameNumber(), 0u);
    zqtest::DispatchCapture capture;
    renderer->BatchStart();
    // The second start is reported through the assertion text but does not nest: the single
    // BatchEnd below leaves the renderer outside a batch.
    renderer->BatchStart();
    EXPECT_TRUE(capture.Reported("!mInBatch"));
    renderer->BatchEnd();
    EXPECT_FALSE(renderer->InBatch());
    // Releasing a null list is allowed and has no effect that the test must undo.
    renderer->ReleaseDrawList(nullptr);
}

TEST_F(FontRenderTest, CoverageBecomesLuminanceOnL8AndAlphaOnA4R4G4B4) {
    font::RasterTexture* l8 = Page(64, font::kD3DFormatL8);
    font::RasterTexture* argb = Page(64, font::kD3DFormatA4R4G4B4);
    ASSERT_NE(l8->GetOwnRaster(), nullptr);
    font::GlyphImage* coverage = Glyph(3, 3, 200);
    // A4R4G4B4 keeps four bits of alpha, so 0xF0 becomes 0xF. With white in the other three
    // channels the texel reads 0xFFFF.
    font::GlyphImage* solid = Glyph(3, 3, 0xF0);
    l8->Blit(coverage, 5, 6);
    argb->Blit(solid, 0, 0);
    EXPECT_EQ(Texel(l8, 5, 6), 200u);
    // The glyph is three texels wide and starts at x 5, so it fills 5 to 7, and x 8 is the first
    // column beyond it.
    EXPECT_EQ(Texel(l8, 8, 6), 0u) << "only where the glyph went";
    EXPECT_EQ(Texel(argb, 1, 1), 0xFFFFu) << "alpha F of white";
    font::GlyphImage::Destroy(coverage);
    font::GlyphImage::Destroy(solid);
}

TEST_F(FontRenderTest, GlyphsReachEveryPageFormatThroughTheImageLibrary) {
    // Only formats with an alpha channel say so.
    struct Case {
        uint32_t d3dFormat;
        bool alpha;
    };
    for (const Case c : {Case{font::kD3DFormatL8, false}, Case{font::kD3DFormatA8, true},
                         Case{font::kD3DFormatA4R4G4B4, true}, Case{font::kD3DFormatA8R8G8B8, true},
                         Case{23 /* R5G6B5 */, false}, Case{22 /* X8R8G8B8 */, false},
                         Case{25 /* A1R5G5B5 */, true}, Case{51 /* A8L8 */, true}}) {
        EXPECT_EQ(font::D3DFormatHasAlpha(c.d3dFormat), c.alpha) << c.d3dFormat;
    }
    EXPECT_FALSE(font::IsGlyphTextureFormat(827611204 /* DXT1 */));

    // Coverage on a page without alpha shows as grey; with alpha as white of that alpha.
    font::RasterTexture* r565 = Page(16, 23);
    font::RasterTexture* a1555 = Page(16, 25);
    font::GlyphImage* full = Glyph(2, 2, 255);
    font::GlyphImage* none = Glyph(2, 2, 0);
    r565->Blit(full, 4, 4);
    a1555->Blit(full, 0, 0);
    a1555->Blit(none, 2, 0);
    EXPECT_EQ(Texel(r565, 5, 5), 0xFFFFu);
    EXPECT_EQ(Texel(r565, 0, 0), 0u) << "only where the glyph went";
    EXPECT_EQ(Texel(a1555, 1, 1), 0xFFFFu);
    // 0x8000 is the alpha bit of A1R5G5B5. The colour bits are masked off, so a transparent texel
    // may hold whatever colour the blit leaves there.
    EXPECT_EQ(Texel(a1555, 3, 1) & 0x8000u, 0u) << "no coverage, no alpha";
    uint8_t argb[4];
    // ReadTexelARGB works on the locked memory directly, so the pending blits must be synced
    // before this lock, just as Texel does.
    r565->SyncRaster();
    Raster* raster = r565->GetRaster();
    qv::graphics::LockedRaster locked;
    ASSERT_NE(raster->Lock(qv::graphics::QVGRASTERLOCK_READ, 0, locked), nullptr);
    font::ReadTexelARGB(static_cast<const uint8_t*>(locked.pixels), locked.rowPitch, 23, 5, 5, argb);
    raster->Unlock(locked);
    // The first byte is alpha. R5G6B5 stores none, and the texel reads back as fully opaque.
    EXPECT_EQ(argb[0], 255);
    EXPECT_EQ(argb[1], 255);
    font::GlyphImage::Destroy(full);
    font::GlyphImage::Destroy(none);
}

TEST_F(FontRenderTest, FontStatesLoadFromTheirArenasWithTheirCompiledShaders) {
    // No shader set for the mappings: the states the product draws with.
    font::CompiledStateMgr::Release();
    // The states name the device's default shader (and the third arena
    // below the test's shader), whose handles live as long as those shaders:
    // take them first so that only the font's own count.
    qv::graphics::ObjectRef::HandleOf(qv::graphics::D3D9GetDefaultShader());
    qv::graphics::ObjectRef::HandleOf(&shader);
    const uint32_t handlesBefore = qv::graphics::ObjectRef::NumHeld();
    // Set after Release and before Initialize, so that the states built by the lookups below see
    // id 0 and not the test's shader.
    font::CompiledStateMgr::SetShaderId(0, 0);
    font::CompiledStateMgr::SetShaderId(1, 0);
    font::CompiledStateMgr::Initialize();
    // Initialize loads no arena; a state's arena is loaded the first time its mapping is asked
    // for. L8 uses mapping 0 and A4R4G4B4 mapping 1.
    auto* luminance = static_cast<qv::graphics::EmbeddedState*>(font::CompiledStateMgr::GetCompiledState(font::kD3DFormatL8));
    auto* colour = static_cast<qv::graphics::EmbeddedState*>(font::CompiledStateMgr::GetCompiledState(font::kD3DFormatA4R4G4B4));
    ASSERT_NE(luminance, nullptr);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(font::CompiledStateMgr::GetCompiledState(0x99), &*colour) << "any other format takes mapping 1";

    // Each state is the compiled state of a loaded arena that also holds the
    // shaders' code and objects, in that order.
    ASSERT_EQ(font::CompiledStateMgr::GetNumArenasUsed(), 2u);
    const uint32_t expectedTypes[] = {qv::graphics::QVGOBJECTTYPE_SHADERCODE, qv::graphics::QVGOBJECTTYPE_VERTEXSHADER,
                                      qv::graphics::QVGOBJECTTYPE_SHADERCODE, qv::graphics::QVGOBJECTTYPE_PIXELSHADER,
                                      qv::graphics::QVGOBJECTTYPE_COMPILEDSTATE};
    // Indexed by slot, so the loop compares the L8 state with slot 0 and the colour state with
    // slot 1.
    const void* states[2] = {luminance, colour};
    const qv::graphics::PixelShader* pixels[2] = {};
    for (uint32_t slot = 0; slot < 2; ++slot) {
        qv::core::arena::Arena* arena = font::CompiledStateMgr::GetArena(slot);
        ASSERT_NE(arena, nullptr);
        EXPECT_EQ(arena->GetArenaId(), font::kFontStateArenaIds[slot]);
        EXPECT_EQ(arena->GetArenaGroup(), nullptr) << "taken out of the default group";
        std::vector<uint32_t> types;
        qv::core::arena::ExportedObject object;
        // The lookup fails past the last exported object, which ends the loop. Raw memory entries
        // are skipped, because the expected list names graphics objects alone.
        for (uint32_t i = 0; arena->GetExportedObjectByIndex(i, &object); ++i)
            if (object.typeId != qv::core::arena::QVOBJECTTYPE_RAW) types.push_back(object.typeId);
        EXPECT_EQ(types, std::vector<uint32_t>(std::begin(expectedTypes), std::end(expectedTypes)));
        auto* state = static_cast<const qv::graphics::EmbeddedState*>(states[slot]);
        // Shader data 1 is the vertex shader and 2 the pixel shader. The casts are unchecked, so
        // the indexes must match the types.
        auto* vertex = static_cast<const qv::graphics::VertexShader*>(state->D3D9GetShaderData(1));
        pixels[slot] = static_cast<const qv::graphics::PixelShader*>(state->D3D9GetShaderData(2));
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(pixels[slot], nullptr);
        EXPECT_EQ(vertex->GetCode()->GetVersion(), 0xFFFE0101u);       // vs_1_1
        EXPECT_EQ(pixels[slot]->GetCode()->GetVersion(), 0xFFFF0101u);  // ps_1_1
        EXPECT_TRUE(state->HasShaderState(300));
        EXPECT_TRUE(state->HasShaderState(301));
    }
    EXPECT_NE(pixels[0]->GetCode()->GetBytecodeSize(), 0u);
    // Compared over the shorter of the two codes, so that neither is read past its end.
    EXPECT_NE(std::memcmp(pixels[0]->GetCode()->GetBytecode(), pixels[1]->GetCode()->GetBytecode(),
                          std::min(pixels[0]->GetCode()->GetBytecodeSize(), pixels[1]->GetCode()->GetBytecodeSize())),
              0)
        << "a pixel shader per mapping";
    // L8 pages give coverage: the alpha is the luminance times the colour's.
    EXPECT_NE(std::string(font::FontPixelShaderText(0)).find("Out.color.w = page.y * In.color.w"), std::string::npos);

    // A third arena has no slot: refused and released.
    font::FontArenaImage third = font::MakeFontStateArenaImage(1, kFontShaderId, font::CompiledStateMgr::GetVertexFormat());
    ASSERT_NE(third.bytes, nullptr);
    {
        zqtest::DispatchCapture capture;
        // Two slots are taken, so this load returns null and the count below stays at 2. The image
        // bytes remain the test's to free.
        EXPECT_EQ(font::CompiledStateMgr::Dx9InitializeArena(third.bytes, third.size), nullptr);
        EXPECT_TRUE(capture.ReportedMessage("Exceeded the maximum number of arenas available (2)"));
    }
    EXPECT_EQ(font::CompiledStateMgr::GetNumArenasUsed(), 2u);
    font::FreeFontArenaImage(third);

    // The loaded states must hold handles of their own here; without this check, the equality
    // after Release would also pass if they had never taken one.
    EXPECT_GT(qv::graphics::ObjectRef::NumHeld(), handlesBefore);
    font::CompiledStateMgr::Release();
    EXPECT_EQ(font::CompiledStateMgr::GetNumArenasUsed(), 0u);
    EXPECT_EQ(qv::graphics::ObjectRef::NumHeld(), handlesBefore) << "the shaders and their code gave their handles back";
    // Puts back the ids that SetUp chose, again between Release and Initialize, so the renderer is
    // left with the fixture's shader when TearDown runs.
    font::CompiledStateMgr::SetShaderId(0, kFontShaderId);
    font::CompiledStateMgr::SetShaderId(1, kFontShaderId);
    font::CompiledStateMgr::Initialize();
}

TEST_F(FontRenderTest, CutArenaImagesGiveNoFontState) {
    font::FontArenaImage image = font::MakeFontStateArenaImage(0, kFontShaderId, font::CompiledStateMgr::GetVertexFormat());
    ASSERT_NE(image.bytes, nullptr);
    // A byte copy taken before the load attempts, to show afterwards that a refused load did not
    // alter the image in place.
    std::vector<uint8_t> saved(static_cast<uint8_t*>(image.bytes), static_cast<uint8_t*>(image.bytes) + image.size);
    const uint32_t used = font::CompiledStateMgr::GetNumArenasUsed();
    // Too short for its own record.
    zqtest::DispatchCapture capture;
    // The buffer is whole and just the size passed is short, so the loader has to refuse by the
    // size it is told. A null image of size 0 is refused in the same way.
    EXPECT_EQ(font::CompiledStateMgr::Dx9InitializeArena(image.bytes, 64), nullptr);
    EXPECT_EQ(font::CompiledStateMgr::Dx9InitializeArena(nullptr, 0), nullptr);
    EXPECT_EQ(std::memcmp(image.bytes, saved.data(), saved.size()), 0) << "a refused image stays as it was";
    EXPECT_EQ(font::CompiledStateMgr::GetNumArenasUsed(), used);
    font::FreeFontArenaImage(image);
}

// A font state that cannot be loaded (here: both arena slots already hold
// arenas) is reported once; later uses neither build its arena again nor
// report it again, until the states are released.
TEST_F(FontRenderTest, AFontStateThatFailsToLoadIsReportedOnceNotRebuiltAtEveryUse) {
    // Release empties both slots, which the test's own arenas then fill. Without it, states loaded
    // earlier could already hold a slot.
    font::CompiledStateMgr::Release();
    font::CompiledStateMgr::Initialize();
    font::FontArenaImage images[2];
    for (uint32_t slot = 0; slot < 2; ++slot) {
        // Both images are for mapping 1, so mapping 0 has no state and finds no free slot when it
        // is first asked for.
        images[slot] = font::MakeFontStateArenaImage(1, kFontShaderId, font::CompiledStateMgr::GetVertexFormat());
        ASSERT_NE(font::CompiledStateMgr::Dx9InitializeArena(images[slot].bytes, images[slot].size), nullptr);
    }
    zqtest::DispatchCapture capture;
    EXPECT_EQ(font::CompiledStateMgr::GetCompiledState(font::kD3DFormatL8), nullptr);
    // Read after the first failure, whose own attempt may allocate. From here on the three further
    // lookups must not make a single request.
    const int requests = allocator.requests;
    for (int use = 0; use < 3; ++use) EXPECT_EQ(font::CompiledStateMgr::GetCompiledState(font::kD3DFormatL8), nullptr);
    EXPECT_EQ(allocator.requests, requests) << "no arena is built again";
    EXPECT_EQ(std::count(capture.messages.begin(), capture.messages.end(),
                         std::string("The font state of mapping 0 cannot be loaded\n")),
              1);
    // Release comes before the images are freed, because the arenas in the slots were loaded from
    // those bytes. It also clears the remembered failure, which is why the lookup at the end
    // succeeds.
    font::CompiledStateMgr::Release();
    for (font::FontArenaImage& image : images) font::FreeFontArenaImage(image);
    font::CompiledStateMgr::Initialize();
    EXPECT_NE(font::CompiledStateMgr::GetCompiledState(font::kD3DFormatL8), nullptr) << "tried again after a release";
}

// A colour glyph on an L8 page becomes the image library's luminance of
// its colour (its movers' weights and rounding), as the blend converts it.
TEST_F(FontRenderTest, ColourGlyphsTakeTheImageLibrarysLuminanceOnL8Pages) {
    font::RasterTexture* page = Page(16, font::kD3DFormatL8);
    const uint32_t colours[] = {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF808080};
    // Pure green gives (151 * 255 + 128) >> 8 = 38633 >> 8 = 150. The weights add up to 256, so a
    // grey keeps its value: 128 * 256 + 128 = 32896, and 32896 >> 8 = 128.
    const uint32_t expected[] = {150, 77, 28, 128};  // (77 r + 151 g + 28 b + 128) >> 8
    for (uint32_t i = 0; i < 4; ++i) {
        font::GlyphImage* g = font::GlyphImage::Create(1, 1, Image::FORMAT_A8R8G8B8);
        std::memcpy(g->mImage->GetPixelBuffer(), &colours[i], 4);
        g->width = g->height = 1;
        // Each glyph is one texel at x = i, so the four results lie side by side in row 0 and are
        // read back with the same index.
        page->Blit(g, int32_t(i), 0);
        font::GlyphImage::Destroy(g);
    }
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Texel(page, i, 0), expected[i]) << std::hex << colours[i];
}

TEST_F(FontRenderTest, BlitsStayInsideTheTextureAndKeepOneLockUntilSync) {
    font::RasterTexture* page = Page(16, font::kD3DFormatL8);
    font::GlyphImage* blank = font::GlyphImage::Create(0, 0, Image::FORMAT_NA);
    page->Blit(blank, 0, 0);
    EXPECT_FALSE(page->IsLocked()) << "a blank glyph leaves the lock alone";
    font::GlyphImage::Destroy(blank);

    // Taken as a base, so that the check below counts the locks of the two blits and not those
    // made before them.
    const uint32_t locks = Count(Call::LockRect);
    font::GlyphImage* a = Glyph(4, 4, 9);
    font::GlyphImage* b = Glyph(4, 4, 9);
    // 12 + 4 = 16 equals the page width, so the blit is accepted; the refused one further down
    // starts at 13 and would end at 17.
    page->Blit(a, 12, 0);  // the right edge meets the texture's
    page->Blit(b, 0, 4);
    EXPECT_TRUE(page->IsLocked());
    page->SyncRaster();
    // Both blits shared one lock, and the sync ended it, so locks and unlocks balance.
    EXPECT_EQ(Count(Call::LockRect) - locks, 1u);
    EXPECT_EQ(Count(Call::UnlockRect), Count(Call::LockRect));

    zqtest::DispatchCapture capture;
    page->Blit(a, 13, 0);
    EXPECT_TRUE(capture.ReportedMessage("Rectangle crosses raster right edge (13 + 4 > 16)."));
    page->SyncRaster();
    EXPECT_EQ(Texel(page, 15, 0), 9u) << "the refused blit wrote nothing";
    font::GlyphImage::Destroy(a);
    font::GlyphImage::Destroy(b);
}

TEST_F(FontRenderTest, DeferredTexturesMakeTheirRasterOnFirstUse) {
    // A global switch: textures created while it is on put off making their raster. It is set back
    // at the end of the test.
    font::RasterizationCommand::SetDeferAlways(true);
    font::ITexture* t = font::CreateRasterTexture(font::kD3DFormatL8, 100, 300);
    textures.push_back(t);
    auto* deferred = static_cast<font::RasterTextureTables*>(t);
    // Sizes are rounded up to powers of two, 100 to 128 and 300 to 512, and are known before the
    // raster exists.
    EXPECT_EQ(t->GetWidth(), 128u);
    EXPECT_EQ(t->GetHeight(), 512u);
    EXPECT_EQ(deferred->GetRasterFormat(), font::kD3DFormatL8) << "before the raster exists";
    // GetOwnRaster reports what is there and creates nothing, so it can show that the raster is
    // still absent; GetRaster, used after the blit, must return one.
    EXPECT_EQ(static_cast<font::RasterTexture*>(t)->GetOwnRaster(), nullptr);
    font::GlyphImage* g = Glyph(2, 2, 1);
    t->Blit(g, 0, 0);
    font::GlyphImage::Destroy(g);
    Raster* raster = deferred->GetRaster();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->GetWidth(), 128u);
    EXPECT_EQ(raster->GetHeight(), 512u);
    font::RasterizationCommand::SetDeferAlways(false);
}

TEST_F(FontRenderTest, DoubleBufferedTexturesDrawFromTheRasterTheyWrote) {
    renderer->SetDoubleBuffered(false);
    // Taken from the font library's allocator, because TearDown releases the texture through the
    // library and the leak check covers it.
    void* memory = font::AllocateFontMem(sizeof(font::DoubleBufferedTexture), 8, "double");
    font::DoubleBufferedTexture* t = font::DoubleBufferedTexture::Create(memory, 32, 32, font::kD3DFormatL8);
    textures.push_back(t);
    font::GlyphImage* g = Glyph(2, 2, 77);
    t->Blit(g, 1, 1);
    font::GlyphImage::Destroy(g);
    // Drawing must use the raster at the write index, the one that received the latest glyphs, or
    // the text would lag behind the blits.
    EXPECT_EQ(t->GetRaster(), t->GetRasterAt(t->GetWriteIndex()));
    EXPECT_EQ(Texel(t, 1, 1), 77u) << "the sync copied the image into the raster";
}

TEST_F(FontRenderTest, ParallelCameraMapsPixelsToTheViewport) {
    alignas(16) unsigned char cameraMemory[sizeof(qv::graphics::Camera)];
    qv::graphics::Camera* camera = qv::graphics::Camera::Initialize(cameraMemory, sizeof cameraMemory);
    camera->SetProjectionType(qv::graphics::Camera::PROJECTION_PARALLEL);
    camera->SetViewport(0, 0, 640, 480);
    camera->SetNearClip(1.0f);
    camera->SetFarClip(11.0f);
    qv::graphics::D3D9ActiveState::m_currentCamera = camera;
    qv::math::Matrix44Affine transform = qv::math::GetMatrix44Affine_Identity();
    // The fourth element makes the translation row homogeneous. The third puts the text at depth
    // 1, which equals the near clip, so the depth after projection comes out as 0.
    transform.GetWAxis().SetElement(3, 1.0f);
    transform.GetWAxis().SetElement(2, 1.0f);  // at the near plane
    float m[4][4];
    ASSERT_TRUE(font::ComputeFontMatrix(transform, 1, m));
    // Multiplies the row vector (x, y, 0, 1) by m. The checks then divide by the fourth component
    // to get clip space positions.
    auto apply = [&](float x, float y, float out[4]) {
        for (int c = 0; c < 4; ++c) out[c] = x * m[0][c] + y * m[1][c] + 0.0f * m[2][c] + m[3][c];
    };
    float p[4];
    apply(0, 0, p);
    // Pixel x runs from -1 at 0 to 1 at 640, while y is turned over: 0 is the top at 1, and 480
    // the bottom at -1.
    EXPECT_NEAR(p[0] / p[3], -1.0f, 1e-5);
    EXPECT_NEAR(p[1] / p[3], 1.0f, 1e-5);
    EXPECT_NEAR(p[2] / p[3], 0.0f, 1e-5) << "at the near plane";
    apply(640, 480, p);
    EXPECT_NEAR(p[0] / p[3], 1.0f, 1e-5);
    EXPECT_NEAR(p[1] / p[3], -1.0f, 1e-5);

    // The camera lives in this function's stack buffer, so the global pointer must be cleared
    // before the test returns. The clearing also sets up the failure case below.
    qv::graphics::D3D9ActiveState::m_currentCamera = nullptr;
    EXPECT_FALSE(font::ComputeFontMatrix(transform, 1, m)) << "pixels need a camera";
}

// Adds a 640 by 480 parallel camera and an identity transform, so that record coordinates are
// pixels. The base TearDown clears the current camera.
class FontDrawing : public FontRenderTest {
  protected:
    void SetUp() override {
        FontRenderTest::SetUp();
        // Static, so the camera's memory outlives SetUp. The one buffer serves every test of the
        // suite and is initialised afresh for each.
        alignas(16) static unsigned char cameraMemory[sizeof(qv::graphics::Camera)];
        camera = qv::graphics::Camera::Initialize(cameraMemory, sizeof cameraMemory);
        camera->SetProjectionType(qv::graphics::Camera::PROJECTION_PARALLEL);
        camera->SetViewport(0, 0, 640, 480);
        qv::graphics::D3D9ActiveState::m_currentCamera = camera;
        identity = qv::math::GetMatrix44Affine_Identity();
        identity.GetWAxis().SetElement(3, 1.0f);
    }
    qv::graphics::Camera* camera = nullptr;
    qv::math::Matrix44Affine identity;
};

TEST_F(FontDrawing, RecordsWithoutTexturesDrawNothing) {
    const RenderInfo records[2] = {Record(nullptr, 0, 0, 0), Record(nullptr, 8, 0, 0)};
    // A base count, since the fixture's own start may already have set render states.
    const uint32_t states = Count(Call::SetRenderState);
    renderer->BatchStart();
    renderer->Render(records, 2, identity, 0xFFFFFFFF, 1, 3);
    renderer->BatchEnd();
    EXPECT_EQ(Count(Call::DrawPrimitive), 0u);
    EXPECT_EQ(Count(Call::SetRenderState), states) << "no state uploaded";
}

TEST_F(FontDrawing, RecordsAreDrawnPageByPage) {
    font::RasterTexture* a = Page(64, font::kD3DFormatL8);
    font::RasterTexture* b = Page(64, font::kD3DFormatL8);
    // The page order is A, B, A. Drawing record by record would need three draws; gathering by
    // page needs two, the first with both A glyphs and the last with B's single glyph, two
    // triangles.
    const RenderInfo records[3] = {Record(a, 0, 0, 0), Record(b, 8, 0, 0), Record(a, 16, 0, 4)};
    zqtest::DispatchCapture capture;
    renderer->Render(records, 3, identity, 0xFFFFFFFF, 1, 3);  // outside a batch: reported, drawn all the same
    EXPECT_TRUE(capture.ReportedMessage("Must be inside a BatchStart/BatchEnd pair in order to render."));
    EXPECT_EQ(Count(Call::DrawPrimitive), 2u) << "all A records in one draw, then B";
    EXPECT_EQ(shaderDispatches, 2);
    EXPECT_EQ(qv::graphics::Mesh::D3D9GetLastPrimitiveCount(), 2u) << "B's one glyph";
}

TEST_F(FontDrawing, CompiledListsBatchByPageAndColour) {
    font::RasterTexture* a = Page(64, font::kD3DFormatL8);
    const RenderInfo sameColour[2] = {Record(a, 0, 0, 0), Record(a, 8, 0, 4)};
    font::CompiledDrawList one(sameColour, 2);
    EXPECT_EQ(one.GetNumBatches(), 1);
    // The same page and places as before, with the colours alone differing, so the split into two
    // batches comes from the colour.
    const RenderInfo twoColours[2] = {Record(a, 0, 0, 0, 0xFF0000FF), Record(a, 8, 0, 4, 0xFF00FF00)};
    font::CompiledDrawList two(twoColours, 2);
    EXPECT_EQ(two.GetNumBatches(), 2);
    // A record without a texture is dropped at compile time, which leaves a list with no batches.
    const RenderInfo none[1] = {Record(nullptr, 0, 0, 0)};
    font::CompiledDrawList empty(none, 1);
    EXPECT_EQ(empty.GetNumBatches(), 0);

    font::ITexture* texture;
    qv::graphics::CompiledState* state;
    uint32_t color, count;
    const float* glyph;
    // The first glyph ends at 4, and 4 + 1 gives the 5 expected below. Its texture edges 0 and 4
    // move outwards to -0.5 and 4.5 texels, then are divided by the page size of 64.
    ASSERT_TRUE(one.GetBatch(0, &texture, &state, &color, &count, &glyph));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(state, font::CompiledStateMgr::GetCompiledState(font::kD3DFormatL8));
    // Widened by a pixel right and down; texture coordinates half a texel out.
    EXPECT_FLOAT_EQ(glyph[4], 5.0f);
    EXPECT_FLOAT_EQ(glyph[5], 5.0f);
    EXPECT_FLOAT_EQ(glyph[8], -0.5f / 64);
    EXPECT_FLOAT_EQ(glyph[10], 4.5f / 64);

    renderer->BatchStart();
    one.Dispatch(identity, 0xFFFFFFFF, 1, 7);
    renderer->BatchEnd();
    EXPECT_EQ(Count(Call::DrawPrimitive), 1u);
    // Two glyphs of two triangles each went out in the one draw.
    EXPECT_EQ(qv::graphics::Mesh::D3D9GetLastPrimitiveCount(), 4u);
}

TEST_F(FontDrawing, BatchesOfOneStateBecomeNeighbours) {
    font::RasterTexture* x1 = Page(32, font::kD3DFormatL8);
    font::RasterTexture* y = Page(32, font::kD3DFormatA4R4G4B4);
    font::RasterTexture* x2 = Page(32, font::kD3DFormatL8);
    const RenderInfo three[3] = {Record(x1, 0, 0, 0), Record(y, 0, 0, 0), Record(x2, 0, 0, 0)};
    font::CompiledDrawList list(three, 3);
    ASSERT_EQ(list.GetNumBatches(), 3);
    qv::graphics::CompiledState* states[3];
    for (int i = 0; i < 3; ++i) {
        font::ITexture* t;
        uint32_t c, n;
        const float* g;
        list.GetBatch(i, &t, &states[i], &c, &n, &g);
    }
    // The two L8 batches may come before or after the A4R4G4B4 one; either order passes as long as
    // they touch. The next check rules out the colour batch staying in the middle.
    EXPECT_TRUE(states[0] == states[1] || states[1] == states[2]);
    EXPECT_NE(states[0], states[2]);

    // With two batches there is nothing to bring together, so the colour page must still come
    // first, as it did in the records.
    const RenderInfo two[2] = {Record(y, 0, 0, 0), Record(x1, 0, 0, 0)};
    font::CompiledDrawList pair(two, 2);
    font::ITexture* first;
    qv::graphics::CompiledState* s;
    uint32_t c, n;
    const float* g;
    pair.GetBatch(0, &first, &s, &c, &n, &g);
    EXPECT_EQ(first, y) << "two batches keep their order";

    EXPECT_EQ(font::CompiledStateMgr::GetCompiledState(font::kD3DFormatA8R8G8B8),
              font::CompiledStateMgr::GetCompiledState(font::kD3DFormatA4R4G4B4))
        << "other formats take the colour-page state";
}

TEST_F(FontDrawing, CopiedCompiledListDrawsAfterItsSourceIsGone) {
    font::RasterTexture* a = Page(64, font::kD3DFormatL8);
    const RenderInfo records[2] = {Record(a, 0, 0, 0), Record(a, 8, 0, 4)};
    font::CompiledDrawList* source = renderer->CompileDrawList(records, 2);
    font::CompiledDrawList* copy = renderer->CloneDrawList(source);
    // The source goes before the copy is drawn, so the copy must hold its own batches and glyph
    // data rather than point into the source.
    renderer->ReleaseDrawList(source);
    renderer->BatchStart();
    copy->Dispatch(identity, 0xFFFFFFFF, 1, 3);
    renderer->BatchEnd();
    EXPECT_EQ(qv::graphics::Mesh::D3D9GetLastPrimitiveCount(), 4u);
    // Lists from the renderer are not tracked by the fixture; without this release TearDown would
    // report a leak.
    renderer->ReleaseDrawList(copy);
}

TEST_F(FontDrawing, WholePagesDrawAsOneQuad) {
    font::RasterTexture* page = Page(32, font::kD3DFormatL8);
    renderer->DrawTexture(page, 10.0f, 20.0f, 0xFFFFFFFF, 2.0f);
    EXPECT_EQ(Count(Call::DrawPrimitive), 1u);
    EXPECT_EQ(qv::graphics::Mesh::D3D9GetLastPrimitiveCount(), 2u);
    qv::graphics::D3D9ActiveState::m_currentCamera = nullptr;
    // Without a camera the call draws nothing, so the total stays at the 1 of the first call.
    renderer->DrawTexture(page, 10.0f, 20.0f, 0xFFFFFFFF, 2.0f);
    EXPECT_EQ(Count(Call::DrawPrimitive), 1u) << "pixels need a camera";
}

TEST_F(FontDrawing, RenderToImageReadsL8PagesAsCoverage) {
    font::RasterTexture* page = Page(16, font::kD3DFormatL8);
    font::GlyphImage* g = Glyph(4, 4, 255);
    page->Blit(g, 0, 0);
    font::GlyphImage::Destroy(g);
    Image* target = Image::CreateImage(Image::Descriptor(16, 16, Image::FORMAT_A8R8G8B8), &allocator);
    // Cleared so that pixels outside the glyph read 0 and can be told from drawn ones.
    std::memset(target->GetPixelBuffer(), 0, target->GetPixelBufferSize());
    // The glyph covers x 5 to 8 and y 6 to 9. The checks take its first and last pixel and the
    // neighbours at x 4 and x 9, so an image gets the exact rectangle, without the extra pixel of
    // compiled lists.
    const RenderInfo record = Record(page, 5, 6, 0, 0xFF0000FF);  // opaque red
    renderer->RenderToImage(&record, 1, identity, 0xFFFFFFFF, *target);
    auto pixel = [&](uint32_t x, uint32_t y) {
        uint32_t v;
        std::memcpy(&v, target->GetPixelBuffer() + y * target->GetPitch(0) + x * 4, 4);
        return v;
    };
    EXPECT_EQ(pixel(5, 6), 0xFFFF0000u);
    EXPECT_EQ(pixel(8, 9), 0xFFFF0000u);
    EXPECT_EQ(pixel(9, 9), 0u);
    EXPECT_EQ(pixel(4, 6), 0u);
    Image::DestroyImage(target, &allocator);
}

TEST_F(FontDrawing, RenderToImageScalesByTheTransformAndModulatesByTheCallsColour) {
    font::RasterTexture* page = Page(16, font::kD3DFormatL8);
    font::GlyphImage* g = Glyph(4, 4, 255);
    page->Blit(g, 0, 0);
    font::GlyphImage::Destroy(g);
    Image* target = Image::CreateImage(Image::Descriptor(32, 32, Image::FORMAT_A8R8G8B8), &allocator);
    std::memset(target->GetPixelBuffer(), 0, target->GetPixelBufferSize());
    const RenderInfo record = Record(page, 5, 6, 0, 0xFF0000FF);  // opaque red
    qv::math::Matrix44Affine doubled = identity;
    // Doubling the X and Y axes doubles positions as well as sizes, so the glyph fills x 10 to 17
    // and y 12 to 19.
    doubled.GetXAxis().SetElement(0, 2.0f);
    doubled.GetYAxis().SetElement(1, 2.0f);
    renderer->RenderToImage(&record, 1, doubled, 0x80FFFFFF, *target);  // half alpha
    auto pixel = [&](uint32_t x, uint32_t y) {
        uint32_t v;
        std::memcpy(&v, target->GetPixelBuffer() + y * target->GetPitch(0) + x * 4, 4);
        return v;
    };
    // Corner 0 at (5, 6) lands at (10, 12); the 4 by 4 glyph covers 8 by 8.
    const uint32_t inside = pixel(13, 15);
    // Alpha is 0xFF from the record times 0x80 from the call, about 128. Red stays near 255, so
    // the stored colour is not multiplied by that alpha.
    EXPECT_NEAR(double(inside >> 24), 128.0, 1.0) << std::hex << inside;
    EXPECT_GE((inside >> 16) & 0xFF, 250u) << std::hex << inside;
    EXPECT_EQ(inside & 0xFFFF, 0u) << std::hex << inside;
    EXPECT_EQ(pixel(8, 15), 0u) << "left of the scaled glyph";
    EXPECT_EQ(pixel(13, 21), 0u) << "below the scaled glyph";
    Image::DestroyImage(target, &allocator);
}

}  // namespace

namespace {

TEST_F(FontRenderTest, TexturesDumpAsTgaFiles) {
    zqtest::DispatchCapture capture;
    void* memory = font::AllocateFontMem(sizeof(font::RasterTexture), 8, "empty");
    // Built by hand without a raster and kept out of textures, so the test frees the block itself
    // with FreeFontMem.
    font::RasterTexture* empty = font::RasterTexture::Create(memory);
    EXPECT_FALSE(font::WriteRasterTextureToFile(empty, "/nonexistent/x.tga"));
    ASSERT_FALSE(capture.messages.empty());
    EXPECT_EQ(capture.messages.back(), "RasterTexture contained a NULL Raster.");
    font::FreeFontMem(memory);

    font::RasterTexture* page = Page(8, font::kD3DFormatL8);
    font::GlyphImage* g = Glyph(2, 2, 128);
    page->Blit(g, 0, 0);
    font::GlyphImage::Destroy(g);
    const std::string path = zq_test::ProcessTempPath("font_page.tga");
    // Called straight after the blit with no SyncRaster in the test.
    EXPECT_TRUE(font::WriteRasterTextureToFile(page, path.c_str()));
    const std::vector<uint8_t> file = fonttest::ReadFile(path.c_str());
    // Removed before the checks, so that a failing ASSERT leaves no file behind.
    std::remove(path.c_str());
    // An 18 byte TGA header and 8 * 8 pixels of 4 bytes make 274 bytes. The page is L8, yet it is
    // written as 32 bit pixels.
    ASSERT_GE(file.size(), 18u + 8 * 8 * 4);
    EXPECT_EQ(file[12] | (file[13] << 8), 8);  // width
    EXPECT_EQ(file[16], 32);                   // bits per pixel
    EXPECT_EQ(capture.messages.back(), "Original Raster format is L8.") << "coverage of white";
}

}  // namespace
