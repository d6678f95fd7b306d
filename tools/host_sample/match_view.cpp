#include "tools/host_sample/match_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tools/kivsample/sample_layout.h"

namespace {

constexpr uint32_t kBackground = kSampleBackground & 0xFFFFFFu;
constexpr uint32_t kFieldColour = kSampleFieldColour & 0xFFFFFFu;
constexpr uint32_t kKeysColour = 0xB0B0B0;
constexpr const char kKeysLine[] = "Up, Down: your paddle    Escape: leave the match";
constexpr uint32_t kWaitingBand = 0x202020;
constexpr uint32_t kWaitingColour = 0xFFD040;
constexpr const char kWaitingLine[] = "Waiting for the other player's connection";
// The field without walls: its playing area, 2000 by 1900 units.
constexpr float kAreaHalfWidth = 1000, kAreaHalfHeight = 950;

struct FieldBox {
  float x0, y0, x1, y1;  // field units, +y up
};

// The playing area and a rim of the walls around it (the walls themselves
// reach far beyond: they are what the ball cannot pass).
constexpr float kRim = 40;
constexpr FieldBox kBox{-kAreaHalfWidth - kRim, -kAreaHalfHeight - kRim, kAreaHalfWidth + kRim, kAreaHalfHeight + kRim};

void Fill(SDL_Surface* surface, const SDL_Rect& r, uint32_t rgb) {
  SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
}

bool IsDrawnObject(const VoroFieldView::Entry& e) {
  return std::strcmp(e.tag, "padl") == 0 || std::strcmp(e.tag, "ball") == 0 || std::strcmp(e.tag, "wall") == 0;
}

// The paddle of a board's player: the one of its colour (the field colours
// each player's paddle and board alike).
const VoroFieldView::Entry* PaddleOf(const VoroFieldView& view, const VoroFieldView::Entry& board) {
  for (int i = 0; i < view.count; ++i)
    if (std::strcmp(view.entries[i].tag, "padl") == 0 && view.entries[i].colour == board.colour)
      return &view.entries[i];
  return nullptr;
}

}  // namespace

MatchLayout LayOutMatch(int width, int height) {
  MatchLayout layout{};
  const int bandHeight = std::max(24, height / 8);
  const int keysHeight = std::max(16, height / 24);
  const int margin = std::max(4, height / 32);
  layout.band = {0, 0, width, bandHeight};
  layout.keys = {0, height - keysHeight - margin / 2, width, keysHeight};
  layout.namePixels = bandHeight / 2;
  layout.keyPixels = keysHeight * 3 / 4;
  const int top = bandHeight + margin, bottom = layout.keys.y - margin;
  layout.field = {margin, top, std::max(1, width - 2 * margin), std::max(1, bottom - top)};
  const int waitingHeight = layout.namePixels * 3 / 2;
  layout.waiting = {0, layout.field.y + (layout.field.h - waitingHeight) / 2, width, waitingHeight};
  return layout;
}

void DrawMatch(SDL_Surface* surface, const VoroFieldView& view, TextDrawing& text) {
  const MatchLayout layout = LayOutMatch(surface->w, surface->h);
  Fill(surface, {0, 0, surface->w, surface->h}, kBackground);
  // Field units to window pixels: the box fitted into the layout's field,
  // its shape kept, centred.
  const FieldBox box = kBox;
  const float scale = std::min(float(layout.field.w) / (box.x1 - box.x0), float(layout.field.h) / (box.y1 - box.y0));
  const float centreX = float(layout.field.x) + float(layout.field.w) / 2 - (box.x0 + box.x1) / 2 * scale;
  const float centreY = float(layout.field.y) + float(layout.field.h) / 2 + (box.y0 + box.y1) / 2 * scale;
  const auto toRect = [&](float x, float y, float w, float h) {
    const int left = int(std::lround(centreX + (x - w / 2) * scale));
    const int top = int(std::lround(centreY - (y + h / 2) * scale));
    const int right = int(std::lround(centreX + (x + w / 2) * scale));
    const int bottom = int(std::lround(centreY - (y - h / 2) * scale));
    return SDL_Rect{left, top, std::max(1, right - left), std::max(1, bottom - top)};
  };
  const SDL_Rect walls = toRect((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, box.x1 - box.x0, box.y1 - box.y0);
  const SDL_Rect area = toRect(0, 0, 2 * kAreaHalfWidth, 2 * kAreaHalfHeight);
  Fill(surface, area, kFieldColour);
  // The field's objects whose centre is on the field (a bench beside it is
  // not), cut at the box: walls first, so that nothing hides under them.
  for (const char* tag : {"wall", "padl", "ball"})
    for (int i = 0; i < view.count; ++i) {
      const VoroFieldView::Entry& e = view.entries[i];
      if (!IsDrawnObject(e) || std::strcmp(e.tag, tag) != 0) continue;
      const bool onField = std::fabs(e.x) <= kAreaHalfWidth && std::fabs(e.y) <= kAreaHalfHeight;
      if (!onField && std::strcmp(e.tag, "wall") != 0) continue;
      SDL_Rect r = toRect(e.x, e.y, e.width, e.height);
      if (!SDL_IntersectRect(&r, &walls, &r)) continue;
      Fill(surface, r, e.colour);
    }
  // Drawn over the field, so that the still picture of a paused match does
  // not pass for a match going on.
  if (view.waitingForPeer) Fill(surface, layout.waiting, kWaitingBand);
  if (!text.IsOpen()) return;
  if (view.waitingForPeer) {
    const int pixels = layout.waiting.h * 2 / 3;
    const int width = text.Width(kWaitingLine, pixels);
    text.Draw(surface, (surface->w - width) / 2, layout.waiting.y + (layout.waiting.h - pixels * 5 / 4) / 2 + pixels / 8,
              kWaitingLine, pixels, kWaitingColour);
  }
  const int textY = layout.band.y + (layout.band.h - layout.namePixels * 5 / 4) / 2;
  const int margin = walls.x;
  for (int i = 0; i < view.count; ++i) {
    const VoroFieldView::Entry& board = view.entries[i];
    if (std::strcmp(board.tag, "scor") != 0) continue;
    const VoroFieldView::Entry* paddle = PaddleOf(view, board);
    const bool left = paddle == nullptr ? i % 2 == 1 : paddle->x < 0;
    const std::string line = std::string(board.name) + "  " + std::to_string(board.score);
    const int width = text.Width(line, layout.namePixels);
    text.Draw(surface, left ? margin : surface->w - margin - width, textY, line, layout.namePixels,
              board.colour != 0 ? board.colour : 0xFFFFFF);
  }
  const int keysWidth = text.Width(kKeysLine, layout.keyPixels);
  text.Draw(surface, (surface->w - keysWidth) / 2, layout.keys.y, kKeysLine, layout.keyPixels, kKeysColour);
}
