/*
 * Holds one reading of a device in three arrays: digital buttons packed as bits, analogue buttons
 * as bytes and axes as 32-bit integers. A single button index covers both kinds, digital first and
 * analogue after them. Resize creates and clears the arrays and sets the counts, and copying goes
 * through Resize before the values are moved. The accessors depend on each count matching its
 * array, so the two must change together.
 */
#include "engine/controller/device_state.h"

#include <cstring>

#include "engine/controller/controller_memory.h"
#include "engine/core/debug/assert.h"

namespace qv::core::controller {
namespace {

// Rounds up by always adding a byte: 7 buttons take 1 byte, 8 and 9 take 2. At an exact multiple
// of 8 the last byte is spare.
uint32_t DigitalBytes(uint32_t numDigital) { return numDigital / 8 + 1; }

// Keeps the block when the count is unchanged, but clears it either way. `oldCount` has to be the
// count the present array was made for, and a new count of 0 leaves the array null.
template <class T>
void Reallocate(T*& array, uint32_t oldCount, uint32_t newCount, size_t bytes, const char* name) {
  if (newCount != oldCount) {
    ControllerFree(array);
    array = nullptr;
  }
  if (newCount == 0) return;
  if (!array) array = static_cast<T*>(ControllerAlloc(bytes, name));
  if (array) std::memset(array, 0, bytes);
}

}  // namespace

DeviceState::~DeviceState() { FreeArrays(); }

DeviceState::DeviceState(const DeviceState& other) : mDeviceId(other.mDeviceId) { CopyFrom(other); }

DeviceState& DeviceState::operator=(const DeviceState& other) {
  // Without this test, self-assignment would clear the arrays in Resize before their values were
  // copied. The device id is not assigned; only the copy constructor takes it over.
  if (this != &other) CopyFrom(other);
  return *this;
}

void DeviceState::CopyFrom(const DeviceState& other) {
  // Must come first: it makes the arrays the copies below write into. If an allocation fails, that
  // array is null and its copy is skipped.
  Resize(other.mValid != 0, other.mNumDigitalButtons, other.mNumAnalogButtons, other.mNumberAxis);
  mUpdateStamp = other.mUpdateStamp;
  mReserved = other.mReserved;
  mIsKeyboard = other.mIsKeyboard;
  if (mDigitalButtonValues && other.mDigitalButtonValues)
    std::memcpy(mDigitalButtonValues, other.mDigitalButtonValues, DigitalBytes(mNumDigitalButtons));
  if (mButtonValues && other.mButtonValues) std::memcpy(mButtonValues, other.mButtonValues, mNumAnalogButtons);
  if (mAxisValues && other.mAxisValues) std::memcpy(mAxisValues, other.mAxisValues, mNumberAxis * sizeof(int32_t));
}

void DeviceState::FreeArrays() {
  ControllerFree(mDigitalButtonValues);
  ControllerFree(mButtonValues);
  ControllerFree(mAxisValues);
  mDigitalButtonValues = mButtonValues = nullptr;
  mAxisValues = nullptr;
}

// Clears all values even when no count changes. The old counts are needed by the three Reallocate
// calls, so the members are updated only after them.
void DeviceState::Resize(bool valid, uint32_t numDigital, uint32_t numAnalog, uint32_t numAxis) {
  Reallocate(mDigitalButtonValues, mNumDigitalButtons, numDigital, DigitalBytes(numDigital),
             "qv::core::controller::DeviceState::mDigitalButtonValues");
  Reallocate(mButtonValues, mNumAnalogButtons, numAnalog, numAnalog,
             "qv::core::controller::DeviceState::mButtonValues");
  Reallocate(mAxisValues, mNumberAxis, numAxis, numAxis * sizeof(int32_t),
             "qv::core::controller::DeviceState::mAxisValues");
  mValid = valid ? 1 : 0;
  // A count is only as large as the array that holds it.
  mNumDigitalButtons = numDigital && mDigitalButtonValues ? numDigital : 0;
  mNumAnalogButtons = numAnalog && mButtonValues ? numAnalog : 0;
  mNumberAxis = numAxis && mAxisValues ? numAxis : 0;
}

// The common test for single-button access: the index must lie within both kinds together, and the
// array of the kind it falls in must exist. The checks are repeated after the assertions, so a bad
// index yields false if execution goes on.
bool DeviceState::CheckButton(uint32_t buttonIndex) const {
  QV_ASSERT_MSG(buttonIndex < (mNumDigitalButtons + mNumAnalogButtons), "ButtonIndex is too large");
  if (buttonIndex >= mNumDigitalButtons + mNumAnalogButtons) return false;
  if (buttonIndex < mNumDigitalButtons) {
    QV_ASSERT_MSG(mDigitalButtonValues != NULL, "Digital button values not allocated");
    return mDigitalButtonValues != nullptr;
  }
  QV_ASSERT_MSG(mButtonValues != NULL, "Analog button values not allocated");
  return mButtonValues != nullptr;
}

bool DeviceState::CheckAxis(uint32_t axisIndex) const {
  QV_ASSERT_MSG(axisIndex < mNumberAxis, "axisIndex is too large");
  QV_ASSERT_MSG(mAxisValues != NULL, "Axis values not allocated");
  return axisIndex < mNumberAxis && mAxisValues;
}

bool DeviceState::GetButtonPressed(uint32_t buttonIndex) const {
  if (!CheckButton(buttonIndex)) return false;
  // Button 10 is bit 2 of byte 1.
  if (buttonIndex < mNumDigitalButtons) return (mDigitalButtonValues[buttonIndex / 8] >> (buttonIndex % 8)) & 1;
  // Analogue entries start after the digital ones: with 10 digital buttons, index 12 is entry 2.
  return mButtonValues[buttonIndex - mNumDigitalButtons] != 0;
}

uint8_t DeviceState::GetButtonValue(uint32_t buttonIndex) const {
  if (!CheckButton(buttonIndex)) return 0;
  // A digital button has no strength, so it reads as one of the two extremes of the analogue
  // range.
  if (buttonIndex < mNumDigitalButtons) return GetButtonPressed(buttonIndex) ? 255 : 0;
  return mButtonValues[buttonIndex - mNumDigitalButtons];
}

void DeviceState::SetButtonValue(uint32_t buttonIndex, uint8_t value) {
  if (!CheckButton(buttonIndex)) return;
  if (buttonIndex < mNumDigitalButtons) {
    // Only zero or non-zero matters for a digital button, so a stored 1 reads back as 255. The
    // other seven buttons in the byte keep their state.
    uint8_t bit = static_cast<uint8_t>(1u << (buttonIndex % 8));
    if (value) mDigitalButtonValues[buttonIndex / 8] |= bit;
    else mDigitalButtonValues[buttonIndex / 8] &= static_cast<uint8_t>(~bit);
    return;
  }
  mButtonValues[buttonIndex - mNumDigitalButtons] = value;
}

int32_t DeviceState::GetAxisValue(uint32_t axisIndex) const { return CheckAxis(axisIndex) ? mAxisValues[axisIndex] : 0; }

void DeviceState::SetAxisValue(uint32_t axisIndex, int32_t value) {
  if (CheckAxis(axisIndex)) mAxisValues[axisIndex] = value;
}

void DeviceState::GetAllButtonPressed(bool* values, uint32_t numButtons) const {
  QV_ASSERT_MSG(numButtons <= (mNumDigitalButtons + mNumAnalogButtons), "Too many buttons requested");
  QV_ASSERT_MSG(values != NULL, "Return array is NULL");
  if (!values) return;
  // Stops at the smaller of the two counts, so entries of `values` beyond the device's buttons are
  // left unwritten.
  for (uint32_t i = 0; i < numButtons && i < GetNumButtons(); ++i) values[i] = GetButtonPressed(i);
}

void DeviceState::GetAllButtonValues(uint8_t* values, uint32_t numButtons) const {
  QV_ASSERT_MSG(numButtons <= (mNumDigitalButtons + mNumAnalogButtons), "Too many buttons requested");
  QV_ASSERT_MSG(values != NULL, "Return array is NULL");
  if (!values) return;
  for (uint32_t i = 0; i < numButtons && i < GetNumButtons(); ++i) values[i] = GetButtonValue(i);
}

void DeviceState::GetAllAxisValues(int32_t* values, uint32_t numAxis) const {
  QV_ASSERT_MSG(numAxis <= mNumberAxis, "Too many axis requested");
  QV_ASSERT_MSG(values != NULL, "Return array is NULL");
  if (!values) return;
  // No check per entry is needed: Resize leaves a non-zero count only when the array exists.
  for (uint32_t i = 0; i < numAxis && i < mNumberAxis; ++i) values[i] = mAxisValues[i];
}

void DeviceState::SetAllButtonValues(const uint8_t* values, uint32_t numButtons) {
  QV_ASSERT_MSG(numButtons <= (mNumDigitalButtons + mNumAnalogButtons), "Too many buttons requested");
  QV_ASSERT_MSG(values != NULL, "Source array is NULL");
  if (!values) return;
  // Goes through SetButtonValue, so one byte per button is read from `values` even where the
  // button is stored as a bit.
  for (uint32_t i = 0; i < numButtons && i < GetNumButtons(); ++i) SetButtonValue(i, values[i]);
}

void DeviceState::SetAllAxisValues(const int32_t* values, uint32_t numAxis) {
  QV_ASSERT_MSG(numAxis <= mNumberAxis, "Too many axis requested");
  QV_ASSERT_MSG(values != NULL, "Source array is NULL");
  if (!values) return;
  // Axes beyond `numAxis` keep their earlier values.
  for (uint32_t i = 0; i < numAxis && i < mNumberAxis; ++i) mAxisValues[i] = values[i];
}

}  // namespace qv::core::controller
