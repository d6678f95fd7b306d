// LoggerConcrete; see logger_concrete.h.
#include "quib/core/logger/logger_concrete.h"

#include <cstring>

#include "pellnet/netconn.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_strategy.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/observer/observable.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/settings/setting_manager_link.h"
#include "quib/core/state/facade_services.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Collects telemetry events from any thread in a small local buffer and passes them to the lobby
// logger library once per frame on the game's thread. The host's saved snapshot is merged in
// through SetData, and the host is told when a new save is worthwhile. The library starts halted;
// sending begins once the lobby login has loaded the user's telemetry setting and that setting
// allows it. A refusal destroys the library's logger. State changes drive connecting,
// disconnecting and the lifetime of the setting, while flags carry decisions from the callbacks to
// ProcessComplete, which acts on them.
constexpr uint32_t kHalt = PELL_FOURCC('h', 'a', 'l', 't');
constexpr const char kTelemetrySetting[] = "TELE_NABL";
constexpr uint32_t kLevel = 1;

// Four characters from the top byte down, '?' outside 0x20 to 0x7A.
struct Code {
    explicit Code(uint32_t code) {
        for (int i = 0; i < 4; ++i) {
            // The shifts are 24, 16, 8 and 0, so 0x53545254 gives "STRT". A byte such as 0x7B,
            // just above the range, becomes '?'.
            const unsigned char c = static_cast<unsigned char>(code >> (24 - 8 * i));
            text[i] = (c >= 0x20 && c <= 0x7A) ? static_cast<char>(c) : '?';
        }
    }
    // Zeroed, so the fifth byte ends the text. Callers pass the text of a temporary Code straight
    // to Print; it lives until that full expression ends and must not be kept longer.
    char text[5] = {};
};

// Only letters, digits, '_' and '-' remain, at most 15 of them.
void FilterVersionText(const char* source, char (&out)[16]) {
    // The bound leaves the last of the 16 bytes for the terminator. Other characters are skipped
    // rather than replaced, so "12:34:56" becomes "123456".
    size_t n = 0;
    for (const char* p = source; *p != '\0' && n < sizeof out - 1; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            out[n++] = c;
    }
    out[n] = '\0';
}

bool TelemetryEnabledByParameters() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    // Missing parameters count as enabled, but a flag that is present must be exactly 1: the unset
    // pattern 0xFF disables telemetry just as 0 does.
    return parameters == nullptr || parameters->m_Client.m_bTelemetryModuleEnabled == 1;
}

}  // namespace

// The mutex is constructed without being initialised; that happens below, once the parameters have
// allowed telemetry. When they do not, the constructor returns before it creates a buffer or
// registers any observer.
LoggerConcrete::LoggerConcrete() : m_DebugClient("TelemetryModule"), m_Mutex(nullptr, false) {
    if (!TelemetryEnabledByParameters()) {
        m_DebugClient.Print(kLevel, "Telemetry system disabled via CoreGameParameters.");
        return;
    }
    // The buffer is this process's alone: a lock inside the process is enough.
    Vy::Thread::MutexParameters parameters(true, "QUIBTelemMutex");
    // Must precede LogStartupEvents, whose LogEvent calls take this lock.
    m_Mutex.Init(&parameters);

    const CoreGameParameters* core = GetCoreGameParameters();
    // Missing parameters also reach this line, since they count as enabled; the fallback 250
    // equals the parameter's own default.
    const int32_t events = core != nullptr ? static_cast<int32_t>(core->m_Client.m_uTelemetryNumEvents) : 250;
    m_pLobbyLogger = LobbyLoggerCreate(events, 0);
    if (!QUIB_CHECK_AS(m_pLobbyLogger != NULL, "m_pLogger != NULL", "LobbyLogger buffer not initialized.")) return;
    // Both callbacks get this object as their context, so the library's logger must be destroyed
    // before the object is; the destructor does so through Shutdown.
    LobbyLoggerSetCallback(m_pLobbyLogger, LOBBYLOGGER_CB_BUFFERFULL, &BufferFull, this);
    LobbyLoggerSetCallback(m_pLobbyLogger, LOBBYLOGGER_CB_FULLSENDCOMPLETE, &FullSendComplete, this);
    // Sending is held back from the start. ProcessComplete lifts the halt after the user's setting
    // is known, and StateChanging puts it back when the lobby is left.
    LobbyLoggerControl(m_pLobbyLogger, kHalt, 1, 0);
    // Asked once and kept, so GetMaxDataSize can answer with the same size for as long as the
    // logger exists.
    m_uSnapshotSize =
        static_cast<uint32_t>(LobbyLoggerStatus(m_pLobbyLogger, PELL_FOURCC('s', 's', 'i', 'z'), nullptr, 0));

    // Each registration is remembered in a flag, so that teardown undoes just those that took
    // place.
    if (FacadeServices* facade = GetFacadeServices()) {
        facade->AddStateObserver(this);
        m_bStateObserverRegistered = true;
    }
    if (Observable* frame = GetProcessObservers()) {
        frame->AddObserver(static_cast<ProcessObserver*>(this));
        m_bProcessRegistered = true;
    }
    // Set before LogStartupEvents, because LogEvent discards everything while this is false.
    m_bAcceptingEvents = true;
    SetTelemetrySink(this);
    LogStartupEvents();
}

