/*
 * Turns stored motor strengths into XInput vibration calls: Set stores them and may call Start,
 * and the destructor calls Stop if the effect is still playing.
 */
#include "engine/controller/device_effect.h"

#include "platform/input/input_backend.h"

namespace qv::core::controller {
namespace {

uint32_t Send(uint32_t pad, uint32_t left, uint32_t right) {
  xinput::XINPUT_VIBRATION vibration{static_cast<uint16_t>(left & 0xFFFF), static_cast<uint16_t>(right & 0xFFFF)};
  return dinput::GetInputBackend()->XInputSetState(pad, &vibration);
}

}  // namespace

DeviceEffect::~DeviceEffect() {
  if (mPlaying) Stop();
}

void DeviceEffect::Set(const EffectParameters& parameters) {
  mLeftStrength = parameters.leftStrength;
  mRightStrength = parameters.rightStrength;
  if (parameters.start == 1) Start();
}

uint32_t DeviceEffect::Start() {
  uint32_t result = Send(mPadIndex, mLeftStrength, mRightStrength);
  mPlaying = true;
  return result;
}

void DeviceEffect::Stop() {
  // The stored strengths are lost too, so a later Start sends zeros until Set supplies new ones.
  mLeftStrength = mRightStrength = 0;
  Send(mPadIndex, 0, 0);
  mPlaying = false;
}

}  // namespace qv::core::controller
