// The networked match as the sample host draws it while the game owns the
// screen, as a game draws its own match: from the field screen's drawing
// list (VoroFieldView), every frame, into the window's surface. The
// players' names and points on a band across the top, each on the side of
// its paddle and in its colour; below it the field, fitted to the window
// with its shape kept: the walls, every paddle and ball; a line of the keys
// at the bottom. While the match waits for the other player's link, a band
// across the middle of the field says so.
#pragma once

#include <SDL.h>

#include "host/shell/testtools/voro_test_tools.h"
#include "tools/host_sample/text_drawing.h"

// Where the picture puts things in a window of `width` by `height`.
struct MatchLayout {
  SDL_Rect band;    // the names and points
  SDL_Rect field;   // the room the field's walls are fitted into
  SDL_Rect keys;    // the line of keys
  SDL_Rect waiting; // the band saying the match waits for the other player
  int namePixels;   // the names' text height
  int keyPixels;    // the keys' text height
};
MatchLayout LayOutMatch(int width, int height);

// Draws the whole picture; texts only when `text` has its font.
void DrawMatch(SDL_Surface* surface, const VoroFieldView& view, TextDrawing& text);