// The state observer is removed here and not in Shutdown, so after a user has refused telemetry
// the state callbacks still arrive with m_pLobbyLogger null. That is why they test the pointer.
LoggerConcrete::~LoggerConcrete() {
    Shutdown();
    if (m_bStateObserverRegistered)
        if (FacadeServices* facade = GetFacadeServices()) facade->RemoveStateObserver(this);
    // StateChanging clears the manager pointer after removing the setting, so the removal is not
    // repeated here.
    if (m_pSettingManager != nullptr) m_pSettingManager->RemoveSetting(kTelemetrySetting);
}

// Queues nine events in the local buffer, where they wait for the first frame's drain. They use up
// slots that other events of that first frame would otherwise have.
void LoggerConcrete::LogStartupEvents() {
    char text[16];
    LogEvent(PELL_FOURCC('Q', 'U', 'I', 'B'), PELL_FOURCC('S', 'T', 'R', 'T'), "Start");
    // Gives "5_6_3_0": the underscores take the place of dots.
    Snprintf(text, sizeof text, "%c_%c_%c_%c", '5', '6', '3', '0');
    LogEvent(PELL_FOURCC('P', 'L', 'N', 'T'), PELL_FOURCC('V', 'E', 'R', 'S'), text);
    FilterVersionText("dev", text);
    LogEvent(PELL_FOURCC('Q', 'U', 'I', 'B'), PELL_FOURCC('V', 'E', 'R', 'S'), text);
    FilterVersionText(__DATE__, text);
    LogEvent(PELL_FOURCC('Q', 'U', 'I', 'B'), PELL_FOURCC('D', 'A', 'T', 'E'), text);
    FilterVersionText(__TIME__, text);
    LogEvent(PELL_FOURCC('Q', 'U', 'I', 'B'), PELL_FOURCC('T', 'I', 'M', 'E'), text);
    Snprintf(text, sizeof text, "%i", 0);
    LogEvent(PELL_FOURCC('H', 'D', 'W', 'R'), PELL_FOURCC('L', 'A', 'N', 'G'), text);
    Snprintf(text, sizeof text, "%u%c", 0u, 'p');
    LogEvent(PELL_FOURCC('H', 'D', 'W', 'R'), PELL_FOURCC('H', 'D', 'T', 'V'), text);
    LogEvent(PELL_FOURCC('H', 'D', 'W', 'R'), PELL_FOURCC('S', 'C', 'R', 'N'), "STANDARD");
    LogEvent(PELL_FOURCC('H', 'D', 'W', 'R'), PELL_FOURCC('A', 'U', 'D', 'I'), "PC.Unknown");
}

