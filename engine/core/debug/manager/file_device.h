// The device that writes channel text to a file, opened (created, truncated)
// when the device is made. A file that cannot be opened leaves the device
// disabled and is reported without a break.
#pragma once

#include <cstdint>

#include "engine/core/debug/manager/device.h"

namespace qv::core::debug {

class FileDevice final : public Device {
  public:
    enum : int32_t { kModeText = 0, kModeBinary = 1 };

    FileDevice(const char* path, int32_t mode, uint32_t flags);
    FileDevice(const char* path, uint32_t cacheSize, int32_t mode, uint32_t flags);
    // Flushes the cache, then closes the file.
    ~FileDevice() override;

    void Output(const char* text, uint32_t length) override;
    bool IsOpen() const { return mHandle >= 0; }

  private:
    void Init(const char* path, int32_t mode);

    int32_t mHandle = -1;  // negative while closed
};

}  // namespace qv::core::debug
