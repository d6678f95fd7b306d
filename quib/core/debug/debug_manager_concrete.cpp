// The module table, its settings from the configuration text, and the lines
// it prints and logs.
#include "quib/core/debug/debug_manager_concrete.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_manager_strategy.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/util/hash.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Turns messages of registered modules into lines such as "[net] (Time Unknown) text" and passes
// them to PrintText and to the host strategy's log file. Registration copies a client's name into
// a slot of m_aModules and reads that slot's settings from the host's configuration text; the slot
// index is the id Log takes afterwards. Log and LogByName both end in Emit. Registration, logging,
// rescans and updates work only while m_bEnabled is set, which the constructor sees to through
// EnableInternal.
constexpr const char kTimeUnknown[] = "Time Unknown";
constexpr size_t kTimeTextSize = 24;
// The longest key is a 31-character name, an underscore and "verbosity": 41 characters and the
// terminator, so 42 of the 64 bytes.
constexpr size_t kKeySize = 64;
constexpr size_t kSessionLineSize = 128;

// The time text of every line; this platform has no clock text for it.
void FormatTime(char (&text)[kTimeTextSize]) { snprintf(text, sizeof text, "%s", kTimeUnknown); }

}  // namespace

void LogThroughDebugManager(const char* moduleName, const char* text) {
    // The text travels as an argument of "%s", so a percent sign in it is printed and not read as
    // a format.
    if (DebugManager* manager = GetDebugManager()) manager->LogByName(moduleName, "%s", text != nullptr ? text : "");
}

DebugManagerConcrete::DebugManagerConcrete() : m_aModules{}, m_strDebugMessage{}, m_uGuard(ASSERTION_GUARD) {
    PrintText("QUIB version %s : Debug Manager initializing.", "dev");
    ClearEntries();
    EnableInternal();
}

DebugManagerConcrete::~DebugManagerConcrete() {
    DisableInternal();
    ClearEntries();
}

void DebugManagerConcrete::ClearEntries() {
    for (ModuleEntry& entry : m_aModules) {
        memset(&entry, 0, sizeof entry);
        entry.enabled = 1;
    }
}

// Leaves the module table alone: modules registered before a Disable keep their slots and settings
// until RescanConfig reads the new text. Without a strategy the configuration is null and
// ReadNumber gives its defaults.
void DebugManagerConcrete::EnableInternal() {
    DebugManagerStrategy* strategy = GetDebugManagerStrategy();
    m_pConfiguration = strategy != nullptr ? strategy->GetConfiguration(1) : nullptr;
    PrintText("[DebugManager] DebugManager is enabled.");
    m_bEnabled = true;
}

void DebugManagerConcrete::DisableInternal() {
    // Must come before m_bEnabled is cleared: StopLoggingToFile refuses to work on a disabled
    // manager, and the host's file would stay open.
    if (m_bLogFileOpen) StopLoggingToFile();
    m_pConfiguration = nullptr;
    PrintText("[DebugManager] DebugManager is disabled.");
    m_bEnabled = false;
}

void DebugManagerConcrete::Enable() {
    if (!QUIB_WARN_CHECK(!m_bEnabled, "DebugManagerConcrete::Enable - DebugManager is already initalized.")) return;
    EnableInternal();
}

void DebugManagerConcrete::Disable() {
    if (!QUIB_WARN_CHECK(m_bEnabled, "DebugManagerConcrete::Disable: DebugManager is not initalized.")) return;
    DisableInternal();
}

int32_t DebugManagerConcrete::ReadNumber(const char* moduleName, const char* setting, int32_t defaultValue) const {
    if (m_pConfiguration == nullptr) return defaultValue;
    char key[kKeySize];
    snprintf(key, sizeof key, "%s_%s", moduleName, setting);
    return pellnet::ReadWireValue(TagFieldFind(m_pConfiguration, key), defaultValue);
}

void DebugManagerConcrete::ReadEntrySettings(ModuleEntry& entry) {
    // A negative number wraps to a high threshold: -1 becomes 4294967295, so lines of lower levels
    // are no longer printed.
    entry.verbosity = static_cast<uint32_t>(ReadNumber(entry.name, "verbosity", 0));
    // Only exactly 1 switches a module on from the file.
    entry.enabled = ReadNumber(entry.name, "enabled", 1) == 1 ? 1 : 0;
}

uint32_t DebugManagerConcrete::Register(DebugClient* client) {
    if (!m_bEnabled || client == nullptr) return DebugClient::kUnregistered;
    const uint32_t hash = HashString(client->GetModuleName(), kFnvOffsetBasis);
    // The whole table is searched for the name before a free slot is taken, since Unregister
    // leaves gaps: with slot 2 free and the name in slot 5, a single pass would register it twice.
    for (uint32_t slot = 0; slot < kMaximumModules; ++slot)
        if (m_aModules[slot].registered != 0 && m_aModules[slot].hash == hash) return slot;
    for (uint32_t slot = 0; slot < kMaximumModules; ++slot) {
        ModuleEntry& entry = m_aModules[slot];
        if (entry.registered != 0) continue;
        StringnCopyTerminated(entry.name, client->GetModuleName(), kNameSize);
        ReadEntrySettings(entry);
        entry.registered = 1;
        entry.hash = hash;
        return slot;
    }
    QUIB_FAIL("false", "DebugManagerConcrete::Register - Registration failed. Module count exceeded!");
    return DebugClient::kUnregistered;
}

