// Frame copies into SDL windows.
#include "platform/d3d9gl/gl_window_present.h"

#include <SDL.h>

#include <cmath>

#include "platform/window/window.h"

namespace d3d9 {

bool WindowCanShow(uint32_t window) {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetWindowFromID(window) != nullptr;
}

void ShowInWindow(uint32_t window, const ImageLevel& frame, D3DFORMAT format) {
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return;
    SDL_Window* target = SDL_GetWindowFromID(window);
    // A plain framebuffer: SDL's accelerated one would make its own OpenGL
    // context current on this thread, in place of the back end's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* screen = target != nullptr ? SDL_GetWindowSurface(target) : nullptr;
    if (screen == nullptr) return;
    // Direct3D's A8R8G8B8 is SDL's ARGB8888: both are 32-bit words in memory order B, G, R, A.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.bytes.data()), int(frame.width),
                                                            int(frame.height), 32, int(frame.rowPitch),
                                                            SDL_PIXELFORMAT_ARGB8888);
    if (image == nullptr) return;
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
    // A window of another shape than the frame shows it whole, undistorted,
    // between black bars, as a display keeps a mode's aspect.
    const platform::FitRect fit = platform::FitPicture(float(frame.width), float(frame.height), float(screen->w),
                                                       float(screen->h));
    SDL_Rect place{int(std::lround(fit.x)), int(std::lround(fit.y)), int(std::lround(fit.width)),
                   int(std::lround(fit.height))};
    if (place.w != screen->w || place.h != screen->h) SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_BlitScaled(image, nullptr, screen, &place);
    SDL_FreeSurface(image);
    SDL_UpdateWindowSurface(target);
}

}  // namespace d3d9