void LoggerConcrete::LogEvent(uint32_t moduleCode, uint32_t groupCode, const char* text) {
    // Tested before the lock is taken, since the constructor initialises the mutex only when
    // telemetry is enabled.
    if (!m_bAcceptingEvents) return;
    // Any thread: only the buffer is touched here (under the mutex); the
    // debug client's lines are printed by the frame's drain on the game's
    // thread, since every client formats into one shared buffer.
    Vy::Thread::ScopedLock lock(m_Mutex);
    // A full buffer is only counted here: the report goes through the host's
    // debug strategy, whose buffers belong to the game's thread, so the
    // frame's drain makes it.
    if (m_uNumLocalEvents >= LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE) {
        ++m_uDroppedLocalEvents;
        return;
    }
    Event& event = m_aLocalEvents[m_uNumLocalEvents++];
    event.moduleCode = moduleCode;
    event.groupCode = groupCode;
    // Slots are reused after every drain, so the old text is wiped first; a shorter text would
    // otherwise keep the tail of the previous one.
    memset(event.text, 0, sizeof event.text);
    // Up to 16 bytes, not necessarily terminated.
    if (text != nullptr) memcpy(event.text, text, strnlen(text, sizeof event.text));
}

// Counts the events waiting for the next drain, not those already handed to the library.
uint32_t LoggerConcrete::GetBufferedEventCount() {
    if (!m_bAcceptingEvents) return 0;
    Vy::Thread::ScopedLock lock(m_Mutex);
    return m_uNumLocalEvents;
}

// Empties the local buffer in two passes over a private copy: the first prints what was logged,
// the second hands the events to the library in the order they were logged.
void LoggerConcrete::DrainLocalBuffer() {
    Event events[LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE];
    uint32_t count = 0;
    uint32_t dropped = 0;
    {
        // Copied out in one block: the lock is never held across the library.
        Vy::Thread::ScopedLock lock(m_Mutex);
        count = m_uNumLocalEvents;
        memcpy(events, m_aLocalEvents, sizeof(Event) * count);
        // Both counters are reset under the same lock as the copy. An event logged by another
        // thread right after it starts the next batch at slot 0 and is neither lost nor sent
        // twice.
        m_uNumLocalEvents = 0;
        dropped = m_uDroppedLocalEvents;
        m_uDroppedLocalEvents = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // One byte longer than the stored text and zeroed, because an event may fill its whole
        // field and carry no terminator.
        char text[QUIB_LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT + 1] = {};
        memcpy(text, events[i].text, QUIB_LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT);
        m_DebugClient.Print(kLevel, "Event (%s-%s-%s)", Code(events[i].moduleCode).text,
                            Code(events[i].groupCode).text, text);
        m_DebugClient.Print(kLevel, "Added an event, numevents in local buffer is now [%02u/%02u]", i + 1,
                            LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE);
    }
    // One report covers the whole batch: three events refused since the last drain give a single
    // failure with "3 dropped".
    if (dropped > 0) {
        QUIB_FAIL("m_uNumLocalEvents < LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE",
                  "QUIB::Logger --> Local event buffer overflow - too many events in this frame - examine your "
                  "telemetry usage in this case.");
        m_DebugClient.Print(kLevel, " Could not add another event - local buffer full at [%02u/%02u] (%u dropped)",
                            count, LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE, dropped);
    }
    if (count == 0) return;
    m_DebugClient.Print(kLevel, "ProcessComplete: Getting events from the local buffer [%02u/%02u]", count,
                        LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE);
    for (uint32_t i = 0; i < count && m_pLobbyLogger != nullptr; ++i) {
        char text[QUIB_LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT + 1] = {};
        memcpy(text, events[i].text, QUIB_LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT);
        m_DebugClient.Print(kLevel, "ProcessComplete: Got event from local buffer - (%s-%s-%s)",
                            Code(events[i].moduleCode).text, Code(events[i].groupCode).text, text);
        LobbyLoggerEvent(m_pLobbyLogger, events[i].moduleCode, events[i].groupCode, text);
    }
    m_DebugClient.Print(kLevel, "ProcessComplete: Done sending [%02u] events to pellnet.", count);
    // Tells ProcessComplete that the library holds events which the last periodic save did not
    // include.
    m_bEventsSentSinceSave = true;
}

