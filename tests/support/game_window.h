// Windows as a game makes them before it hands the library a handle: the
// library adopts such a window and must leave it standing.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace zqtest {

// Opens a window of the class `className` with a client area of
// width x height, registering the class first (one registered already in
// this windowing session is used as it is); 0 when that fails.
inline platform::WindowHandle OpenClassWindow(const char* className, int32_t width, int32_t height) {
  platform::RegisterWindowClass({className, platform::DefaultWindowProc, 0, 0});
  platform::WindowCreateParams params;
  params.className = className;
  params.clientWidth = width;
  params.clientHeight = height;
  return platform::CreateAppWindow(params);
}

// A window of the class "GameWindow" at the default size.
inline platform::WindowHandle OpenGameWindow() {
  const platform::WindowCreateParams defaults;
  return OpenClassWindow("GameWindow", defaults.clientWidth, defaults.clientHeight);
}

}  // namespace zqtest
