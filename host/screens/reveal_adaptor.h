// The developer options menu, as far as the input helper reaches it: its
// controller override (on or off, the selected controller, 24 button
// states) and its two open requests that key combinations set.
#pragma once

#include <cstdint>

namespace Voro {

class RevealAdaptor {
 public:
  static constexpr uint32_t kOverrideButtons = 24;

  static bool IsControllerOverrideOn() { return sOverrideOn; }
  static uint32_t GetOverrideController() { return sOverrideController; }
  static const uint8_t* GetOverrideButtons() { return sOverrideButtons; }
  static void SetControllerOverride(bool on, uint32_t controller) {
    sOverrideOn = on;
    sOverrideController = controller;
  }
  static void SetOverrideButton(uint32_t index, bool down) {
    if (index < kOverrideButtons) sOverrideButtons[index] = down ? 1 : 0;
  }

  // Set by the input helper, taken by the menu when it opens.
  static uint8_t sOpenRequest1;
  static uint8_t sOpenRequest2;

 private:
  static inline bool sOverrideOn = false;
  static inline uint32_t sOverrideController = 0;
  static inline uint8_t sOverrideButtons[kOverrideButtons] = {};
};

inline uint8_t RevealAdaptor::sOpenRequest1 = 0;
inline uint8_t RevealAdaptor::sOpenRequest2 = 0;

}  // namespace Voro