// The order matters: the drain comes first so that a save requested in this frame includes its
// events, and the library's update comes last, after the user's decision may have removed the
// logger.
void LoggerConcrete::ProcessComplete() {
    if (m_pLobbyLogger != nullptr) DrainLocalBuffer();

    const FacadeServices* facade = GetFacadeServices();
    const int32_t state = facade != nullptr ? const_cast<FacadeServices*>(facade)->GetQuibState() : QUIB_STATE_NONE;
    // Clock arithmetic in unsigned 32 bits: the clock wraps.
    const uint32_t now = static_cast<uint32_t>(NetConnElapsed());
    // The signed difference stays right across the wrap. With the next save at 0xFFFFFFF0 and the
    // clock at 0x10, the difference is 32 and the save is due; at 0xFFFFFFE0 it is -16 and it is
    // not.
    const bool due = static_cast<int32_t>(now - static_cast<uint32_t>(m_iNextSaveTime)) >= 0;
    // A periodic save waits until the host's earlier data has been loaded, or login has given up
    // on it, since a snapshot taken before would lack those events. While connected there are no
    // periodic saves; the library's callbacks can still request one.
    if (m_bEventsSentSinceSave && m_bFirstUsageLoaded && !m_bConnected && due && state != QUIB_STATE_SUSPENDED) {
        m_DebugClient.Print(kLevel, "LoggerConcrete::ProcessComplete: Calling TelemetryStrategy::DataReadyForSave()");
        m_bSaveRequested = true;
        m_iNextSaveTime = static_cast<int32_t>(now + static_cast<uint32_t>(kSaveIntervalMs));
        m_bEventsSentSinceSave = false;
    }
    if (m_bSaveRequested) {
        // Cleared before the host is called, so a request raised during that call is kept for the
        // next frame.
        m_bSaveRequested = false;
        m_DebugClient.Print(kLevel, "Triggering game save callback to save current telemetry data.");
        if (TelemetryStrategy* host = GetTelemetryStrategy()) host->DataReadyForSave();
    }
    // Acts once on each loaded setting. StateChanging clears both flags on leaving the lobby, and
    // SettingEvent clears the second one when the user switches telemetry off.
    if (m_bUserSettingKnown && !m_bDecisionTaken) {
        m_bDecisionTaken = true;
        if (m_bTelemetryAllowed) {
            if (m_pLobbyLogger != nullptr && m_bReadyToSend) LobbyLoggerControl(m_pLobbyLogger, kHalt, 0, 0);
        } else {
            m_DebugClient.Print(kLevel, "ProcessComplete: Telemetry setting value is FALSE, killing all telemetry.");
            // Destroys the logger and removes this object from the frame's observers, so the
            // pointer has to be tested again before the update below.
            Shutdown();
            m_DebugClient.Print(kLevel, "ProcessComplete: Shutdown complete, returning.");
        }
    }
    if (m_pLobbyLogger != nullptr) LobbyLoggerUpdate(m_pLobbyLogger);
}

// Runs inside a library call, so it just raises a flag; ProcessComplete calls the host later,
// outside the library.
void LoggerConcrete::BufferFull(LobbyLoggerRefT*, int32_t, void* context) {
    auto* self = static_cast<LoggerConcrete*>(context);
    self->m_DebugClient.Print(kLevel, "BufferFull - Triggering game save callback to save current telemetry data.");
    self->m_bSaveRequested = true;
}

void LoggerConcrete::FullSendComplete(LobbyLoggerRefT*, int32_t, void* context) {
    auto* self = static_cast<LoggerConcrete*>(context);
    self->m_DebugClient.Print(
        kLevel, "LoggerConcrete::FullSendComplete - Triggering game save callback to save current telemetry data.");
    // Limits this callback to one save request per connection. A successful lobby connection
    // allows the next one, and so does a call to SetData.
    if (self->m_bFullSendSaveRequested) return;
    self->m_bSaveRequested = true;
    self->m_bFullSendSaveRequested = true;
}

uint32_t LoggerConcrete::GetMaxDataSize() {
    // Without a logger the answer is 4 bytes rather than 0, although GetData then writes nothing.
    const uint32_t size = m_pLobbyLogger != nullptr ? m_uSnapshotSize : 4;
    const int32_t events =
        m_pLobbyLogger != nullptr ? LobbyLoggerStatus(m_pLobbyLogger, PELL_FOURCC('m', 'a', 'x', 'e'), nullptr, 0) : 0;
    m_DebugClient.Print(kLevel, "GetMaxDataSize - (%d events, %u bytes)", events, size);
    return size;
}

