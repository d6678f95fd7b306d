// Text drawn as the product draws it, read back from the screen: DejaVu
// Sans rasterized into a glyph cache whose pages are raster textures, laid
// out by a text draw list and drawn by the font renderer with the font
// states of their arenas and their compiled shaders, on the OpenGL back
// end. Every pixel is checked against the page's coverage: the text's
// colour where the glyphs cover, blended by their coverage at the edges,
// and the clear colour everywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/font/baseline.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/glyph_blit.h"
#include "engine/font/render/raster_texture.h"
#include "engine/font/text_draw_list.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "platform/d3d9gl/gl_backend.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/engine/font/render/font_arena_support.h"
#include "tests/engine/font/render/font_renderer_support.h"
#include "tests/support/graphics_driver_hold.h"
#include "tests/support/render_target_frame.h"

namespace fontpixels {
namespace {

namespace font = qv::graphics::font;
using qv::graphics::Device;
using qv::graphics::Raster;

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kPageSize = 256;
// 0x30, 0x40, 0x50 (the camera truncates each channel times 255).
constexpr float kClear[4] = {48.5f / 255, 64.5f / 255, 80.5f / 255, 1.0f};
constexpr uint32_t kClearPixel = 0x304050;
// Filtering and blending in 8 bits on the device: a channel may be this far
// from the exact blend.
constexpr int kTolerance = 2;

struct Rgb {
    double r, g, b;
};

// A page's coverage as the font states read it: the luminance of an L8
// page, the alpha of an A4R4G4B4 one (whose colour is white).
struct PageCoverage {
    uint32_t width = 0, height = 0;
    std::vector<double> texels;  // 0 to 1

    double At(int32_t x, int32_t y) const {
        // The sampler wraps.
        const uint32_t wx = uint32_t((x % int32_t(width) + int32_t(width)) % int32_t(width));
        const uint32_t wy = uint32_t((y % int32_t(height) + int32_t(height)) % int32_t(height));
        return texels[size_t(wy) * width + wx];
    }
    // Bilinear sample at normalised coordinates.
    double Sample(double u, double v) const {
        const double x = u * width - 0.5, y = v * height - 0.5;
        const double x0 = std::floor(x), y0 = std::floor(y);
        const double fx = x - x0, fy = y - y0;
        const auto ix = int32_t(x0), iy = int32_t(y0);
        return (At(ix, iy) * (1 - fx) + At(ix + 1, iy) * fx) * (1 - fy) +
               (At(ix, iy + 1) * (1 - fx) + At(ix + 1, iy + 1) * fx) * fy;
    }
};

PageCoverage ReadCoverage(font::ITexture* texture) {
    PageCoverage page;
    auto* tables = static_cast<font::RasterTextureTables*>(texture);
    texture->SyncRaster();
    Raster* raster = tables->GetRaster();
    qv::graphics::LockedRaster locked;
    if (raster == nullptr || raster->Lock(qv::graphics::QVGRASTERLOCK_READ, 0, locked) == nullptr) {
        ADD_FAILURE() << "the page cannot be read";
        return page;
    }
    page.width = raster->GetWidth();
    page.height = raster->GetHeight();
    page.texels.resize(size_t(page.width) * page.height);
    for (uint32_t y = 0; y < page.height; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pixels) + size_t(y) * locked.rowPitch;
        for (uint32_t x = 0; x < page.width; ++x) {
            double coverage;
            if (raster->GetFormat() == font::kD3DFormatL8) {
                coverage = row[x] / 255.0;
            } else {
                uint16_t texel;
                std::memcpy(&texel, row + 2 * x, 2);
                coverage = (texel >> 12) / 15.0;
            }
            page.texels[size_t(y) * page.width + x] = coverage;
        }
    }
    raster->Unlock(locked);
    return page;
}

// What the screen must show: the clear colour, then each glyph's quad
// blended over it in drawing order, its coverage sampled as the device
// samples the page (quads one pixel wider than the glyph, texture
// coordinates half a texel beyond it).
struct ExpectedScreen {
    std::vector<Rgb> pixels = std::vector<Rgb>(size_t(kWidth) * kHeight, Rgb{0x30, 0x40, 0x50});
    std::vector<bool> touched = std::vector<bool>(size_t(kWidth) * kHeight, false);

