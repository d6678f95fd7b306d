/*
 * Measures and draws UTF-8 text with FreeType, blending the glyphs into a 32-bit SDL surface.
 * Width and Draw both go through Walk, so a measured text takes exactly the room it is drawn in.
 * Open must succeed first; until then Width gives 0 and Draw changes nothing.
 */
#include "tools/host_sample/text_drawing.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The next code point of UTF-8 `text` at `*at`, which moves past it; '?'
// for a byte that starts no well-formed sequence.
uint32_t NextCodePoint(const std::string& text, size_t* at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(*at);
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  // A sequence cut off by the end of the text also yields '?'. Only one byte is skipped, so
  // reading resumes at the very next byte.
  if (extra < 0 || *at + size_t(extra) >= text.size()) {
    ++*at;
    return '?';
  }
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
  // following bytes. The bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9.
  uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((byte(*at + size_t(i)) & 0xC0) != 0x80) {
      ++*at;
      return '?';
    }
    code = code << 6 | (byte(*at + size_t(i)) & 0x3F);
  }
  *at += size_t(extra) + 1;
  return code;
}

// Mixes one colour channel by coverage, 0 keeping `under` and 255 giving `over`; the 127 rounds to
// nearest. Under 0, over 255 and coverage 128 give 32767 / 255 = 128.
uint8_t Blend(uint8_t under, uint8_t over, uint8_t coverage) {
  return static_cast<uint8_t>((under * (255 - coverage) + over * coverage + 127) / 255);
}

}  // namespace

TextDrawing::~TextDrawing() {
  // The face belongs to the library, so it has to go first.
  if (mFace != nullptr) FT_Done_Face(static_cast<FT_Face>(mFace));
  if (mLibrary != nullptr) FT_Done_FreeType(static_cast<FT_Library>(mLibrary));
}

bool TextDrawing::Open(const std::string& fontPath, std::string* error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    *error = "FreeType does not start";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    *error = "cannot read the font " + fontPath;
    return false;
  }
  // The members are set only once both steps have worked, so a failed Open leaves the object as it
  // was.
  mLibrary = library;
  mFace = face;
  return true;
}

// Starting at x = 0, the pen position Walk returns is the width.
int TextDrawing::Width(const std::string& text, int pixels) { return Walk(nullptr, 0, 0, text, pixels, 0, false); }

void TextDrawing::Draw(SDL_Surface* surface, int x, int y, const std::string& text, int pixels, uint32_t rgb) {
  Walk(surface, x, y, text, pixels, rgb, true);
}

int TextDrawing::Walk(SDL_Surface* surface, int x, int y, const std::string& text, int pixels, uint32_t rgb,
                      bool draw) {
  auto face = static_cast<FT_Face>(mFace);
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) return x;
  // `y` is the top of the line. FreeType's metrics are in 64ths of a pixel: an ascender of 1216 is
  // 19 pixels, so y = 10 puts the baseline at 29.
  const int baseline = y + int(face->size->metrics.ascender >> 6);
  const uint8_t red = uint8_t(rgb >> 16), green = uint8_t(rgb >> 8), blue = uint8_t(rgb);
  // Pixels are read and written as 32-bit words, as window surfaces hold them.
  if (draw && (surface->format->BytesPerPixel != 4 || SDL_LockSurface(surface) != 0)) return x;
  for (size_t at = 0; at < text.size();) {
    const uint32_t code = NextCodePoint(text, &at);
    // A character that can't be loaded is left out and doesn't move the pen.
    if (FT_Load_Char(face, code, draw ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    for (unsigned row = 0; draw && row < glyph->bitmap.rows; ++row) {
      const int py = baseline - glyph->bitmap_top + int(row);
      // Clipping is done pixel by pixel, so text may start or end outside the surface.
      if (py < 0 || py >= surface->h) continue;
      for (unsigned column = 0; column < glyph->bitmap.width; ++column) {
        const int px = x + glyph->bitmap_left + int(column);
        const uint8_t coverage = glyph->bitmap.buffer[row * unsigned(glyph->bitmap.pitch) + column];
        if (px < 0 || px >= surface->w || coverage == 0) continue;
        auto* pixel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + py * surface->pitch) + px;
        uint8_t r, g, b;
        SDL_GetRGB(*pixel, surface->format, &r, &g, &b);
        *pixel = SDL_MapRGB(surface->format, Blend(r, red, coverage), Blend(g, green, coverage),
                            Blend(b, blue, coverage));
      }
    }
    x += int(glyph->advance.x >> 6);
  }
  if (draw) SDL_UnlockSurface(surface);
  return x;
}
