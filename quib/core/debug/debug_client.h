// A module's named channel to the debug manager. It registers with the
// facade's debug manager when constructed and keeps the slot it got; a client
// the manager could not take (disabled, table full, no manager) prints
// nothing for its whole life. Clients are members of the modules that print
// through them; destruction does not unregister.
#pragma once

#include <cstdint>

#include "quib/core/debug/debug_output.h"

namespace Quib {

class DebugClient : public DebugOutput {
  public:
    static constexpr uint32_t kNameSize = 32;
    // The id of a client without a slot.
    static constexpr uint32_t kUnregistered = 32;
    // Every client formats into one shared buffer of this size.
    static constexpr uint32_t kPrintBufferSize = 768;

    explicit DebugClient(const char* moduleName);
    ~DebugClient() override = default;

    void Print(uint32_t level, const char* format, ...) override __attribute__((format(printf, 3, 4)));

    uint32_t GetModuleId() const { return m_uModuleId; }
    void SetModuleId(uint32_t id) { m_uModuleId = id; }
    const char* GetModuleName() const { return m_strModuleName; }

    DebugClient(const DebugClient&) = delete;
    DebugClient& operator=(const DebugClient&) = delete;

  private:
    uint32_t m_uModuleId = kUnregistered;
    char m_strModuleName[kNameSize] = {};
};

}  // namespace Quib
