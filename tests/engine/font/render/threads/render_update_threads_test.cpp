// The font library split over two threads, as its thread rules allow: an
// update thread lays text out with a real font, its glyph cache making its
// pages as deferred raster textures and queueing the clears and glyph
// blits; the render thread runs those commands while the update thread
// works (rasters made on the device, glyphs written through the image
// library's blend with the renderer's scratch buffer) and then draws the
// text. Built and run under ThreadSanitizer with the other threaded suites.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/font/baseline.h"
#include "engine/font/fusion/fusion_rasterizer.h"
#include "engine/font/rasterization_command.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/glyph_blit.h"
#include "engine/font/render/raster_texture.h"
#include "engine/font/text_draw_list.h"
#include "engine/graphics/camera.h"
#include "engine/thread/thread.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/engine/font/render/font_arena_support.h"
#include "tests/engine/font/render/font_renderer_support.h"
#include "tests/engine/graphics/device_fixture.h"

namespace fontthreads {
namespace {

namespace font = qv::graphics::font;
using d3d9::Call;

constexpr uint32_t kPageSize = 256;
constexpr int kLists = 4;
const char16_t* const kTexts[kLists] = {u"Hello, World!", u"The quick brown fox", u"jumps over", u"the lazy dog 0123"};

// Everything the update thread makes, in font memory.
struct UpdateSide {
    fonttest::RasterTextureFont typeface;
    alignas(8) unsigned char baselineMemory[sizeof(font::HorizontalBaseline)];
    struct alignas(16) ListMemory {
        unsigned char bytes[sizeof(font::TextDrawList)];
    } listMemory[kLists];
    font::HorizontalBaseline* baseline = nullptr;
    font::TextDrawList* lists[kLists] = {};
    bool laidOut = false;

    void Lay() {
        if (!typeface.Open(font::kD3DFormatL8, kPageSize)) return;
        baseline = new (baselineMemory) font::HorizontalBaseline(20.0f, 60.0f);
        for (int i = 0; i < kLists; ++i) {
            lists[i] = font::TextDrawList::Initialize(listMemory[i].bytes, 32);
            lists[i]->SetBaseline(baseline);
            lists[i]->Append(typeface.fontObject, 28.0f, 0xFFFFFFFF, kTexts[i]);
            lists[i]->Close(nullptr, nullptr);
        }
        laidOut = true;
    }
    void Release() {
        for (font::TextDrawList* list : lists)
            if (list != nullptr) list->Destroy();
        if (baseline != nullptr) baseline->Release();
        typeface.Close();
    }
};

// The sum of a glyph's coverage on its page: its rectangle and the one
// texel of padding around it (which the neighbours' padding keeps clear).
uint32_t PageCoverageOf(const font::RenderInfo& r) {
    auto* tables = static_cast<font::RasterTextureTables*>(r.texture);
    r.texture->SyncRaster();  // blits keep the raster locked until then
    qv::graphics::Raster* raster = tables->GetRaster();
    qv::graphics::LockedRaster locked;
    if (raster == nullptr || raster->Lock(qv::graphics::QVGRASTERLOCK_READ, 0, locked) == nullptr) return 0;
    uint32_t sum = 0;
    for (int32_t y = int32_t(r.texTop) - 1; y <= int32_t(r.texBottom); ++y)
        for (int32_t x = int32_t(r.texLeft) - 1; x <= int32_t(r.texRight); ++x)
            if (x >= 0 && y >= 0 && x < int32_t(raster->GetWidth()) && y < int32_t(raster->GetHeight()))
                sum += static_cast<const uint8_t*>(locked.pixels)[size_t(y) * locked.rowPitch + size_t(x)];
    raster->Unlock(locked);
    return sum;
}

uint32_t ImageCoverage(const font::GlyphImage* glyph) {
    uint32_t sum = 0;
    const auto& image = *glyph->mImage;
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x) sum += image.GetPixelBuffer()[y * image.GetPitch(0) + x];
    return sum;
}

class RenderAndUpdateThreads : public zqtest::GraphicsDeviceTest {
  protected:
    static void SetUpTestSuite() { fonttest::OpenFontArenas(); }

    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        renderer = fonttest::StartFontRenderer(allocator);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
        font::SetRenderThread(self);
        font::SetUpdateThread(self);
        fonttest::StopFontRenderer(allocator);
        GraphicsDeviceTest::TearDown();
    }