void DebugManagerConcrete::Unregister(DebugClient* client) {
    if (!QUIB_WARN_CHECK(m_bEnabled, "DebugManagerConcrete::Unregister - Unregistration failed. DebugManager is disabled."))
        return;
    if (client == nullptr || client->GetModuleId() >= kMaximumModules) return;
    ModuleEntry& entry = m_aModules[client->GetModuleId()];
    memset(&entry, 0, sizeof entry);
    entry.enabled = 1;
    client->SetModuleId(DebugClient::kUnregistered);
}

void DebugManagerConcrete::Emit(const char* line, bool print) {
    if (print) PrintText("%s", line);
    if (m_bLogFileOpen) {
        if (DebugManagerStrategy* strategy = GetDebugManagerStrategy()) strategy->WriteLogLine(line);
    }
}

void DebugManagerConcrete::Log(uint32_t moduleId, uint32_t level, const char* text) {
    if (!m_bEnabled) return;
    if (!QUIB_WARN_CHECK(moduleId < kMaximumModules, "DebugManagerConcrete::Log - Invalid module specified.")) return;
    const ModuleEntry& entry = m_aModules[moduleId];
    // Both flags count: a free slot has enabled set to 1 as well, so registered is what keeps its
    // lines out.
    if (entry.enabled == 0 || entry.registered == 0) return;
    char time[kTimeTextSize];
    FormatTime(time);
    char line[kLineSize];
    snprintf(line, sizeof line, "[%s] (%s) %s", entry.name, time, text != nullptr ? text : "");
    // With a verbosity of 2, a line of level 1 is not printed but still reaches an open log file.
    Emit(line, level >= entry.verbosity);
}

void DebugManagerConcrete::LogByName(const char* moduleName, const char* format, ...) {
    if (!m_bEnabled) return;
    va_list args;
    va_start(args, format);
    Vsnprintf(m_strDebugMessage, kMessageSize, format, args);
    va_end(args);
    m_strDebugMessage[kMessageSize - 1] = 0;
    // m_uGuard is declared right behind the message buffer, so a write past its end shows up here
    // as a changed value.
    QUIB_CHECK_AS(m_uGuard == ASSERTION_GUARD, "m_uGuard == ASSERTION_GUARD",
                  "Debug guard has been overwritten - possible buffer overflow.");
    char time[kTimeTextSize];
    FormatTime(time);
    char line[kLineSize];
    // The prefix uses up part of the 762 characters: "[net] (Time Unknown) " takes 21, leaving 741
    // for the message, and the rest is cut.
    snprintf(line, sizeof line, "[%s] (%s) %s", moduleName != nullptr ? moduleName : "", time, m_strDebugMessage);
    Emit(line, true);
    m_strDebugMessage[0] = 0;
}

void DebugManagerConcrete::RescanConfig() {
    if (!m_bEnabled) return;
    DebugManagerStrategy* strategy = GetDebugManagerStrategy();
    m_pConfiguration = strategy != nullptr ? strategy->GetConfiguration(1) : nullptr;
    // Values set by UpdateSettings are replaced too; a module without keys in the text goes back
    // to verbosity 0 and on.
    for (ModuleEntry& entry : m_aModules)
        if (entry.registered != 0) ReadEntrySettings(entry);
    PrintText("[DebugManager] RescanConfig: Reloading configuration from disk.");
}

bool DebugManagerConcrete::StartLoggingToFile(const char* value) {
    if (!QUIB_WARN_CHECK(m_bEnabled, "DebugManagerConcrete::StartLoggingToFile - Logging failed. DebugManager is disabled."))
        return false;
    if (m_bLogFileOpen) return true;
    DebugManagerStrategy* strategy = GetDebugManagerStrategy();
    if (strategy == nullptr || !strategy->OpenLogFile(value)) return false;
    m_bLogFileOpen = true;
    char time[kTimeTextSize];
    FormatTime(time);
    char line[kSessionLineSize];
    snprintf(line, sizeof line, "[%s] Starting DebugManager log session.", time);
    strategy->WriteLogLine(line);
    return true;
}

void DebugManagerConcrete::StopLoggingToFile() {
    if (!QUIB_WARN_CHECK(m_bEnabled, "DebugManagerConcrete::StopLoggingToFile - Log file not open. DebugManager is disabled."))
        return;
    if (!m_bLogFileOpen) return;
    // Cleared before the strategy closes the file, so a line emitted during CloseLogFile is not
    // written to it.
    m_bLogFileOpen = false;
    if (DebugManagerStrategy* strategy = GetDebugManagerStrategy()) strategy->CloseLogFile();
}

void DebugManagerConcrete::UpdateSettings(const char* moduleName, const char* text) {
    if (!QUIB_WARN_CHECK(m_bEnabled, "DebugManagerConcrete::UpdateSettings - Update failed. DebugManager is disabled."))
        return;
    if (moduleName == nullptr) return;
    const char* settings = text != nullptr ? text : "";
    for (ModuleEntry& entry : m_aModules) {
        if (strcmp(entry.name, moduleName) != 0) continue;
        // The text uses bare keys here, not the "net_verbosity" form of the configuration, and the
        // current value is the default, so an absent key changes nothing.
        entry.verbosity = static_cast<uint32_t>(
            pellnet::ReadWireValue(TagFieldFind(settings, "verbosity"), static_cast<int32_t>(entry.verbosity)));
        // Here any non-zero value switches the module on.
        entry.enabled = pellnet::ReadWireValue(TagFieldFind(settings, "enabled"), entry.enabled) != 0 ? 1 : 0;
        return;
    }
}

}  // namespace Quib
