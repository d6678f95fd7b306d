/*
 * Keeps a device's type and counts, with one capability entry per button in an array from the
 * controller allocator. Set sizes that array, and the two capability accessors check their index
 * against the count that Set left.
 */
#include "engine/controller/device_info.h"

#include <cstring>

#include "engine/controller/controller_memory.h"
#include "engine/core/debug/assert.h"

namespace qv::core::controller {

DeviceInfo::~DeviceInfo() { ControllerFree(mButtonCapabilities); }

ButtonCapability DeviceInfo::GetButtonCapability(uint32_t ButtonIndex) const {
  QV_ASSERT_MSG(ButtonIndex < mNumberButtons, "ButtonIndex too large");
  QV_ASSERT_MSG(mButtonCapabilities != NULL, "mButtonCapabilities not allocated");
  if (ButtonIndex >= mNumberButtons || !mButtonCapabilities) return BUTTON_DIGITAL;
  return mButtonCapabilities[ButtonIndex];
}

void DeviceInfo::SetButtonCapability(uint32_t ButtonIndex, ButtonCapability capability) {
  QV_ASSERT_MSG(ButtonIndex < mNumberButtons, "ButtonIndex too large");
  QV_ASSERT_MSG(mButtonCapabilities != NULL, "mButtonCapabilities not allocated");
  if (ButtonIndex >= mNumberButtons || !mButtonCapabilities) return;
  mButtonCapabilities[ButtonIndex] = capability;
}

void DeviceInfo::Set(DeviceType type, uint32_t numButtons, uint32_t numAxis) {
  mType = type;
  // With an unchanged count the array is kept, and so are the capabilities already set in it.
  if (numButtons != mNumberButtons) {
    ControllerFree(mButtonCapabilities);
    mButtonCapabilities = nullptr;
    if (numButtons) {
      mButtonCapabilities = static_cast<ButtonCapability*>(
          ControllerAlloc(numButtons * sizeof(ButtonCapability), "QvController Button Capabilities"));
      if (mButtonCapabilities) std::memset(mButtonCapabilities, 0, numButtons * sizeof(ButtonCapability));
    }
    // A failed allocation leaves a count of 0, so the accessors refuse every index and a later Set
    // with the same number tries again.
    mNumberButtons = mButtonCapabilities ? numButtons : 0;
  }
  mNumberAxis = numAxis;
}

}  // namespace qv::core::controller