    fonttest::CountingAllocator allocator;
    font::FontRenderer* renderer = nullptr;
};

TEST_F(RenderAndUpdateThreads, GlyphsQueuedWhileTextIsLaidOutAreWrittenAndDrawnOnTheRenderThread) {
    const Vy::Thread::ThreadId renderThread = Vy::Thread::GetThreadId();
    UpdateSide update;
    std::atomic<Vy::Thread::ThreadId> updateThread{0};
    std::atomic<bool> go{false}, done{false};
    std::thread worker([&] {
        updateThread = Vy::Thread::GetThreadId();
        while (!go.load()) std::this_thread::yield();
        update.Lay();
        done = true;
    });
    while (updateThread.load() == 0) std::this_thread::yield();
    font::SetRenderThread(renderThread);
    font::SetUpdateThread(updateThread.load());
    go = true;
    // The render thread runs what arrives while the text is being laid out.
    while (!done.load()) font::RasterizationCommand::ProcessCommands();
    worker.join();
    font::RasterizationCommand::ProcessCommands();

    ASSERT_TRUE(update.laidOut);
    // Every glyph of every list is on its page, written whole by the blend.
    alignas(8) unsigned char referenceMemory[sizeof(font::FusionRasterizer)];
    font::FusionRasterizer* reference =
        font::FusionRasterizer::Create(referenceMemory, update.typeface.data.data(), uint32_t(update.typeface.data.size()),
                                       font::FusionRasterizer::kFontTypeDetect, nullptr, 0, 0, 72, 72, 1);
    uint32_t glyphs = 0;
    for (int i = 0; i < kLists; ++i) {
        const font::RenderInfo* records = update.lists[i]->GetRenderInfo();
        for (int32_t g = 0; g < update.lists[i]->GetLength(); ++g) {
            if (records[g].texture == nullptr) continue;
            ++glyphs;
            EXPECT_NE(static_cast<font::RasterTexture*>(records[g].texture)->GetOwnRaster(), nullptr)
                << "made on the render thread by the first command";
            int32_t status = 0;
            font::GlyphImage* image = reference->Rasterize(uint16_t(kTexts[i][g]), 1.0f, 28.0f, font::Angle(), &status);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(PageCoverageOf(records[g]), ImageCoverage(image)) << "list " << i << " glyph " << g;
            font::GlyphImage::Destroy(image);
        }
    }
    font::FusionRasterizer::Release(reference);
    uint32_t characters = 0;
    for (const char16_t* text : kTexts)
        for (const char16_t* c = text; *c != 0; ++c) characters += *c != u' ' ? 1u : 0u;
    EXPECT_EQ(glyphs, characters) << "a glyph for every character but the spaces";

    // The render thread draws the lists the update thread made.
    alignas(16) unsigned char cameraMemory[sizeof(qv::graphics::Camera)];
    qv::graphics::Camera* camera = qv::graphics::Camera::Initialize(cameraMemory, sizeof cameraMemory);
    camera->SetRaster(qv::graphics::Device::GetRaster());
    camera->SetProjectionType(qv::graphics::Camera::PROJECTION_PARALLEL);
    camera->SetViewport(0, 0, 640, 480);
    ASSERT_TRUE(qv::graphics::Device::SceneBegin());
    ASSERT_TRUE(camera->BeginUpdate());
    const uint64_t drawsBefore = Count(Call::DrawPrimitive);
    renderer->BatchStart();
    for (font::TextDrawList* list : update.lists) renderer->Render(list);
    renderer->BatchEnd();
    camera->EndUpdate();
    qv::graphics::Device::SceneEnd();
    EXPECT_EQ(Count(Call::DrawPrimitive) - drawsBefore, uint64_t(kLists)) << "one page: one draw a list";

    // The update thread's objects go, their pages through destroy commands.
    font::SetUpdateThread(renderThread);
    update.Release();
    font::RasterizationCommand::ProcessCommands();
}

}  // namespace
}  // namespace fontthreads
