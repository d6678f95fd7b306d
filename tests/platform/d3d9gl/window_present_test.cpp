// A frame shown in a window of another shape keeps its aspect: whole,
// centred, black bars on the sides left over; in a window of its own shape
// it fills the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9gl/gl_window_present.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;

class WindowPresent : public ::testing::Test {
  protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
        video = true;
    }
    void TearDown() override {
        if (window != nullptr) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Shows a red frame of w x h in a window of ww x wh.
    void Show(uint32_t w, uint32_t h, int ww, int wh) {
        window = SDL_CreateWindow("present", 0, 0, ww, wh, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        d3d9::ImageLevel frame;
        frame.width = w;
        frame.height = h;
        frame.rowPitch = w * 4;
        frame.bytes.resize(size_t(frame.rowPitch) * h);
        for (size_t i = 0; i < frame.bytes.size(); i += 4) std::memcpy(&frame.bytes[i], &kRed, 4);
        d3d9::ShowInWindow(SDL_GetWindowID(window), frame, d3d9::D3DFMT_A8R8G8B8);
        surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
    }
    // The pixel at (x, y) of the window as 0xRRGGBB.
    uint32_t At(int x, int y) const {
        uint32_t pixel = 0;
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * surface->pitch;
        std::memcpy(&pixel, row + size_t(x) * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
        uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }

    bool video = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
};

TEST_F(WindowPresent, AWiderWindowShowsTheFrameBetweenBarsLeftAndRight) {
    Show(100, 100, 200, 100);
    EXPECT_EQ(At(100, 50), 0xFF0000u) << "the frame in the middle";
    EXPECT_EQ(At(51, 50), 0xFF0000u) << "its left edge at 50";
    EXPECT_EQ(At(148, 50), 0xFF0000u) << "its right edge at 150";
    EXPECT_EQ(At(10, 50), 0u) << "a bar on the left";
    EXPECT_EQ(At(190, 50), 0u) << "a bar on the right";
}

TEST_F(WindowPresent, ATallerWindowShowsTheFrameBetweenBarsAboveAndBelow) {
    Show(200, 100, 200, 200);
    EXPECT_EQ(At(100, 100), 0xFF0000u);
    EXPECT_EQ(At(100, 10), 0u) << "a bar above";
    EXPECT_EQ(At(100, 190), 0u) << "a bar below";
}

TEST_F(WindowPresent, AWindowOfTheFramesShapeIsFilled) {
    Show(100, 50, 200, 100);
    for (int x : {0, 199})
        for (int y : {0, 99}) EXPECT_EQ(At(x, y), 0xFF0000u) << x << "," << y;
}

}  // namespace
