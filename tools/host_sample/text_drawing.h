// Lines of text drawn into an SDL surface with FreeType, for the pictures
// the host draws itself (the networked match while the game owns the
// screen). UTF-8; a byte sequence that is not UTF-8 draws as '?'.
#pragma once

#include <SDL.h>

#include <string>

class TextDrawing {
 public:
  TextDrawing() = default;
  ~TextDrawing();
  TextDrawing(const TextDrawing&) = delete;
  TextDrawing& operator=(const TextDrawing&) = delete;

  // False, with the reason, when the font file cannot be read.
  bool Open(const std::string& fontPath, std::string* error);
  bool IsOpen() const { return mFace != nullptr; }
  // The width in pixels of `text` at `pixels` high.
  int Width(const std::string& text, int pixels);
  // Draws `text` with the top of its line at (x, y), `pixels` high, in
  // 0xRRGGBB, clipped to the surface.
  void Draw(SDL_Surface* surface, int x, int y, const std::string& text, int pixels, uint32_t rgb);

 private:
  // Walks the glyphs of `text`; `draw` false only measures. The pen's end.
  int Walk(SDL_Surface* surface, int x, int y, const std::string& text, int pixels, uint32_t rgb, bool draw);

  void* mLibrary = nullptr;  // FT_Library
  void* mFace = nullptr;     // FT_Face
};
