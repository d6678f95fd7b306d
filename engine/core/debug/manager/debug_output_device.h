// The device that writes to the debugger output (the platform's debug
// output: standard error and the optional log file).
#pragma once

#include "engine/core/debug/manager/device.h"

namespace qv::core::debug {

class DebugOutputDevice final : public Device {
  public:
    DebugOutputDevice() : Device(0, FLAG_NONE) {}
    DebugOutputDevice(uint32_t cacheSize, uint32_t flags) : Device(cacheSize, flags) {}
    // Cached text is written out before the device goes.
    ~DebugOutputDevice() override;

    // Writes by length: cache flushes hand over unterminated text.
    void Output(const char* text, uint32_t length) override;
};

}  // namespace qv::core::debug
