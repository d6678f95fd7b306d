// The main movie's animation target, as far as the host's input reaches it:
// the queues of controller input, keyboard input and mouse positions that
// the movie takes in at its next tick. Game thread only.
#pragma once

#include <cstdint>

class AnimationTargetImpl {
 public:
  static constexpr uint32_t kQueueCapacity = 256;

  struct ControllerInput {
    int32_t controller;
    int32_t code;
    bool pressed;
  };
  struct KeyboardInput {
    int32_t key;
    int32_t flag;
  };
  struct MousePosition {
    int32_t x, y;
  };

  // A full queue drops the new input (the movie falls behind, not the host).
  void QueueControllerInput(int32_t controller, int32_t code, bool pressed);
  void QueueKeyboardInput(int32_t key, int32_t flag);
  void QueueMousePosition(int32_t x, int32_t y);

  // The queued input, oldest first; the tick empties the queues.
  uint32_t GetNumControllerInputs() const { return mNumControllerInputs; }
  const ControllerInput& GetControllerInput(uint32_t index) const { return mControllerInputs[index]; }
  uint32_t GetNumKeyboardInputs() const { return mNumKeyboardInputs; }
  const KeyboardInput& GetKeyboardInput(uint32_t index) const { return mKeyboardInputs[index]; }
  uint32_t GetNumMousePositions() const { return mNumMousePositions; }
  const MousePosition& GetMousePosition(uint32_t index) const { return mMousePositions[index]; }
  void ClearInput();

 private:
  ControllerInput mControllerInputs[kQueueCapacity] = {};
  KeyboardInput mKeyboardInputs[kQueueCapacity] = {};
  MousePosition mMousePositions[kQueueCapacity] = {};
  uint32_t mNumControllerInputs = 0;
  uint32_t mNumKeyboardInputs = 0;
  uint32_t mNumMousePositions = 0;
};
