// The input helper's frame.
#include "host/shell/input_helper.h"

#include <cstring>

#include "engine/controller/manager.h"
#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/raster.h"
#include "engine/skeleton/skeleton.h"
#include "host/screens/reveal_adaptor.h"
#include "host/shell/shell.h"
#include "host/shell/shell_state.h"
#include "kiv/script/input/kiv_input.h"
#include "kivaux/core/animation_target.h"
#include "platform/window/window.h"

namespace Voro {
namespace {

struct FilterEntry {
  float last[4];
  float accumulated[4];
};
FilterEntry gFilter[VoroputManager::NUM_INPUT_TYPES][VoroputManager::MAX_INPUT_DEVICES]
                   [VoroputManager::MAX_INPUT_EVENTS];

bool AllZero(const float* v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f && v[3] == 0.0f; }

constexpr uint32_t kMaxButtons = 256;
// The virtual screen the mouse is mapped to.
constexpr float kVirtualScreenWidth = 1280.0f, kVirtualScreenHeight = 768.0f;
constexpr int32_t kCodeF1 = 306, kCodeF5 = 307, kCodeF2 = 308, kCodeF6 = 309;

}  // namespace

VoroputManager* VoroputManager::spInstance = nullptr;

VoroputManager::VoroputManager(Vy::kivaux::runtime::IAnimationTarget* target) : mTarget(target) {
  QV_ASSERT_MSG(spInstance == 0, "Can only have one of these.");
  spInstance = this;
  std::memset(gFilter, 0, sizeof gFilter);
  qv::core::controller::Manager* controllers = qv::core::controller::Manager::GetInstance();
  mNumDevices = controllers ? controllers->GetNumDevices() : 0;
  if (mNumDevices) {
    mConnected = static_cast<uint8_t*>(qv::GetDefaultAllocator()->Alloc(mNumDevices, "Input helper", 0));
    QV_ASSERT_MSG(mConnected != nullptr, "Unable to allocate connected state array");
    if (mConnected) std::memset(mConnected, 0, mNumDevices);
    else mNumDevices = 0;
  }
}

VoroputManager::~VoroputManager() {
  QV_ASSERT_MSG(spInstance != nullptr, "This isn't right.");
  if (spInstance == this) spInstance = nullptr;
  if (mConnected) qv::GetDefaultAllocator()->Free(mConnected);
}

int32_t VoroputManager::ScanToKey(uint32_t scanCode) {
  switch (scanCode) {
    case 21: return 305;
    case 28: return 302;
    case 30: return 302;
    case 45: return 303;
    case 48: return 304;
    case 59: return 306;
    case 60: return 308;
    case 61: return 310;
    case 63: return 307;
    case 64: return 309;
    case 65: return 311;
    case 67: return 300;
    case 87: return 301;
    case 200: return 14;
    case 203: return 1;
    case 205: return 2;
    case 208: return 15;
    default: return 0;
  }
}

void VoroputManager::ResetTimedInput(uint32_t uInputType, uint32_t uDeviceID, uint32_t uSide) {
  QV_ASSERT_MSG(uInputType < NUM_INPUT_TYPES, "Input Type out of range");
  QV_ASSERT_MSG(uDeviceID < MAX_INPUT_DEVICES, "Input Device out of range");
  QV_ASSERT_MSG(uSide < MAX_INPUT_EVENTS, "Input Event out of range");
  if (uInputType >= NUM_INPUT_TYPES || uDeviceID >= MAX_INPUT_DEVICES || uSide >= MAX_INPUT_EVENTS) return;
  gFilter[uInputType][uDeviceID][uSide] = {};
}

bool VoroputManager::FilterInput(uint32_t inputType, uint32_t device, uint32_t input, float value) {
  // Devices and inputs beyond the table have no history to filter with.
  if (inputType >= NUM_INPUT_TYPES || device >= MAX_INPUT_DEVICES || input >= MAX_INPUT_EVENTS) return value > 0.0f;
  FilterEntry& e = gFilter[inputType][device][input];
  const float v[4] = {value, value, value, value};
  if (AllZero(v) && AllZero(e.last)) return false;
  bool passes;
  if (mRepeatMode == 0) {
    passes = true;
  } else if (v[0] > 0.0f) {
    if (AllZero(e.accumulated)) {
      passes = true;
    } else {
      passes = mRepeatMode == 2;
    }
    for (int i = 0; i < 4; ++i) e.accumulated[i] += v[i];
  } else {
    passes = true;
    e = {};
  }
  for (int i = 0; i < 4; ++i) e.last[i] = v[i];
  return passes;
}

void VoroputManager::MapToVirtualScreen(float cursorX, float cursorY, int32_t clientWidth, int32_t clientHeight,
                                        float aspect, int32_t* x, int32_t* y) {
  float w = aspect < 1.34f ? 1024.0f : 1280.0f;
  float h = aspect > 0.0f ? w / aspect : 768.0f;
  float cw = clientWidth > 0 ? static_cast<float>(clientWidth) : 1.0f;
  float ch = clientHeight > 0 ? static_cast<float>(clientHeight) : 1.0f;
  *x = static_cast<int32_t>(w * cursorX / cw + (kVirtualScreenWidth - w) / 2.0f);
  *y = static_cast<int32_t>(cursorY / ch * h + (kVirtualScreenHeight - h) / 2.0f);
}

void VoroputManager::CopyGameInput() {
  IZarn* zarn = voro::GetZarn();
  if (!zarn) return;
  int count = 0;
  void* events = nullptr;
  zarn->GetInputEvents(&count, &events);
  if (events && count > 0) {
    // The game's count is clamped to the buffer before anything is copied.
    uint32_t n = static_cast<uint32_t>(count) < kMaxGameEvents ? static_cast<uint32_t>(count) : kMaxGameEvents;
    mEventLock.Lock();
    std::memcpy(mEvents, events, n * kGameEventSize);
    mNumEvents = n;
    mEventLock.Unlock();
  }
  if (int key = zarn->GetPendingKey()) mPendingKey = key;
}

void VoroputManager::UpdateMouse(const bool* pressed) {
  const sk::SKAppInfo* info = sk::SKGetAppInfo();
  int32_t cx = 0, cy = 0, cw = 0, ch = 0;
  platform::GetCursorClientPosition(info->window, &cx, &cy);
  platform::GetClientSize(info->window, &cw, &ch);
  // The window shows the device's picture whole, between bars where their
  // shapes differ: the cursor goes back into the picture, which then is the
  // client area the virtual screen is laid over, at the picture's aspect.
  // The camera frames the stage by that same picture, also where it is not
  // the display size the game reported (no display mode of that size, a
  // window a person resized).
  int32_t pw = cw, ph = ch;
  if (const qv::graphics::Camera* camera = voro::GetShellState().camera)
    if (const qv::graphics::Raster* raster = camera->GetRaster()) {
      pw = raster->GetWidth();
      ph = raster->GetHeight();
    }
  float px = 0.0f, py = 0.0f;
  platform::AreaPointToPicture(static_cast<float>(pw), static_cast<float>(ph), static_cast<float>(cw),
                               static_cast<float>(ch), static_cast<float>(cx), static_cast<float>(cy), &px, &py);
  const float aspect = ph > 0 ? static_cast<float>(pw) / static_cast<float>(ph) : 1.0f;
  int32_t x = 0, y = 0;
  MapToVirtualScreen(px, py, pw, ph, aspect, &x, &y);
  if (x != mLastMouseX || y != mLastMouseY) {
    mLastMouseX = x;
    mLastMouseY = y;
    if (mTarget) mTarget->QueueMousePosition(x, y);
    KivSetMousePosition(x, y);
  }
  bool left = pressed[0];
  if (!mMouseSeen) {
    mMouseSeen = true;
  } else if (mMouseLeftDown && !left) {
    KivAddInput(0, 1, 1);
    KivSetMousePosition(x, y);
  } else if (!mMouseLeftDown && left) {
    KivAddInput(0, 0, 1);
    KivSetMousePosition(x, y);
  }
  mMouseLeftDown = left;
}

void VoroputManager::UpdateDevice(uint32_t device) {
  qv::core::controller::Manager* controllers = qv::core::controller::Manager::GetInstance();
  const qv::core::controller::DeviceInfo* info = controllers->GetDeviceInfo(device);
  const qv::core::controller::DeviceState* state = controllers->GetDeviceState(device);
  bool connected = info && state && state->IsValid();
  if (!connected) {
    if (mConnected[device] == 1) {
      if (mTarget) mTarget->QueueControllerInput(0, kCodeDisconnected, true);
      mConnected[device] = 0;
    }
    return;
  }
  if (mConnected[device] == 0) {
    if (mTarget) mTarget->QueueControllerInput(0, kCodeConnected, true);
    mConnected[device] = 1;
  }
  bool pressed[kMaxButtons] = {};
  if (RevealAdaptor::IsControllerOverrideOn() && RevealAdaptor::GetOverrideController() == device) {
    for (uint32_t i = 0; i < RevealAdaptor::kOverrideButtons; ++i) pressed[i] = RevealAdaptor::GetOverrideButtons()[i];
  } else {
    uint32_t buttons = state->GetNumButtons();
    QV_ASSERT_MSG(buttons <= kMaxButtons, "Too many buttons for the array to handle - overflow warning.");
    state->GetAllButtonPressed(pressed, buttons < kMaxButtons ? buttons : kMaxButtons);
  }
  if (info->GetType() == qv::core::controller::MOUSE) {
    UpdateMouse(pressed);
    return;
  }
  IZarn* zarn = voro::GetZarn();
  bool inGameWindow = sk::SKGetAppInfo()->fullScreen != 0;
  uint32_t buttons = info->GetNumButtons() < kMaxButtons ? info->GetNumButtons() : kMaxButtons;
  for (uint32_t b = 0; b < buttons; ++b) {
    if (zarn && zarn->IsControllerInputBlocked() && inGameWindow) continue;
    if (!FilterInput(0, device, b, pressed[b] ? 1000.0f : 0.0f)) continue;
    int32_t code = ScanToKey(b);
    if (!code) continue;
    if (mTarget) mTarget->QueueControllerInput(0, code, pressed[b]);
    if (device == 0 && code >= kCodeF1 && code <= kCodeF6) mMenuKeys[code - kCodeF1] = pressed[b];
  }
  CheckMenuCombinations();
}

void VoroputManager::CheckMenuCombinations() {
  bool& f1 = mMenuKeys[kCodeF1 - kCodeF1];
  bool& f5 = mMenuKeys[kCodeF5 - kCodeF1];
  bool& f2 = mMenuKeys[kCodeF2 - kCodeF1];
  bool& f6 = mMenuKeys[kCodeF6 - kCodeF1];
  if (f2 && f6 && f5) {
    f2 = f6 = f5 = false;
    RevealAdaptor::sOpenRequest1 = 1;
  } else if (f2 && f6 && f1) {
    f2 = f6 = f1 = false;
    RevealAdaptor::sOpenRequest2 = 1;
  }
}

void VoroputManager::Update() {
  if (!platform::IsProcessInForeground()) return;
  qv::core::controller::Manager* controllers = qv::core::controller::Manager::GetInstance();
  if (controllers) {
    controllers->Update();
    for (uint32_t d = 0; d < mNumDevices && d < controllers->GetNumDevices(); ++d) UpdateDevice(d);
  }
  if (mNumEvents && mEventLock.Lock(Vy::Thread::kTimeoutImmediate) >= 0) {
    for (uint32_t i = 0; i < mNumEvents; ++i) {
      const uint8_t* e = mEvents + i * kGameEventSize;
      uint16_t code = static_cast<uint16_t>(e[2] | e[3] << 8);
      uint16_t stateWord = static_cast<uint16_t>(e[4] | e[5] << 8);
      if (mTarget) mTarget->QueueControllerInput(0, code, stateWord == 0);
    }
    mNumEvents = 0;
    mEventLock.Unlock();
  }
  if (mPendingKey) {
    if (mTarget) mTarget->QueueKeyboardInput(mPendingKey, true);
    mPendingKey = 0;
  }
}

}  // namespace Voro
