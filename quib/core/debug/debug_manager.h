// The debug manager: a table of registered modules, each with a verbosity
// threshold and an on/off switch from the host's configuration, that prefixes
// accepted lines with the module name and prints (and logs) them. The slots
// keep this order.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class DebugClient;

class DebugManager : public Module {
  public:
    ~DebugManager() override = default;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() = 0;
    // The client's slot, 0-31, or DebugClient::kUnregistered.
    virtual uint32_t Register(DebugClient* client) = 0;
    virtual void Unregister(DebugClient* client) = 0;
    // A line under any name, without registration, verbosity or switches.
    virtual void LogByName(const char* moduleName, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    // `text` is printed as it stands, never used as a format.
    virtual void Log(uint32_t moduleId, uint32_t level, const char* text) = 0;
    virtual void RescanConfig() = 0;
    // `value` goes unchanged to the host strategy's OpenLogFile.
    virtual bool StartLoggingToFile(const char* value) = 0;
    virtual void StopLoggingToFile() = 0;
    // Takes "verbosity" and "enabled" from a tag-field text for the entry
    // named `moduleName`.
    virtual void UpdateSettings(const char* moduleName, const char* text) = 0;
};

// A ModuleLogFunction over the facade's debug manager, for the facade to
// install (SetDebugManagerLog) while the manager exists.
void LogThroughDebugManager(const char* moduleName, const char* text);

}  // namespace Quib
