// Debugger output device.
#include "engine/core/debug/manager/debug_output_device.h"

#include "engine/core/debug/manager/manager.h"

namespace qv::core::debug {

DebugOutputDevice::~DebugOutputDevice() { Flush(); }

void DebugOutputDevice::Output(const char* text, uint32_t length) {
    ScopedCriticalSection lock(mLock);
    OutputDebugText(text, length);
}

}  // namespace qv::core::debug
