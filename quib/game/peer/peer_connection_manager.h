// The peer connection manager: owns the network library's connection API
// for the local user's current game, turns its per-client status changes
// into PeerConnections and VoiceUsers, and reports connection progress to
// its PeerConnectSessionObservers (the game setup). It follows the game
// session manager (a joined game switches game connections on, a left one
// tears everything down) and the SDK's state (the connection API starts
// the first time the SDK reaches Suspended).
#pragma once

#include <cstdint>

#include "pellnet/connapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/observer/observable.h"
#include "quib/core/state/quib_state.h"
#include "quib/game/peer/game_session_persistent.h"
#include "quib/game/peer/peer_connection.h"
#include "quib/game/peer/recent_peers.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/users/voice_user.h"

namespace Quib {

class PeerConnectSessionObserver {
  public:
    virtual void PeerConnectGameSuccess(PeerConnection* connection) = 0;
    virtual void PeerConnectGameFailed() = 0;
    virtual void PeerConnectGameDisconnected(PeerConnection* connection, int32_t reason) = 0;
    virtual void PeerConnectVoiceSuccess() = 0;
    virtual void PeerConnectVoiceFailed() = 0;
    virtual void PeerConnectVoiceDisconnected() = 0;
    virtual void PeerConnectAllPeersConnected() = 0;
    virtual void PeerConnectConnectionStarted() = 0;
    virtual void PeerConnectGameSessionStarted() = 0;
    virtual void PeerConnectGameSessionEnded() = 0;
    virtual ~PeerConnectSessionObserver() = default;
};

class PeerConnectionManager : public Module, public VoiceUserSource {
  public:
    static constexpr uint32_t OBSERVER_CAPACITY = 2;
    explicit PeerConnectionManager(MemoryStrategy* memory) : m_Observers(OBSERVER_CAPACITY, memory) {}

    virtual List<PeerConnection>* GetPeerConnections() = 0;
    virtual void Disconnect(int32_t reason) = 0;
    virtual bool AreAllPeersConnected() = 0;
    virtual Base* GetCurrentGameSession() = 0;
    virtual bool IsGameConnectionActive() = 0;
    virtual PeerConnection* GetPeerConnection(const char* name) = 0;
    virtual void EnableVoiceConnections() = 0;
    virtual void DisableVoiceConnections() = 0;

    void AddObserver(PeerConnectSessionObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(PeerConnectSessionObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<PeerConnectSessionObserver> m_Observers;
};

class PeerConnectionManagerConcrete final : public PeerConnectionManager,
                                            public GameSessionObserver,
                                            public QuibStateChangeObserver {
  public:
    explicit PeerConnectionManagerConcrete(MemoryStrategy* memory);
    ~PeerConnectionManagerConcrete() override;

    List<PeerConnection>* GetPeerConnections() override { return m_PeerConnections; }
    List<VoiceUser>* GetVoiceUsers() override { return m_VoiceUsers; }
    void Disconnect(int32_t reason) override;
    bool AreAllPeersConnected() override { return AreAllPeersInState(CONNAPI_STATUS_ACTV, true); }
    Base* GetCurrentGameSession() override { return m_pPersistent.Get(); }
    bool IsGameConnectionActive() override;
    VoiceUser* GetVoiceUser(const char* name) override;
    PeerConnection* GetPeerConnection(const char* name) override;
    ConnApiRefT* GetConnApi() override { return m_pConnApi; }
    void EnableVoiceConnections() override;
    void DisableVoiceConnections() override;

    void GameSessionAdded(GameSessionSummary*) override {}
    void GameSessionChanged(GameSessionSummary* summary) override;
    void GameSessionDeleted(GameSessionSummary* summary) override;
    void GameSessionJoined(GameSession* session) override;
    void GameSessionLeft(GameSession* session, int32_t reason) override;
    void GameSessionStarted(GameSession* session) override;

    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

    bool IsIdle();
    // Keeps a persistent copy of the session for the match and points the
    // connections at its users.
    void CreatePersistentGameSession(GameSessionConcrete* session);
    GameSessionPersistentConcrete* GetPersistentSession() { return m_pPersistent; }
    bool AreAllPeersInState(int32_t state, bool withVoice);
    // ConnApi talks only to the server's rebroadcaster ('gsmd' 1).
    bool IsRebroadcasterMode();
    // The oldest connection whose peer went while no match was there to
    // hear it (a peer that left between the start and the first frame of
    // the match), or null. The taker reads what its link last brought and
    // then destroys its distribution handle; the others are forgotten when
    // the game's connections end or the peer connects again.
    RefPtr<PeerConnection> TakeDepartedConnection();
    static const char* GetRecentPeerValue(const char* name) { return s_RecentPeers.Find(name); }
    static RecentPeers& GetRecentPeers() { return s_RecentPeers; }

  private:
    static void OnConnApiEvent(ConnApiRefT* connApi, const ConnApiCbInfoT* info, void* manager);
    void StartConnApi();
    void StartGameConnections(GameSession* session);
    void HandleGame(const ConnApiCbInfoT& info);
    void HandleVoice(const ConnApiCbInfoT& info);
    void RegisterConnection(PeerConnection* connection);
    void UnregisterConnection(PeerConnection* connection, int32_t reason);
    void KeepDepartedConnection(PeerConnection* connection);
    // The user of the persistent session named as the connection's, or null.
    GameUser* FindPersistentUser(PeerConnection* connection);
    // All of them, or only the one of the peer `name` (null for all).
    void ForgetDepartedConnections(const char* name);
    void RemoveVoiceUser(VoiceUser* user);
    GameUser* GetGameUserFromClientList(uint32_t index);
    VoiceUser* GetVoiceUserFromClientList(uint32_t index);
    void SetType(uint32_t bits, bool on);
    template <class Call>
    void Notify(const char* event, Call call) {
        Observable::TraceEvent("PeerConnectSessionObserver", event);
        m_Observers.Notify(call);
    }

    MemoryStrategy* m_pMemory;
    RefPtr<List<PeerConnection>> m_PeerConnections;
    // Gone, with what their links brought: see TakeDepartedConnection.
    RefPtr<List<PeerConnection>> m_DepartedConnections;
    RefPtr<List<VoiceUser>> m_VoiceUsers;
    ConnApiRefT* m_pConnApi = nullptr;
    RefPtr<GameSessionPersistentConcrete> m_pPersistent;
    bool m_bGameSessionStarted = false;
    bool m_bObservingSessions = false;

    static RecentPeers s_RecentPeers;
};

// The facade's peer connection manager, or null.
PeerConnectionManagerConcrete* GetPeerConnectionManagerConcrete();

// Installs the Connected-to-ISP group's factory of the manager.
void InstallPeerConnectionModules();

}  // namespace Quib