// Returns 0 for bad arguments, for disabled telemetry and for an empty snapshot. Only in the last
// case is the buffer touched.
uint32_t LoggerConcrete::GetData(void* buffer, uint32_t size) {
    if (!QUIB_CHECK_AS(buffer != NULL, "pBuf != NULL", "QUIB::Logger: NULL buffer passed in to GetData.") ||
        !QUIB_CHECK_AS(size > 0, "uBufSize > 0", "QUIB::Logger: Buffer size of 0 passed in to GetData."))
        return 0;
    if (m_pLobbyLogger == nullptr) {
        m_DebugClient.Print(kLevel, "GetData: Telemetry system is disabled.");
        return 0;
    }
    const int32_t written = LobbyLoggerSnapshotSave(m_pLobbyLogger, buffer, static_cast<int32_t>(size));
    // A negative result from the library is treated like an empty snapshot.
    const uint32_t result = written > 0 ? static_cast<uint32_t>(written) : 0;
    if (result == 0) {
        m_DebugClient.Print(kLevel, "GetData: No data to save - Clearing memory(%p,%u)", buffer, size);
        // A host that stores the whole buffer regardless of the returned size then saves zeros
        // instead of leftover bytes.
        memset(buffer, 0, size);
    }
    m_DebugClient.Print(kLevel, "GetData returning [%u]", result);
    return result;
}

bool LoggerConcrete::SetData(const void* buffer, uint32_t size) {
    // Cleared even when the call is refused below.
    m_bFullSendSaveRequested = false;
    if (m_pLobbyLogger == nullptr) {
        m_DebugClient.Print(kLevel, "SetData: Telemetry system is disabled.");
        return false;
    }
    // StateChanged sets the same flag if login comes first, so a call after that is refused too.
    if (m_bFirstUsageLoaded) return false;
    m_DebugClient.Print(kLevel, "SetData: Loading external data with buffer size [%u]", size);
    // Set before the merge and whatever its result. A host with nothing saved can pass null, which
    // still counts as the one load and lets periodic saves begin.
    m_bFirstUsageLoaded = true;
    MergeLoadedData(buffer, size);
    m_bReadyToSend = true;
    return true;
}

