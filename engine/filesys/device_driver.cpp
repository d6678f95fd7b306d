// The driver base: its bounded device name.
#include "engine/filesys/device_driver.h"

#include "engine/core/debug/assert.h"

namespace qv::core::filesys {

// Copies the device name into the driver, so the caller's string need not outlive the call; a null
// name leaves it empty.
DeviceDriver::DeviceDriver(const char* deviceName) {
    mName[0] = '\0';
    if (deviceName == nullptr) return;
    size_t length = 0;
    while (deviceName[length] != '\0') ++length;
    QV_ASSERT_MSG(length < MAX_DEVICE_NAME_LENGTH,
                  "This device name is too long.  The maximum device name is 14 characters, plus a colon");
    // The last place is kept for the terminator, so the copy below stays inside mName.
    if (length >= MAX_DEVICE_NAME_LENGTH) length = MAX_DEVICE_NAME_LENGTH - 1;
    for (size_t i = 0; i < length; ++i) mName[i] = deviceName[i];
    mName[length] = '\0';
}

}  // namespace qv::core::filesys
