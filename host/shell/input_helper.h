// The input helper: turns every input the library sees into the input
// queues of the main movie's animation target. Controller and keyboard
// buttons (through a press filter that lets a held button through once),
// the mouse in the main movie's stage units (its virtual screen, 1280 by 768
// until the movie has a stage), and the key events and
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
  // Sizes in whole units, width and height.
  struct Size {
    int32_t width, height;
  };
  // The cursor of a window's client area in stage units: the window shows
  // the device's picture whole and the picture shows the stage whole
  // (platform::FitPicture both times), so the cursor goes back through both.
  // A cursor on a bar lies outside the stage.
  static void MapToStage(int32_t cursorX, int32_t cursorY, Size client, Size picture, Size stage, int32_t* x,
                         int32_t* y);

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