// Puts the saved entries in front of those already logged in this run. The result does not affect
// what SetData answers.
bool LoggerConcrete::MergeLoadedData(const void* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        m_DebugClient.Print(kLevel, "MergeLoadedData: No data received.");
        return false;
    }
    const int32_t loaded = LobbyLoggerSnapshotSize(buffer, static_cast<int32_t>(size));
    if (loaded <= 0) {
        m_DebugClient.Print(kLevel, " MergeLoadedData: No valid data received.");
        return true;
    }
    const int32_t maximum = LobbyLoggerStatus(m_pLobbyLogger, PELL_FOURCC('m', 'a', 'x', 'e'), nullptr, 0);
    const int32_t current = LobbyLoggerStatus(m_pLobbyLogger, PELL_FOURCC('n', 'u', 'm', 'e'), nullptr, 0);
    m_DebugClient.Print(kLevel, "MergeLoadedData: Pre-transfer calculations:");
    m_DebugClient.Print(kLevel, "Maximum entries for primary logger : [%5u]", maximum);
    m_DebugClient.Print(kLevel, "Current entries in primary logger  : [%5u]", current);
    m_DebugClient.Print(kLevel, "Current entries loaded from disk   : [%5u]", loaded);
    m_DebugClient.Print(kLevel, "============================================");
    m_DebugClient.Print(kLevel, "Total entries pending              : [%5u]", current + loaded);
    // With room for 250, a snapshot of 250 or more is loaded straight into the primary logger, as
    // merging could leave no space for current entries. Smaller ones go through a temporary
    // logger.
    if (loaded >= maximum) {
        m_DebugClient.Print(kLevel, "MergeLoadedData: Warning! Data from disk will completely fill primary buffer.");
        m_DebugClient.Print(kLevel, "Entries to be dropped              : [%5u]", current + loaded - maximum);
        LobbyLoggerSnapshotLoad(m_pLobbyLogger, buffer, static_cast<int32_t>(size));
        m_DebugClient.Print(kLevel, "MergeLoadedData: Completed load from disk.  Primary logger is full.");
        return true;
    }
    m_DebugClient.Print(kLevel, "Space remaining in logger (entries): [%5i]", maximum - current - loaded);
    LobbyLoggerRefT* temporary = nullptr;
    {
        // The memory group applies to this one allocation; the braces end it before anything else
        // is allocated.
        NetworkMemoryGroup group(kNetMemGroupPersistent);
        temporary = LobbyLoggerCreate(loaded, 0);
    }
    // A temporary logger that could not be created counts as zero entries, so one test handles
    // both failures.
    const int32_t count =
        temporary != nullptr ? LobbyLoggerSnapshotLoad(temporary, buffer, static_cast<int32_t>(size)) : 0;
    if (count == 0) {
        m_DebugClient.Print(kLevel, "MergeLoadedData: Failed to import snapshot.");
        if (temporary != nullptr) LobbyLoggerDestroy(temporary);
        return false;
    }
    // With room for 250, 200 loaded and 70 current entries give an excess of 20, and 20 entries
    // are popped from the primary logger. With 100 and 9 the result is negative and nothing is
    // dropped.
    const int32_t excess = count + current - maximum;
    if (excess >= 1) {
        m_DebugClient.Print(kLevel,
                            "MergeLoadedData: Warning! Data from disk will overflow primary buffer. Dropping entries "
                            "from logger.");
        m_DebugClient.Print(kLevel, "Entries to be dropped from logger  : [%5i]", excess);
        for (int32_t i = 0; i < excess; ++i) {
            m_DebugClient.Print(kLevel, "Dropping from logger");
            LobbyLoggerEntryT entry;
            QUIB_CHECK_AS(LobbyLoggerPopBack(m_pLobbyLogger, &entry) != NULL, "pResult != NULL",
                          "Error popping data from the pellnet lobbylogger system.");
        }
    }
    // Popping from the back and pushing to the front keeps the order: saved a, b, c and current x,
    // y become c x y, then b c x y, then a b c x y.
    for (int32_t i = 0; i < count; ++i) {
        LobbyLoggerEntryT entry;
        if (LobbyLoggerPopBack(temporary, &entry) == nullptr) break;
        const int32_t result = LobbyLoggerPushFront(m_pLobbyLogger, &entry);
        // A full logger ends the transfer, and the entries still in the temporary logger go with
        // it. Any other error is reported and the loop goes on.
        if (result == LOBBYLOGGER_ERR_FULL) {
            QUIB_WARN("false", "Pellnet telemetry logger is full. Dropping remaining telemetry events.");
            LobbyLoggerEventsPrint(m_pLobbyLogger);
            break;
        }
        QUIB_CHECK_AS(result == 0, "iResult == 0", "Error pushing data to the pellnet lobbylogger system.");
    }
    m_DebugClient.Print(kLevel, "MergeLoadedData: Load complete.  [%i] item(s) in primary buffer.",
                        LobbyLoggerStatus(m_pLobbyLogger, PELL_FOURCC('n', 'u', 'm', 'e'), nullptr, 0));
    LobbyLoggerDestroy(temporary);
    return true;
}

// Needs a non-null m_pLobbyLogger, which the caller checks. An unknown locale or country answers
// false, a missing suppression list answers true, and otherwise the locale must not be on the
// list.
bool LoggerConcrete::IsUserToggleEnabled() {
    bool enabled = true;
    char locale[3] = {};
    const int32_t result = LobbyLoggerStatus(m_pLobbyLogger, PELL_FOURCC('l', 'o', 'c', 'l'), locale, sizeof locale);
    QUIB_WARN_CHECK(result > -1,
                    "QUIB::Logger --> IsUserSettingEnabled: User's telemetry locale is unknown. Is your telemetry "
                    "server set-up?");
    const bool country = LobbyLoggerStatus(m_pLobbyLogger, PELL_FOURCC('c', 't', 'r', 'y'), nullptr, 0) != 0;
    if (result < 0 || !country) return false;
    FacadeServices* facade = GetFacadeServices();
    Dictionary* configuration = facade != nullptr ? facade->GetDictionaryCollection() : nullptr;
    if (configuration == nullptr || !configuration->KeyExists("TELE_TOGGLE_LIST")) {
        QUIB_WARN("false",
                  "QUIB::Logger --> IsUserSettingEnabled: Could not obtain telemetry toggle suppression list from "
                  "server config.");
        return enabled;
    }
    // Zeroed because the loop below steps past the terminator: the list "AA" ends at index 2 and
    // the next pair would start at 3.
    char list[kToggleListSize] = {};
    configuration->GetString("TELE_TOGGLE_LIST", "", list, sizeof list);
    // Two-letter codes, each followed by one separator.
    for (size_t i = 0; i + 1 < sizeof list && list[i] != '\0' && list[i + 1] != '\0'; i += 3) {
        if (list[i] == locale[0] && list[i + 1] == locale[1]) {
            m_DebugClient.Print(kLevel, "IsUserToggleEnabled: user's locale is on the toggle suppression list");
            return false;
        }
    }
    return enabled;
}

