// The persistent lobby: the module that stays with the lobby connection from
// Suspended upwards. It dispatches every pushed lobby message by its type to
// the handlers registered for it, sends custom commands and game reports,
// keeps the connection alive with 'sele' while anybody asks for it, and
// measures the response times of the server's regions once.
//
// Game thread only; the network library calls back from inside NetConnIdle.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/core/state/quib_state.h"
#include "quib/lobby/lobby_message_observer.h"
#include "quib/lobby/region_probe.h"

namespace Quib {

class Dictionary;
class MemoryStrategy;
class LobbySetupParticipant;
class ReportOfflineGameOperation;

class LobbyPersistent : public Module {
  public:
    ~LobbyPersistent() override = default;
    // With a callback: a request whose reply reaches it, as an operation
    // (null when none could be made). Without one: sent, reply dropped, null.
    virtual Operation* SendCommand(uint32_t command, Dictionary* parameters, LobbyCommandCallback* callback,
                                   MemoryStrategy* memory) = 0;
    virtual void ReportOfflineGame(int32_t gameMode, Dictionary* report) = 0;
    virtual void SetLobbyTimeout(uint32_t milliseconds) = 0;
    virtual void ResetLobbyTimeout() = 0;
    virtual void AddKeepAliveRequest() = 0;
    virtual void RemoveKeepAliveRequest() = 0;
};

// Makes the rematch's lobby-setup step from the parameters kept for it; the
// step calls `done` when it has finished. Installed by the games module.
using RematchStrategyFactory = LobbySetupParticipant* (*)(Base* parameters, void (*done)(void* context),
                                                          void* context);
void SetRematchStrategyFactory(RematchStrategyFactory factory);
// Whether the peer connections keep a persistent game session. The lobby's
// games install it (InstallLobbyGames); without one there is no session, and
// going back to Suspended after a match tells the server nothing.
using PersistentSessionTest = bool (*)();
void SetPersistentSessionTest(PersistentSessionTest test);

class LobbyPersistentConcrete final : public LobbyPersistent,
                                      public ProcessObserver,
                                      public QuibStateChangeObserver {
  public:
    static constexpr uint32_t kDispatchEntries = 24;
    static constexpr uint32_t kReportObserverCapacity = 2;
    static constexpr uint32_t kRegionTimesSize = 32;
    static constexpr uint32_t kDefaultLobbyTimeout = 30000;

    LobbyPersistentConcrete();
    ~LobbyPersistentConcrete() override;

    // LobbyPersistent
    Operation* SendCommand(uint32_t command, Dictionary* parameters, LobbyCommandCallback* callback,
                           MemoryStrategy* memory) override;
    void ReportOfflineGame(int32_t gameMode, Dictionary* report) override;
    void SetLobbyTimeout(uint32_t milliseconds) override;
    void ResetLobbyTimeout() override;
    void AddKeepAliveRequest() override;
    void RemoveKeepAliveRequest() override;

    void AddDispatchHandler(LobbyMessageObserver* handler, uint32_t type);
    void RemoveDispatchHandler(LobbyMessageObserver* handler, uint32_t type);
    void AddReportObserver(GameSessionReportObserver* observer) { m_ReportObservers.AddObserver(observer); }
    void RemoveReportObserver(GameSessionReportObserver* observer) { m_ReportObservers.RemoveObserver(observer); }
    // The report observers add their data to the match report: those held
    // for the match since an earlier persistent lobby went away, then this
    // one's.
    void NotifyReportObservers(Dictionary* report);
    void ReportGameResults(Dictionary* report);
    // The regions' response times ("45,120,-1"), or null while measuring.
    const char* GetGpsRegionResponseTimes() const;
    void SetRematchParameters(Base* parameters) { m_pRematchParameters = parameters; }

    // ProcessObserver, QuibStateChangeObserver
    void ProcessComplete() override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

    // Delivered to every handler of the message's type, in table order.
    void Dispatch(uint32_t type, int32_t status, const char* text);
    uint32_t GetKeepAliveCount() const { return m_uKeepAliveCount; }

  private:
    struct DispatchEntry {
        uint32_t type;  // four characters; 0 marks a free entry
        LobbyMessageObserver* handler;
    };
    static void OnLobbyMessage(LobbyApiRefT* lobby, int32_t kind, const LobbyMsgT* message, void* context);
    static void OnRegionTimes(void* context);
    static void OnOfflineReportDone(void* context);
    static void OnReportAnswer(LobbyApiRefT* lobby, const LobbyMsgT* reply, void* ticket);
    // Starts the offline-report operation for the report; false when it
    // could not start.
    bool StartOfflineReport(int32_t gameMode, Dictionary* report);
    // The next report kept while the lobby was out of reach, for the
    // signed-in persona, goes out as an offline-game report.
    void SendUnsentReport();
    static void OnRematchDone(void* context);

    ObserverList<GameSessionReportObserver> m_ReportObservers;
    DispatchEntry m_aDispatch[kDispatchEntries] = {};
    char m_strRegionTimes[kRegionTimesSize] = {};
    int32_t m_aCallbackIds[4] = {};
    RefPtr<Base> m_pRematchParameters;
    RefPtr<LobbySetupParticipant> m_pRematchStrategy;
    RefPtr<Operation> m_pReportOfflineGameOperation;
    ReportOfflineGameOperation* m_pOfflineReport = nullptr;  // the running one's strategy
    // The running offline report is an unsent match report, of this persona.
    bool m_bSendingUnsent = false;
    char m_strUnsentPersona[32] = {};
    // A kept report failed to go out: the rest wait for the next sign-in.
    bool m_bUnsentHeld = false;
    RefPtr<Operation> m_pRegionProbeOperation;
    int32_t m_iNextKeepAlive = 0;
    uint32_t m_uKeepAliveCount = 0;
};

// The facade's persistent lobby, or null.
LobbyPersistentConcrete* GetLobbyPersistent();

// A match report was made, whether it goes out now or waits for the next
// sign-in: every report observer of the match adds its data to it, once
// (see LobbyPersistentConcrete::NotifyReportObservers; without a persistent
// lobby, the observers held for the match).
void NotifyMatchReportObservers(Dictionary* report);
// The "REASON" of a refusing answer into `reason`, as printable ASCII (it
// came from the lobby server); empty when there is none.
void ReadRefusalReason(const LobbyMsgT* reply, char* reason, uint32_t size);
// A line the player always sees: the lobby server refused the match report
// of `persona` (`code`, `reason`), so its result does not count.
void SayMatchReportRefused(const char* persona, uint32_t code, const char* reason);
// A report observer leaves the persistent lobby's list and the observers
// held for the match; an observer calls it after its report and before it
// goes.
void RemoveMatchReportObserver(GameSessionReportObserver* observer);

}  // namespace Quib
