// The low-level half of the controller library: finds the attached
// DirectInput devices once, at construction, serves up to four XInput pads
// when asked to, and on every Update copies each device's raw input into
// its state with axes scaled to -1000..+1000. At most 32 device slots;
// slots 0 to 3 are the XInput pads when XInput is on. Game thread only.
#pragma once

#include <cstdint>

#include "engine/controller/device_effect.h"
#include "engine/controller/device_info.h"
#include "engine/controller/device_state.h"
#include "platform/input/input_backend.h"

namespace qv::core::controller {

constexpr uint32_t kMaxDevices = 32;
constexpr uint32_t kNumXInputPads = 4;
// Re-acquiring a device that reports lost input stops after this many tries.
constexpr int kMaxReacquireAttempts = 8;

struct Options;

// The DirectInput device of a slot and its capabilities.
struct LLDeviceData {
  dinput::IDirectInputDevice8* device = nullptr;
  dinput::DIDEVCAPS caps = {};
};

class XInputManager {
 public:
  void Initialize(bool enabled, DeviceInfo** infos, DeviceState** states, DeviceEffect** effects);
  uint32_t GetNumPads() const { return mEnabled ? kNumXInputPads : 0; }
  void Update(uint32_t updateCounter);

 private:
  DeviceInfo* mInfos[kNumXInputPads] = {};
  DeviceState* mStates[kNumXInputPads] = {};
  DeviceEffect* mEffects[kNumXInputPads] = {};
  bool mEnabled = false;
};

class LLManager {
 public:
  explicit LLManager(const Options& options);
  ~LLManager();
  LLManager(const LLManager&) = delete;
  LLManager& operator=(const LLManager&) = delete;

  void Update();
  uint32_t GetNumControllers() const { return mNumDevices; }
  // A number at or beyond the slot count is reported and gives nothing.
  DeviceInfo* GetDeviceInfo(uint32_t deviceNumber) const;
  DeviceState* GetDeviceState(uint32_t deviceNumber) const;
  DeviceEffect* GetDeviceEffect(uint32_t deviceNumber) const;

 private:
  static bool EnumCallback(const dinput::DIDEVICEINSTANCE* instance, void* context);
  void AddDevice(const dinput::DIDEVICEINSTANCE& instance, DeviceType type);
  bool CreateDirectInputDevice(uint32_t slot, const dinput::DIDEVICEINSTANCE& instance, dinput::DataFormat format);
  void InitPad(uint32_t slot);
  void Acquire(uint32_t slot);
  bool UpdateSlot(uint32_t slot);

  uint32_t mUpdateCounter = 0;
  dinput::IDirectInput8* mDirectInput = nullptr;
  bool mXInput = false;
  XInputManager mXInputManager;
  uint32_t mNumDevices = 0;
  DeviceInfo* mInfos[kMaxDevices] = {};
  DeviceState* mStates[kMaxDevices] = {};
  LLDeviceData* mData[kMaxDevices] = {};
  DeviceEffect* mEffects[kNumXInputPads] = {};
};

// scale(value) from [inLow, inHigh] to [outLow, outHigh] in integers, the
// output taken as symmetric around 0; outLow > outHigh inverts the axis.
int32_t ScaleAxis(int32_t value, int32_t inLow, int32_t inHigh, int32_t outLow, int32_t outHigh);
// The text of a DirectInput result for diagnostics (one static buffer).
const char* DirectInputErrorText(int32_t result);

}  // namespace qv::core::controller
