#include "tools/host_sample/screenshot.h"

#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <vector>

uint32_t FirstWindow() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  for (uint32_t id = 1; id < 256; ++id)
    if (SDL_GetWindowFromID(id) != nullptr) return id;
  return 0;
}

namespace {

// The surface the library copies its frames into; asked for as the library
// asks (no accelerated framebuffer), so both get the same one.
SDL_Surface* WindowSurface(uint32_t window) {
  SDL_Window* target = window != 0 ? SDL_GetWindowFromID(window) : nullptr;
  if (target == nullptr) return nullptr;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_GetWindowSurface(target);
}

}  // namespace

bool WindowShowsPicture(uint32_t window) {
  SDL_Surface* surface = WindowSurface(window);
  if (surface == nullptr || SDL_LockSurface(surface) != 0) return false;
  bool shown = false;
  const int rowBytes = surface->w * surface->format->BytesPerPixel;
  for (int y = 0; y < surface->h && !shown; ++y) {
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < rowBytes && !shown; ++x) shown = row[x] != 0;
  }
  SDL_UnlockSurface(surface);
  return shown;
}

namespace {

// libpng reports its errors by a long jump back into this function, so it
// holds no object with a destructor and changes no local after the jump point.
bool EncodePng(FILE* file, const SDL_Surface* rgb, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rgb->w), static_cast<png_uint_32>(rgb->h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteWindowPng(uint32_t window, const std::string& path, std::string* error) {
  SDL_Surface* surface = WindowSurface(window);
  if (surface == nullptr) {
    *error = "the window has no surface to read";
    return false;
  }
  // Whatever the window's own format, rows of RGB bytes.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
  if (rgb == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  std::vector<png_bytep> rows(static_cast<size_t>(rgb->h));
  for (int y = 0; y < rgb->h; ++y) rows[static_cast<size_t>(y)] = static_cast<png_bytep>(rgb->pixels) + y * rgb->pitch;
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && EncodePng(file, rgb, rows.data());
  if (file != nullptr) ok = std::fclose(file) == 0 && ok;
  SDL_FreeSurface(rgb);
  if (!ok) *error = "cannot write " + path;
  return ok;
}