// Stops observing before letting go of the pointer. Taking the setting out of the manager is left
// to the callers.
void LoggerConcrete::DropTelemetrySetting() {
    if (m_pTelemetryEnabled != nullptr) m_pTelemetryEnabled->RemoveObserver(this);
    m_pTelemetryEnabled = nullptr;
}

// May run twice, first when the user refuses telemetry and again from the destructor; the tests on
// the pointers and the flag make the second run do nothing.
void LoggerConcrete::Shutdown() {
    if (m_pLobbyLogger != nullptr) {
        m_DebugClient.Print(kLevel, "Shutdown: disconnecting and destroying primary logger.");
        // New events are refused and the sink is cleared before the logger they feed is destroyed.
        m_bAcceptingEvents = false;
        SetTelemetrySink(nullptr);
        LobbyLoggerDisconnect(m_pLobbyLogger);
        LobbyLoggerDestroy(m_pLobbyLogger);
        m_pLobbyLogger = nullptr;
    }
    DropTelemetrySetting();
    if (m_bProcessRegistered) {
        if (Observable* frame = GetProcessObservers()) frame->RemoveObserver(static_cast<ProcessObserver*>(this));
        m_bProcessRegistered = false;
    }
}

void LoggerConcrete::SettingEvent(Setting* setting, int32_t type) {
    if (setting == nullptr || StringCompare(setting->GetIdentifier(), kTelemetrySetting) != 0) return;
    if (type == SETTING_EVENT_LOADED) {
        if (m_pTelemetryEnabled == nullptr) {
            m_DebugClient.Print(kLevel,
                                "SettingEvent: TelemetryEnabled pointer is NULL. Failed to get user setting.  "
                                "(Disconnect?)");
            return;
        }
        // The decision is just recorded here; the next ProcessComplete carries it out.
        m_bUserSettingKnown = true;
        m_bTelemetryAllowed = m_pTelemetryEnabled->GetValue() == 1;
        m_DebugClient.Print(kLevel, "SettingEvent: TelemetryEnable Event got Enabled=[%s]",
                            m_bTelemetryAllowed ? "true" : "false");
    } else if (type == SETTING_EVENT_SAVED) {
        m_DebugClient.Print(kLevel, "SettingEvent: TelemetryEnabled setting saved");
        if (m_pTelemetryEnabled == nullptr) return;
        const bool allowed = m_pTelemetryEnabled->GetValue() == 1;
        // Saving an unchanged value must not reopen the decision.
        if (allowed == m_bTelemetryAllowed) return;
        m_bTelemetryAllowed = allowed;
        if (allowed) {
            m_DebugClient.Print(kLevel, "SettingEvent: user has enabled telemetry. Changes take affect on next reboot.");
        } else {
            m_DebugClient.Print(kLevel, "SettingEvent: user has disabled telemetry.");
            // Makes the next ProcessComplete decide again and shut telemetry down. Switching it on
            // does not reopen the decision, in line with the message above.
            m_bDecisionTaken = false;
        }
    }
}

