// What the host's media code uses of the shell and the application object:
// the application's per-frame handlers (the soundtrack advances there), the
// shell's own per-frame handlers and its render callbacks (the movie
// players). The shell and the application sit above the media code, so they
// hand these in at start-up and take them back at shut-down. Game's thread
// only.
#pragma once

namespace qv::graphics {
class Camera;
}

namespace Voro {

class ProcessManager;

// The shell's render callback: its one operation draws in the shell's
// render phase, after the UI runtime, inside the camera's update.
class RenderCallback {
 public:
  virtual void Render(qv::graphics::Camera* camera) = 0;
};

struct MediaHost {
  ProcessManager* applicationHandlers = nullptr;
  ProcessManager* frameHandlers = nullptr;
  // Into the first free of the shell's render-callback slots (nothing when
  // all are taken); removing clears the slot that holds it.
  void (*addRenderCallback)(RenderCallback* callback) = nullptr;
  int (*removeRenderCallback)(RenderCallback* callback) = nullptr;
};

// The shell sets the frame handlers and render callbacks, the application
// its handlers.
void SetMediaFrameServices(ProcessManager* frameHandlers, void (*add)(RenderCallback*),
                           int (*remove)(RenderCallback*));
void SetMediaApplicationHandlers(ProcessManager* handlers);
// Clears everything (shut-down, tests).
void ResetMediaHost();
const MediaHost& GetMediaHost();

}  // namespace Voro
