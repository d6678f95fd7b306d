// The sample host's picture of a networked match: while the match waits for
// the other player's link, a band across the field says so; otherwise the
// field is drawn as it is.
#include "tools/host_sample/match_view.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t PixelAt(SDL_Surface* surface, int x, int y) {
  Uint8 r = 0, g = 0, b = 0;
  const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
  Uint32 pixel = 0;
  std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// A match with one board and a paddle, as the field lists it.
VoroFieldView AMatch(bool waiting) {
  VoroFieldView view{};
  view.gameOwnsScreen = 1;
  view.count = 2;
  view.waitingForPeer = waiting ? 1 : 0;
  view.entries[0] = VoroFieldView::Entry{0, 0, 0, 0, 0xFF0000, "scor", 0, "Alice"};
  view.entries[1] = VoroFieldView::Entry{-900, 0, 40, 300, 0xFF0000, "padl", -1, ""};
  return view;
}

TEST(MatchView, AMatchWaitingForThePeerShowsItsBandAcrossTheFieldAndOnlyThen) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(surface, nullptr);
  const MatchLayout layout = LayOutMatch(surface->w, surface->h);
  const int middleY = layout.waiting.y + layout.waiting.h / 2;
  TextDrawing noFont;
  struct Case {
    bool waiting;
    bool bandShown;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    DrawMatch(surface, AMatch(c.waiting), noFont);
    // The field's middle, and its paddle's side: both under the band while it waits.
    for (const int x : {surface->w / 2, layout.field.x + layout.field.w / 20})
      EXPECT_EQ(PixelAt(surface, x, middleY) == 0x202020, c.bandShown) << "waiting " << c.waiting << " at " << x;
    // The bands of names and keys stay as they are.
    EXPECT_NE(PixelAt(surface, surface->w / 2, layout.band.y + 1), 0x202020u);
  }
  SDL_FreeSurface(surface);
}

}  // namespace
