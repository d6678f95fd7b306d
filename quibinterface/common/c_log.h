// CLog: the scripts' telemetry events, through the SDK's telemetry entry
// with the same four-character codes the native code uses. Faulty input is
// reported and, apart from a missing module or group id, still logged in a
// corrected form.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/i_log.h"

class CLog final : public ILog {
  public:
    // The longest message the telemetry record holds.
    static constexpr uint32_t kMaxMessageLength = 15;

    void Terminate() override {}
    void Initialize() override {}
    void LogEvent(const char* moduleId, const char* groupId, const char* message) override;

    // The code of a four-character id: the first character in the top byte,
    // missing characters 0.
    static uint32_t MakeCode(const char* id);
};
