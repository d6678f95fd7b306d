// The skeleton's own statics, shared by its files. Game thread only.
#pragma once

#include <cstdint>

#include "engine/skeleton/skeleton.h"

namespace qv::core::debug {
class Device;
}

namespace sk::detail {

constexpr int kMaxEventHandlers = 16;
constexpr int kKeyboardButtons = 256;
constexpr int kMouseButtons = 8;

struct SkeletonState {
  SKEventHandler handlers[kMaxEventHandlers] = {};
  int32_t handlerCount = 0;
  SKResizeCallback resizeCallback = nullptr;
  uint64_t performanceFrequency = 0;  // 0: no performance counter
  bool windowCreatedHere = false;
  qv::core::debug::Device* debugDevice = nullptr;
  uint8_t active = 1;
  uint8_t previousActive = 0;
  bool previousActiveTaken = false;
  bool windowMoved = false;
  int16_t mouseX = 0, mouseY = 0;  // from the last mouse message
  uint8_t previousKeys[kKeyboardButtons] = {};
  uint8_t previousMouseButtons[kMouseButtons] = {};
  bool firstMousePollDone = false;
};

SkeletonState& State();

// The counter behind SKGetMilliseconds; tests replace the frequency to
// take the path of a machine without one.
uint64_t ReadPerformanceCounter();
uint64_t ReadPerformanceFrequency();

}  // namespace sk::detail
