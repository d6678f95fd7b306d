// The input helper: turns every input the library sees into the input
// queues of the main movie's animation target. Controller and keyboard
// buttons (through a press filter that lets a held button through once),
// the mouse on a virtual screen of 1280 by 768 units, and the key events and
// pending key the game hands over each frame. One instance at a time; the
// game's events are copied under a lock that the reader only tries.
#pragma once

#include <cstdint>

#include "engine/thread/sync/mutex.h"

namespace Vy::kivaux::runtime {
class IAnimationTarget;
}

namespace Voro {

class VoroputManager {
 public:
  static constexpr uint32_t NUM_INPUT_TYPES = 2;
  static constexpr uint32_t MAX_INPUT_DEVICES = 8;
  static constexpr uint32_t MAX_INPUT_EVENTS = 256;
  static constexpr uint32_t kMaxGameEvents = 256;
  static constexpr uint32_t kGameEventSize = 6;
  static constexpr int32_t kCodeConnected = 400;
  static constexpr int32_t kCodeDisconnected = 401;

  explicit VoroputManager(Vy::kivaux::runtime::IAnimationTarget* target);
  ~VoroputManager();
  VoroputManager(const VoroputManager&) = delete;
  VoroputManager& operator=(const VoroputManager&) = delete;

  static VoroputManager* GetInstance() { return spInstance; }

  // Takes this frame's key events and pending key from the game.
  void CopyGameInput();
  // Passes this frame's input to the animation target.
  void Update();
  void SetRepeatMode(int32_t mode) { mRepeatMode = mode; }
  int32_t GetRepeatMode() const { return mRepeatMode; }

  // The UI key code of a button index read as a keyboard scan code; 0 for none.
  static int32_t ScanToKey(uint32_t scanCode);
  static void ResetTimedInput(uint32_t uInputType, uint32_t uDeviceID, uint32_t uSide);
  // The press filter: true when the input passes.
  bool FilterInput(uint32_t inputType, uint32_t device, uint32_t input, float value);
  // The cursor at (cursorX, cursorY) of a client area on the virtual screen
  // of 1280 by 768 units: 1024 units across the client when the aspect is
  // below 1.34, else 1280, centred on both lines.
  static void MapToVirtualScreen(float cursorX, float cursorY, int32_t clientWidth, int32_t clientHeight, float aspect,
                                 int32_t* x, int32_t* y);

 private:
  void UpdateDevice(uint32_t device);
  void UpdateMouse(const bool* pressed);
  void CheckMenuCombinations();

  static VoroputManager* spInstance;

  Vy::kivaux::runtime::IAnimationTarget* mTarget;
  int32_t mLastMouseX = 0, mLastMouseY = 0;
  uint32_t mNumDevices = 0;
  uint8_t* mConnected = nullptr;
  int32_t mRepeatMode = 1;
  uint8_t mEvents[kMaxGameEvents * kGameEventSize] = {};
  uint32_t mNumEvents = 0;
  int32_t mPendingKey = 0;
  Vy::Thread::Mutex mEventLock;
  bool mMouseSeen = false;
  bool mMouseLeftDown = false;
  bool mMenuKeys[4] = {};  // F1 (306), F5 (307), F2 (308), F6 (309) held on device 0
};

}  // namespace Voro
