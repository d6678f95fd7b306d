// The rumble of one XInput pad: two motor strengths, sent when the effect
// starts and zeroed when it stops.
#pragma once

#include <cstdint>

namespace qv::core::controller {

struct EffectParameters {
  uint32_t leftStrength;
  uint32_t rightStrength;
  uint32_t start;  // 1 starts (or restarts) the effect; other values only store the strengths
};

class DeviceEffect {
 public:
  explicit DeviceEffect(uint32_t padIndex) : mPadIndex(padIndex) {}
  ~DeviceEffect();
  DeviceEffect(const DeviceEffect&) = delete;
  DeviceEffect& operator=(const DeviceEffect&) = delete;

  void Set(const EffectParameters& parameters);
  // Sends the strengths (their low 16 bits) to the pad; XInput's result.
  uint32_t Start();
  void Stop();
  bool IsPlaying() const { return mPlaying; }

 private:
  uint32_t mPadIndex;
  bool mPlaying = false;
  uint32_t mLeftStrength = 0;
  uint32_t mRightStrength = 0;
};

}  // namespace qv::core::controller
