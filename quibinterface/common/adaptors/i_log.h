// ILog: telemetry events written by the screens' scripts.
#pragma once

#include "quibinterface/common/adaptors/quib_service_base.h"

class ILog : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    // Four-character module and group ids and a message of at most 15
    // characters.
    virtual void LogEvent(const char* moduleId, const char* groupId, const char* message) = 0;
};
