// The SDK's debug manager. Entries are found by the FNV-1 hash of the module
// name, so clients with equal names share one slot and its settings. Game's
// thread only; the message buffer is not guarded.
#pragma once

#include <cstdint>

#include "quib/core/debug/debug_manager.h"

namespace Quib {

class DebugManagerConcrete : public DebugManager {
  public:
    static constexpr uint32_t kMaximumModules = 32;
    static constexpr uint32_t kNameSize = 32;
    static constexpr uint32_t kMessageSize = 764;
    static constexpr uint32_t kLineSize = 763;
    static constexpr uint32_t ASSERTION_GUARD = 0x67757264;

    struct ModuleEntry {
        char name[kNameSize];
        // Lines below it (unsigned comparison) are not printed.
        uint32_t verbosity;
        uint32_t hash;
        uint8_t enabled;
        uint8_t registered;
    };

    // Enables itself, which reads the host's configuration.
    DebugManagerConcrete();
    ~DebugManagerConcrete() override;

    void Enable() override;
    void Disable() override;
    bool IsEnabled() override { return m_bEnabled; }
    uint32_t Register(DebugClient* client) override;
    void Unregister(DebugClient* client) override;
    void LogByName(const char* moduleName, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    void Log(uint32_t moduleId, uint32_t level, const char* text) override;
    void RescanConfig() override;
    bool StartLoggingToFile(const char* value) override;
    void StopLoggingToFile() override;
    void UpdateSettings(const char* moduleName, const char* text) override;

    const ModuleEntry& GetEntry(uint32_t slot) const { return m_aModules[slot]; }

  private:
    void EnableInternal();
    void DisableInternal();
    void ClearEntries();
    // Verbosity and switch from the configuration, with the defaults 0 and on.
    void ReadEntrySettings(ModuleEntry& entry);
    int32_t ReadNumber(const char* moduleName, const char* setting, int32_t defaultValue) const;
    // Prints the line as text and copies it to the log file when one is open.
    void Emit(const char* line, bool print);

    ModuleEntry m_aModules[kMaximumModules];
    char m_strDebugMessage[kMessageSize];
    uint32_t m_uGuard;
    const char* m_pConfiguration = nullptr;  // the host strategy's, not owned
    bool m_bEnabled = false;
    bool m_bLogFileOpen = false;
};

}  // namespace Quib
