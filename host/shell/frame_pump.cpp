// One frame of the library: the update half, then the render half under the
// shell's spin lock, then at most one window message. Every step looks
// whether the object it drives exists, so a start-up that did not get far
// still pumps frames (and draws nothing).
#include "engine/font/rasterization_command.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/raster.h"
#include "engine/math/matrix.h"
#include "engine/skeleton/skeleton.h"
#include "engine/thread/spin_lock.h"
#include "host/framework/app/app.h"
#include "host/framework/process_manager.h"
#include "host/framework/screen_ownership.h"
#include "host/shell/input_helper.h"
#include "host/shell/shell_companion.h"
#include "host/shell/shell.h"
#include "host/shell/shell_state.h"
#include "host/shell/ui_runtime.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core.h"
#include "kivaux/qv45/qv_render_manager.h"
#include "platform/window/window.h"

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
  // The view shows D stage units across: the stage's width in a wide view,
  // its central 4:3 part (height * 4 / 3 units) in a narrower one.
  uint32_t distance = aspect < 1.34f ? height * 4 / 3 : width;
  p.x = static_cast<float>(width) / 2.0f;
  p.y = static_cast<float>(height) / 2.0f;
  p.z = -static_cast<float>(distance);
  p.nearClip = -(p.z - 5.0f);
  p.farClip = -(p.z + 5.0f);
  return p;
}

qv::graphics::Camera* SetStageCameraSize(uint32_t width, uint32_t height) {
  ShellState& s = GetShellState();
  qv::graphics::Camera* camera = s.camera;
  if (width == 0 || height == 0) return camera;
  const qv::graphics::Raster* raster = camera ? camera->GetRaster() : nullptr;
  const uint16_t pictureWidth = raster ? raster->GetWidth() : 0, pictureHeight = raster ? raster->GetHeight() : 0;
  const bool newStage = width != s.lastCameraWidth || height != s.lastCameraHeight;
  // A window resized by a person resets the device to the window's size; a
  // placement kept for the old picture would draw the stage squeezed, or
  // not at all where its viewport no longer fits.
  const bool newPicture = pictureWidth != s.lastPictureWidth || pictureHeight != s.lastPictureHeight;
  if (!newStage && !newPicture) return camera;
  const sk::SKAppInfo* info = sk::SKGetAppInfo();
  if (newStage) {
    s.lastCameraWidth = width;
    s.lastCameraHeight = height;
    if (!info->fullScreen && platform::IsWindow(info->window)) {
      int32_t x = 0, y = 0;
      platform::GetWindowPosition(info->window, &x, &y);
      platform::SetWindowPlacement(info->window, x, y, static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
  }
  if (!camera) return camera;
  s.lastPictureWidth = pictureWidth;
  s.lastPictureHeight = pictureHeight;
  // A new stage has just given the library's own window its size (the
  // device follows a message later); otherwise the view is the device's
  // picture: the game's window's display mode, or the size a person gave
  // the window.
  uint16_t w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
  if (raster && (info->fullScreen || !newStage)) {
    w = pictureWidth;
    h = pictureHeight;
  }
  const StageCameraPlacement p = ComputeStageCameraPlacement(width, height, w, h);
  camera->SetViewWindow(p.viewWindowX, p.viewWindowY);
  camera->SetViewport(0, 0, w, h);
  camera->SetNearClip(p.nearClip);
  camera->SetFarClip(p.farClip);
  // The placement turned half about z: x and y point the stage's way.
  const qv::math::Matrix44Affine world(qv::math::Vector4(-1, 0, 0, 0), qv::math::Vector4(0, -1, 0, 0),
                                       qv::math::Vector4(0, 0, 1, 0), qv::math::Vector4(p.x, p.y, p.z, 1));
  camera->SetWorldMatrix(world);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  camera->Clear(white, 7);
  return camera;
}

void UpdateFrame() {
  ShellState& s = GetShellState();
  // The skeleton's events after the helper's update, from the states that
  // update read: they serve the skeleton's handlers, and a held Escape
  // reaches the exit request. The devices are read once a frame, so a tap
  // quicker than a frame reaches both as a press, and as a release a frame
  // later.
  if (Voro::VoroputManager* input = Voro::VoroputManager::GetInstance()) {
    input->Update();
    sk::SKRaiseInputEvents();
  } else if (GraphicsRunning()) {
    sk::SKPollInput();
  }
  if (Voro::App* app = Voro::App::GetInstance()) app->Update();
  s.stageWidth = 0;
  s.stageHeight = 0;
  if (Vy::kivaux::runtime::AnimationTargetImpl* target = GetMainTarget()) {
    target->Update(-1);
    ++s.ticks;
    CheckUpdateTrial();
    if (ShellCompanion* companion = GetShellCompanion()) companion->Ticked();
    float width = 0.0f, height = 0.0f;
    target->GetStageSize(&width, &height);
    s.stageWidth = width > 0.0f ? static_cast<uint32_t>(width) : 0;
    s.stageHeight = height > 0.0f ? static_cast<uint32_t>(height) : 0;
    if (s.stageWidth > 0 && s.stageHeight > 0 && !s.stageLogged) {
      s.stageLogged = true;
      ShellNote("main movie: on stage, %u by %u, at tick %u", s.stageWidth, s.stageHeight, s.ticks);
    }
  }
}

namespace {

void DrawStage(ShellState& s) {
  Vy::kivaux::runtime::AnimationTargetImpl* target = GetMainTarget();
  const uint32_t argb = target ? target->GetBackgroundColour() : 0;
  const float colour[4] = {static_cast<float>(argb >> 16 & 0xFF) / 255.0f,
                           static_cast<float>(argb >> 8 & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                           static_cast<float>(argb >> 24 & 0xFF) / 255.0f};
  qv::graphics::Camera* camera = SetStageCameraSize(s.stageWidth, s.stageHeight);
  if (!camera || !camera->BeginUpdate()) return;
  Vy::kivaux::runtime::QvRenderManager* renderManager = GetUiRenderManager();
  if (renderManager) renderManager->BeginFrame(true, colour);
  qv::graphics::font::RasterizationCommand::ProcessCommands();
  // Undrawn frames held the render side back while the movie ran on: the
  // first picture after them shows the movie as it stands, not where the
  // drawing stopped.
  if (target && s.pictureBehind)
    target->RenderCurrent(-1);
  else if (target)
    target->Render(-1);
  s.pictureBehind = false;
  for (RenderCallback* callback : gRenderCallbacks)
    if (callback) callback->Render(camera);
  if (renderManager) renderManager->EndFrame();
  camera->EndUpdate();
}

}  // namespace

int RenderFrame() {
  ShellState& s = GetShellState();
  if (Voro::VoroputManager* input = Voro::VoroputManager::GetInstance()) input->CopyGameInput();
  UpdateFrame();
  gRenderLock.Lock();
  if (Vy::kivaux::runtime::ICore* core = GetUiCore()) core->SetRenderThread();
  if (s.stageWidth > 0 && s.stageHeight > 0) {
    // A playing movie keeps decoding while the game owns the screen.
    if (Voro::ProcessManager* handlers = GetFrameHandlers()) handlers->Process();
    if (!Voro::GetGameOwnsScreen()) {
      if (Voro::App* app = Voro::App::GetInstance()) app->Render();
      if (qv::graphics::Device::SceneBegin()) {
        DrawStage(s);
        qv::graphics::Device::SceneEnd();
      }
      // Presented whether or not the scene began.
      qv::graphics::Device::Present(qv::graphics::Device::GetRaster());
    } else {
      s.pictureBehind = true;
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
