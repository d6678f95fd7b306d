// A window of the game's own, as a game makes it before it hands the
// library its handle: the library adopts it and must leave it standing.
#pragma once

#include "platform/window/window.h"

namespace zqtest {

// Registers the class "GameWindow" (once per windowing session) and opens a
// window of it; 0 when that fails.
inline platform::WindowHandle OpenGameWindow() {
  platform::WindowClass gameClass;
  gameClass.name = "GameWindow";
  gameClass.procedure = platform::DefaultWindowProc;
  if (!platform::RegisterWindowClass(gameClass)) return 0;
  platform::WindowCreateParams params;
  params.className = "GameWindow";
  return platform::CreateAppWindow(params);
}

}  // namespace zqtest
