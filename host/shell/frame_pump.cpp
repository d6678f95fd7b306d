// One frame of the library: the update half, then the render half under the
// shell's spin lock, then at most one window message. Every step looks
// whether the object it drives exists, so a start-up that did not get far
// still pumps frames (and draws nothing).
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/skeleton.h"
#include "engine/thread/spin_lock.h"
#include "host/framework/app/app.h"
#include "host/framework/process_manager.h"
#include "host/framework/screen_ownership.h"
#include "host/shell/shell.h"
#include "host/shell/shell_state.h"

namespace voro {
namespace {

Vy::Thread::SpinLock gRenderLock;
RenderCallback* gRenderCallbacks[kMaxRenderCallbacks] = {};

}  // namespace

void SetGameOwnsScreen(bool owns) { Voro::SetGameOwnsScreen(owns); }
bool GetGameOwnsScreen() { return Voro::GetGameOwnsScreen(); }

void AddRenderCallback(RenderCallback* callback) {
  for (RenderCallback*& slot : gRenderCallbacks)
    if (!slot) {
      slot = callback;
      return;
    }
}

int RemoveRenderCallback(RenderCallback* callback) {
  for (int i = 0; i < kMaxRenderCallbacks; ++i)
    if (gRenderCallbacks[i] == callback) {
      gRenderCallbacks[i] = nullptr;
      return i;
    }
  return kMaxRenderCallbacks;
}

StageCameraPlacement ComputeStageCameraPlacement(uint32_t width, uint32_t height, uint16_t viewWidth,
                                                 uint16_t viewHeight) {
  StageCameraPlacement p = {};
  float aspect = viewHeight ? static_cast<float>(viewWidth) / static_cast<float>(viewHeight) : 1.0f;
  p.viewWindowX = 0.5f;
  p.viewWindowY = 0.5f / aspect;
  uint32_t distance = aspect < 1.34f ? height * 4 / 3 : width;
  p.x = static_cast<float>(width) / 2.0f;
  p.y = static_cast<float>(height) / 2.0f;
  p.z = -static_cast<float>(distance);
  p.nearClip = -(p.z - 5.0f);
  p.farClip = -(p.z + 5.0f);
  return p;
}

void UpdateFrame() {
  ShellState& s = GetShellState();
  if (Voro::App* app = Voro::App::GetInstance()) app->Update();
  // The input helper and the animation target join here once this build
  // has them; until then the stage stays 0 by 0.
  s.stageWidth = 0;
  s.stageHeight = 0;
}

int RenderFrame() {
  ShellState& s = GetShellState();
  UpdateFrame();
  gRenderLock.Lock();
  if (s.stageWidth > 0 && s.stageHeight > 0) {
    // A playing movie keeps decoding while the game owns the screen.
    if (Voro::ProcessManager* handlers = GetFrameHandlers()) handlers->Process();
    if (!Voro::GetGameOwnsScreen()) {
      if (qv::graphics::Device::SceneBegin()) {
        for (RenderCallback* callback : gRenderCallbacks)
          if (callback) callback->Render(s.camera);
        qv::graphics::Device::SceneEnd();
      }
      // Presented whether or not the scene began.
      qv::graphics::Device::Present(qv::graphics::Device::GetRaster());
    }
  }
  gRenderLock.Unlock();
  return 1;  // the lock word it released
}

int PumpFrame() {
  RenderFrame();
  platform::WindowMessage message;
  if (!platform::PeekWindowMessage(&message)) return 0;
  // The game sees the quit through its own pump: it is not dispatched.
  if (message.type == platform::WindowMessageType::kQuit) return 1;
  return static_cast<int>(platform::DispatchWindowMessage(message));
}

}  // namespace voro