    void Blend(const font::RenderInfo& r, const PageCoverage& page, Rgb colour, double alpha) {
        const double left = r.cornerX[0], top = r.cornerY[0];
        const double right = r.cornerX[3] + 1, bottom = r.cornerY[3] + 1;
        const double u0 = (r.texLeft - 0.5) / page.width, u1 = (r.texRight + 0.5) / page.width;
        const double v0 = (r.texTop - 0.5) / page.height, v1 = (r.texBottom + 0.5) / page.height;
        for (auto y = int32_t(std::ceil(top)); y < int32_t(std::ceil(bottom)); ++y) {
            for (auto x = int32_t(std::ceil(left)); x < int32_t(std::ceil(right)); ++x) {
                const double cx = x, cy = y;  // Direct3D samples a pixel at its top-left corner
                if (cx < left || cx >= right || cy < top || cy >= bottom) continue;
                if (x < 0 || y < 0 || x >= int32_t(kWidth) || y >= int32_t(kHeight)) continue;
                const double a = alpha * page.Sample(u0 + (u1 - u0) * (cx - left) / (right - left),
                                                     v0 + (v1 - v0) * (cy - top) / (bottom - top));
                Rgb& p = pixels[size_t(y) * kWidth + x];
                p = {p.r * (1 - a) + colour.r * a, p.g * (1 - a) + colour.g * a, p.b * (1 - a) + colour.b * a};
                touched[size_t(y) * kWidth + x] = true;
            }
        }
    }
};

int ChannelError(uint32_t pixel, const Rgb& expected) {
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    return std::max({std::abs(r - int(std::lround(expected.r))), std::abs(g - int(std::lround(expected.g))),
                     std::abs(b - int(std::lround(expected.b)))});
}

// Colours of the library: bytes red, green, blue, alpha.
Rgb Modulate(uint32_t a, uint32_t b) {
    auto channel = [&](int shift) { return double((a >> shift) & 0xFF) * double((b >> shift) & 0xFF) / 255.0; };
    return {channel(0), channel(8), channel(16)};
}
double AlphaOf(uint32_t a, uint32_t b) { return double(a >> 24) * double(b >> 24) / (255.0 * 255.0); }

struct Case {
    const char* name;
    uint32_t pageFormat;  // of the glyph cache's pages, so of the font state drawing them
    bool compiled;        // drawn from a compiled draw list
    bool perspective;     // the camera's projection (the host's stage camera is perspective)
    uint32_t textColour;  // of the glyphs
    uint32_t listColour;  // the tint of the whole list
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FontPixels : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() { fonttest::OpenFontArenas(); }

    void SetUp() override {
        zqtest::HoldGraphicsDriver();
        std::string why;
        backend = d3d9::GlBackend::Create(&why);
        if (backend == nullptr) GTEST_SKIP() << "no OpenGL device here: " << why;
        backend->InstallAsFactory();
        Device::D3D9SetOutputD3DDeviceCapsInfo(false);
        Device::D3D9SetWindowHandle(0x10);
        ASSERT_EQ(Device::Initialize(), 1);
        Device::Parameters parameters(Device::SIZE_640x480);
        ASSERT_EQ(Device::Start(parameters), 1);
        started = true;
        renderer = fonttest::StartFontRenderer(allocator);
        ASSERT_NE(renderer, nullptr);

        camera = qv::graphics::Camera::Initialize(cameraMemory, sizeof cameraMemory);
        camera->SetRaster(Device::GetRaster());
        camera->SetZRaster(Device::GetZRaster());
        camera->SetProjectionType(GetParam().perspective ? qv::graphics::Camera::PROJECTION_PERSPECTIVE
                                                         : qv::graphics::Camera::PROJECTION_PARALLEL);
        camera->SetViewWindow(0.5f, 0.375f);
        camera->SetViewport(0, 0, kWidth, kHeight);
        camera->SetNearClip(1.0f);
        camera->SetFarClip(100.0f);

        ASSERT_TRUE(typeface.Open(GetParam().pageFormat, kPageSize)) << fonttest::kDejaVuSans;
    }

    void TearDown() override {
        if (list != nullptr) list->Destroy();
        if (baseline != nullptr) baseline->Release();
        typeface.Close();
        if (!started) return;
        fonttest::StopFontRenderer(allocator);
        EXPECT_EQ(Device::Stop(), 0u) << "objects still hold the device";
        Device::Release();
    }

    // Lays the text out on a baseline at (x, y) and returns its records.
    std::vector<font::RenderInfo> Lay(const char16_t* text, float x, float y, float size) {
        baseline = new (baselineMemory) font::HorizontalBaseline(x, y);
        list = font::TextDrawList::Initialize(listMemory, 64);
        list->SetBaseline(baseline);
        list->Append(typeface.fontObject, size, GetParam().textColour, text);
        list->SetColor(GetParam().listColour);
        list->Close(nullptr, nullptr);
        const font::RenderInfo* records = list->GetRenderInfo();
        return std::vector<font::RenderInfo>(records, records + list->GetLength());
    }

    // Clears the screen, draws the list through the camera and reads the screen back.
    zqtest::RenderTargetFrame Draw() {
        EXPECT_TRUE(Device::SceneBegin());
        EXPECT_TRUE(camera->Clear(kClear, 7));
        EXPECT_TRUE(camera->BeginUpdate());
        renderer->BatchStart();
        renderer->Render(list);
        renderer->BatchEnd();
        camera->EndUpdate();
        Device::SceneEnd();
        return zqtest::ReadRenderTarget(Device::D3D9GetDevice());
    }

