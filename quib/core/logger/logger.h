// Logger, the SDK's telemetry module as the host sees it: the host hands
// in the saved telemetry once (SetData) and saves what the logger gives it
// (GetMaxDataSize, GetData) whenever the logger asks.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class Logger : public Module {
  public:
    ~Logger() override = default;
    virtual uint32_t GetMaxDataSize() = 0;
    // Bytes written.
    virtual uint32_t GetData(void* buffer, uint32_t size) = 0;
    // Effective once; later calls answer false.
    virtual bool SetData(const void* buffer, uint32_t size) = 0;
    // Whether the user may switch telemetry off.
    virtual bool GetUserToggleEnabled() = 0;
};

}  // namespace Quib
