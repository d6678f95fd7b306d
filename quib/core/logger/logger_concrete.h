// LoggerConcrete: collects telemetry events in a local buffer of 24 (from
// any thread, under its mutex), hands them once per frame to the lobby
// logger, which sends them while the lobby is connected, and asks the host
// to save the lobby logger's content between runs. The user's setting
// "TELE_NABL" can switch telemetry off; the server's "TELE_TOGGLE_LIST"
// names the locales where the user may not. Lives with the Disconnected
// module group.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/thread/sync/mutex.h"
#include "pellnet/lobbylogger.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/logger/logger.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/settings/setting.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/state/quib_state.h"

namespace Quib {

class SettingManagerConcrete;

class LoggerConcrete final : public Logger,
                             public SettingObserver,
                             public QuibStateChangeObserver,
                             public ProcessObserver,
                             public TelemetrySink {
  public:
    static constexpr uint32_t LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE = 24;
    static constexpr uint32_t QUIB_LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT = LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT;
    static constexpr int32_t kSaveIntervalMs = 300000;
    static constexpr uint32_t kOwnUserRecordSize = 564;
    static constexpr uint32_t kToggleListSize = 128;

    struct Event {
        uint32_t moduleCode;
        uint32_t groupCode;
        char text[QUIB_LOBBYLOGGER_EVENTSTRINGSIZE_DEFAULT];
    };

    LoggerConcrete();
    ~LoggerConcrete() override;

    // Logger
    uint32_t GetMaxDataSize() override;
    uint32_t GetData(void* buffer, uint32_t size) override;
    bool SetData(const void* buffer, uint32_t size) override;
    bool GetUserToggleEnabled() override { return m_bUserToggleAllowed; }

    // TelemetrySink: any thread.
    void LogEvent(uint32_t moduleCode, uint32_t groupCode, const char* text) override;

    void SettingEvent(Setting* setting, int32_t type) override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;
    void ProcessComplete() override;

    bool IsTelemetryOn() const { return m_pLobbyLogger != nullptr; }
    LobbyLoggerRefT* GetLobbyLogger() const { return m_pLobbyLogger; }
    uint32_t GetBufferedEventCount();

  private:
    static void BufferFull(LobbyLoggerRefT* logger, int32_t kind, void* context);
    static void FullSendComplete(LobbyLoggerRefT* logger, int32_t kind, void* context);

    bool MergeLoadedData(const void* buffer, uint32_t size);
    bool IsUserToggleEnabled();
    void Shutdown();
    void DropTelemetrySetting();
    void LogStartupEvents();
    void DrainLocalBuffer();

    DebugClient m_DebugClient;
    LobbyLoggerRefT* m_pLobbyLogger = nullptr;
    LobbyApiRefT* m_pLobbyApi = nullptr;
    SettingManagerConcrete* m_pSettingManager = nullptr;
    RefPtr<SettingIntegerConcrete> m_pTelemetryEnabled;
    bool m_bTelemetryAllowed = false;
    bool m_bUserSettingKnown = false;
    bool m_bDecisionTaken = false;
    bool m_bProcessRegistered = false;
    bool m_bConnected = false;
    bool m_bFullSendSaveRequested = false;
    bool m_bFirstUsageLoaded = false;
    bool m_bReadyToSend = false;
    bool m_bSaveRequested = false;
    bool m_bEventsSentSinceSave = false;
    bool m_bUserToggleAllowed = false;
    bool m_bStateObserverRegistered = false;
    // Read by LogEvent on any thread; cleared before the lobby logger goes.
    std::atomic<bool> m_bAcceptingEvents{false};
    uint32_t m_uSnapshotSize = 0;
    int32_t m_iNextSaveTime = 0;
    // Guarded by m_Mutex: the local buffer and its count.
    Event m_aLocalEvents[LOGGERCONCRETE_LOCALEVENT_BUFFERSIZE] = {};
    uint32_t m_uNumLocalEvents = 0;
    uint32_t m_uDroppedLocalEvents = 0;
    Vy::Thread::Mutex m_Mutex;
};

}  // namespace Quib