    std::unique_ptr<d3d9::GlBackend> backend;
    bool started = false;
    fonttest::CountingAllocator allocator;
    font::FontRenderer* renderer = nullptr;
    alignas(16) unsigned char cameraMemory[sizeof(qv::graphics::Camera)];
    qv::graphics::Camera* camera = nullptr;
    fonttest::RasterTextureFont typeface;
    alignas(8) unsigned char baselineMemory[sizeof(font::HorizontalBaseline)];
    alignas(16) unsigned char listMemory[sizeof(font::TextDrawList)];
    font::HorizontalBaseline* baseline = nullptr;
    font::TextDrawList* list = nullptr;
};

TEST_P(FontPixels, GlyphsShowTheirCoverageInTheTextsColourOverTheClearedScreen) {
    const Case& c = GetParam();
    const std::vector<font::RenderInfo> records = Lay(u"Hello, World!", 40.0f, 100.0f, 32.0f);
    ASSERT_EQ(records.size(), 13u);
    if (c.compiled) list->Compile();
    ASSERT_EQ(list->IsCompiled(), c.compiled);

    // One page holds every glyph of so short a text.
    font::ITexture* page = nullptr;
    uint32_t glyphs = 0;
    for (const font::RenderInfo& r : records) {
        if (r.texture == nullptr) continue;
        ++glyphs;
        if (page == nullptr) page = r.texture;
        ASSERT_EQ(r.texture, page);
        ASSERT_EQ(r.color, c.textColour);
    }
    ASSERT_EQ(glyphs, 12u) << "a glyph for every character but the space";
    const zqtest::RenderTargetFrame frame = Draw();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    const PageCoverage coverage = ReadCoverage(page);
    ExpectedScreen expected;
    const Rgb colour = Modulate(c.textColour, c.listColour);
    const double alpha = AlphaOf(c.textColour, c.listColour);
    // Where a glyph covers a pixel whole.
    const Rgb solidColour = {0x30 * (1 - alpha) + colour.r * alpha, 0x40 * (1 - alpha) + colour.g * alpha,
                             0x50 * (1 - alpha) + colour.b * alpha};
    for (const font::RenderInfo& r : records)
        if (r.texture != nullptr) expected.Blend(r, coverage, colour, alpha);

    uint32_t background = 0, wrongBackground = 0, glyphPixels = 0, wrongGlyphPixels = 0, solid = 0;
    int worst = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            const uint32_t pixel = frame.At(x, y) & 0xFFFFFF;
            if (!expected.touched[i]) {
                ++background;
                if (pixel != kClearPixel && ++wrongBackground <= 5)
                    ADD_FAILURE() << "drawn outside the glyphs at (" << x << ", " << y << "): " << std::hex << pixel;
                continue;
            }
            ++glyphPixels;
            const int error = ChannelError(pixel, expected.pixels[i]);
            worst = std::max(worst, error);
            if (error > kTolerance && ++wrongGlyphPixels <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << ") " << std::hex << pixel << " for " << std::dec
                              << expected.pixels[i].r << ", " << expected.pixels[i].g << ", " << expected.pixels[i].b;
            solid += ChannelError(pixel, solidColour) <= kTolerance ? 1u : 0u;
        }
    }
    EXPECT_EQ(wrongBackground, 0u) << "of " << background << " background pixels";
    EXPECT_EQ(wrongGlyphPixels, 0u) << "of " << glyphPixels << " glyph pixels (worst channel off by " << worst << ")";
    // Not a blank screen that happens to match: the stems are drawn solid in the text's colour.
    EXPECT_GT(solid, 500u);
}

const Case kCases[] = {
    // L8 pages, as the product's glyph caches make them: coverage through the luminance shader.
    {"LuminancePagesFromRecords", font::kD3DFormatL8, false, false, 0xFF2080E0, 0xFFFFFFFF},
    {"LuminancePagesFromACompiledList", font::kD3DFormatL8, true, false, 0xFF2080E0, 0xFFFFFFFF},
    {"LuminancePagesThroughAPerspectiveCamera", font::kD3DFormatL8, false, true, 0xFF2080E0, 0xFFFFFFFF},
    {"LuminancePagesFromACompiledListThroughAPerspectiveCamera", font::kD3DFormatL8, true, true, 0xFF2080E0,
     0xFFFFFFFF},
    // The list's colour tints every glyph (here it takes the blue away and halves the alpha).
    {"LuminancePagesTinted", font::kD3DFormatL8, false, false, 0xFF2080E0, 0x8000FFFF},
    // A4R4G4B4 pages: white glyphs with coverage in alpha through the colour shader.
    {"ColourPagesFromRecords", font::kD3DFormatA4R4G4B4, false, false, 0xFF2080E0, 0xFFFFFFFF},
    {"ColourPagesFromACompiledList", font::kD3DFormatA4R4G4B4, true, false, 0xFF2080E0, 0xFFFFFFFF},
};

INSTANTIATE_TEST_SUITE_P(FontStates, FontPixels, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fontpixels