// Handles falling below a state threshold, while StateChanged handles rising to one. The
// comparisons rely on the states being numbered in ascending order, and a fall across several
// thresholds runs each matching block in one call.
void LoggerConcrete::StateChanging(int32_t oldState, int32_t newState) {
    if (oldState >= QUIB_STATE_CONNECTED_TO_LOBBY && newState < QUIB_STATE_CONNECTED_TO_LOBBY) {
        m_DebugClient.Print(kLevel, "StateChanging: Disconnecting from Lobby.");
        if (m_pLobbyLogger != nullptr) {
            LobbyLoggerDisconnect(m_pLobbyLogger);
            LobbyLoggerControl(m_pLobbyLogger, kHalt, 1, 0);
            m_bConnected = false;
            // The next login may bring another setting, so the decision is forgotten along with
            // the connection.
            m_bUserSettingKnown = false;
            m_bDecisionTaken = false;
        }
        m_pLobbyApi = nullptr;
    }
    if (oldState >= QUIB_STATE_UNSUSPENDING && newState < QUIB_STATE_UNSUSPENDING) {
        m_DebugClient.Print(kLevel, "StateChanging: Setting manager is inactive - removing reference.");
        // The observer has to go before the manager drops the setting, and the manager pointer is
        // cleared last because the removal needs it.
        DropTelemetrySetting();
        if (m_pSettingManager != nullptr) m_pSettingManager->RemoveSetting(kTelemetrySetting);
        m_pSettingManager = nullptr;
    }
    if (oldState >= QUIB_STATE_CONNECTED_TO_ISP && newState < QUIB_STATE_CONNECTED_TO_ISP)
        LogTelemetryEvent(PELL_FOURCC('N', 'E', 'T', 'W'), PELL_FOURCC('P', 'L', 'E', 'R'), "LoginError");
}

void LoggerConcrete::StateChanged(int32_t oldState, int32_t newState) {
    if (oldState < QUIB_STATE_CONNECTED_TO_LOBBY && newState >= QUIB_STATE_CONNECTED_TO_LOBBY) {
        m_DebugClient.Print(kLevel, "StateChanged: Connecting to Lobby.");
        m_pLobbyApi = GetLobbyHandle();
        // A non-zero result means connected; this suspends the periodic saves until the lobby is
        // left.
        if (m_pLobbyLogger != nullptr && LobbyLoggerConnect(m_pLobbyLogger, m_pLobbyApi) != 0) {
            m_bConnected = true;
            m_bFullSendSaveRequested = false;
        }
    }
    if (oldState < QUIB_STATE_UNSUSPENDING && newState >= QUIB_STATE_UNSUSPENDING) {
        if (!m_bFirstUsageLoaded) {
            QUIB_WARN("false",
                      "QUIB::Logger: connected to lobby. SetData has NOT been called. Your first-usage data may be "
                      "incorrect.");
            // Stops waiting for the host's data: periodic saves may start, and a later SetData is
            // refused.
            m_bFirstUsageLoaded = true;
        }
        m_bReadyToSend = true;
        m_DebugClient.Print(kLevel, "StateChanged: Setting manager is active - getting a reference.");
        m_pSettingManager = GetSettingManagerInstance();
        static constexpr int32_t kOffOn[] = {0, 1};
        // The permitted values are 0 and 1, matching the comparisons with 1 in SettingEvent.
        m_pTelemetryEnabled = SettingIntegerConcrete::Create(kTelemetrySetting, 2, 2, kOffOn, 1, 1, 1, 32);
        if (m_pTelemetryEnabled != nullptr) m_pTelemetryEnabled->AddObserver(this);
        if (m_pLobbyLogger != nullptr) m_bUserToggleAllowed = IsUserToggleEnabled();
        char record[kOwnUserRecordSize] = {};
        if (m_pLobbyApi != nullptr &&
            LobbyApiStatus(m_pLobbyApi, PELL_FOURCC('s', 'e', 'l', 'f'), record, sizeof record) > 0) {
            char persona[16] = {};
            StringnCopyTerminated(persona, record + 24, sizeof persona);
            char text[16];
            // "Login." takes six of the 16 bytes and the terminator one, so at most nine
            // characters of the persona fit.
            Snprintf(text, sizeof text, "Login.%s", persona);
            LogTelemetryEvent(PELL_FOURCC('S', 'E', 'R', 'V'), PELL_FOURCC('C', 'O', 'N', 'N'), text);
        }
    }
}

}  // namespace Quib
