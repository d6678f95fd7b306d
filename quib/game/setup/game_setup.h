// GameSetup: the pre-match stage of a networked game. Between Startup and
// Shutdown (called by the scripts around each match setup) it follows the
// current game session's peers, keeps one streamed connection per connected
// peer for small tagged messages on the stream 'quib', exchanges the
// ready-to-play requests through the lobby, works out whether the host may
// start, and tells its observers about every step. When the opponent or the
// host goes, or the local user is kicked, it leaves the game and raises one
// leave-game alert per start. One instance per SDK session (Suspended
// group); game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/activity/alert.h"
#include "quib/core/base/base.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/container/memory_pool.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observable.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/peer/peer_connection_streamed.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/game/setup/game_setup_users.h"
#include "quib/users/user.h"

namespace Quib {

class GameSetupObserver {
  public:
    virtual void GameSetupPeerListChanged() = 0;
    virtual void GameSetupPeerConnected(const char* name) = 0;
    virtual void GameSetupAllPeersConnected() = 0;
    virtual void GameSetupCanStartGameStateChanged() = 0;
    virtual void GameSetupGoToGame() = 0;
    virtual void GameSetupExit() = 0;
    virtual void GameSetupAlertOccurred(Alert* alert) = 0;
    virtual void GameSetupSetRTPState(bool state) = 0;
    virtual void GameSetupAlertAcknowledged() = 0;
    virtual void GameSetupMessageReceived(const char* sender, int32_t type, const void* data, uint32_t size) = 0;
    virtual ~GameSetupObserver() = default;
};

class GameSetupChatCallback {
  public:
    virtual void ChatMessageFailed() = 0;
    virtual void ChatMessageSent() = 0;
    virtual ~GameSetupChatCallback() = default;
};

// The participants of the current session as setup users, refilled before
// each use. Its users come from its own pool of `capacity` blocks.
class GameSetupUserList : public Base {
  public:
    GameSetupUserList(uint32_t capacity, MemoryStrategy* memory);
    ~GameSetupUserList() override;
    virtual List<GameSetupUser>* GetList() { return m_pList; }
    MemoryStrategy* GetPool() { return &m_Pool; }

  private:
    MemoryPool m_Pool;
    RefPtr<List<GameSetupUser>> m_pList;
};

class GameSetup : public Module {
  public:
    static constexpr uint32_t OBSERVER_CAPACITY = 3;
    explicit GameSetup(MemoryStrategy* memory) : m_Observers(OBSERVER_CAPACITY, memory) {}

    virtual GameSetupUserList* CreateUserList(MemoryStrategy* memory) = 0;
    virtual void FillUserList(GameSetupUserList* list) = 0;
    virtual GameSetupHostUser* CreateHostUser() = 0;
    virtual GameSetupLocalUser* GetLocalUser() = 0;
    virtual bool Startup() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsLocalUserHost() = 0;
    virtual bool AreAllPeersConnected() = 0;

    void AddObserver(GameSetupObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(GameSetupObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<GameSetupObserver> m_Observers;
};

class GameSetupConcrete final : public GameSetup,
                                public GameSessionObserver,
                                public PeerConnectSessionObserver,
                                public PeerConnectionStreamedObserver,
                                public GameLobbyMessageObserver,
                                public UserMessageCallback {
  public:
    static constexpr uint32_t kStreamIdentifier = uint32_t(MakeFourCharId('q', 'u', 'i', 'b'));
    static constexpr uint32_t kStreamSize = 4096;
    static constexpr uint32_t kMaxFramedMessage = 512;
    static constexpr uint32_t kMaxSenderName = 12;
    // The length of the sender's name that begins a message Frame made, or
    // -1 for a message that is not framed so (not the set-up's).
    static int32_t FramedSenderLength(const char* text, uint32_t length);

    explicit GameSetupConcrete(MemoryStrategy* memory);
    ~GameSetupConcrete() override;

    GameSetupUserList* CreateUserList(MemoryStrategy* memory) override;
    void FillUserList(GameSetupUserList* list) override;
    GameSetupHostUser* CreateHostUser() override;
    GameSetupLocalUser* GetLocalUser() override { return m_pLocalUser; }
    bool Startup() override;
    void Shutdown() override;
    bool IsLocalUserHost() override;
    bool AreAllPeersConnected() override;

    // Reached through the host and local role objects.
    bool CanStartGame() const { return m_bCanStartGame; }
    Operation* StartGame(GameSessionStartCallback* callback);
    Operation* KickPeer(GameSetupUser* user, GameUserKickCallback* callback);
    Operation* UpdateGameParameters(Dictionary* parameters, GameSessionUpdateCallback* callback);
    Operation* UpdateReadyState(GameSessionUpdateCallback* callback);
    Operation* LeaveGame(GameSessionLeaveCallback* callback);
    Operation* SendChatMessage(const char* text, GameSetupChatCallback* callback, bool flag);
    void SendChatMessageEx(const char* text, GameSetupChatCallback* callback, bool flag);
    void SendMessage(int32_t type, const void* data, uint32_t size);
    void SendMessageToPeer(const char* name, int32_t type, const void* data, uint32_t size);
    void FireLeaveGameAlert(const char* message, int32_t reason);

    uint32_t GetStreamedConnectionCount() const { return m_pStreamed->GetNumberOfElements(); }
    PeerConnectionStreamed* GetStreamedConnectionAt(uint32_t index) { return m_pStreamed->GetElementAt(index); }

    // GameSessionObserver
    void GameSessionAdded(GameSessionSummary*) override {}
    void GameSessionChanged(GameSessionSummary* summary) override;
    void GameSessionDeleted(GameSessionSummary*) override {}
    void GameSessionJoined(GameSession* session) override;
    void GameSessionLeft(GameSession* session, int32_t reason) override;
    void GameSessionStarted(GameSession* session) override;

    // PeerConnectSessionObserver
    void PeerConnectGameSuccess(PeerConnection* connection) override;
    void PeerConnectGameFailed() override;
    void PeerConnectGameDisconnected(PeerConnection* connection, int32_t reason) override;
    void PeerConnectVoiceSuccess() override {}
    void PeerConnectVoiceFailed() override {}
    void PeerConnectVoiceDisconnected() override {}
    void PeerConnectAllPeersConnected() override;
    void PeerConnectConnectionStarted() override;
    void PeerConnectGameSessionStarted() override {}
    void PeerConnectGameSessionEnded() override {}

    // PeerConnectionStreamedObserver
    void StreamMessageReceived(PeerConnectionStreamed* streamed, int32_t subChannel, uint32_t identifier, int32_t kind,
                               const void* data, uint32_t length) override;

    // GameLobbyMessageObserver: '+msg'
    void LobbyMessageReceived(uint32_t type, const char* text) override;

    // UserMessageCallback: the ready-to-play requests
    void UserMessageSent() override;
    void UserMessageFailed(int32_t code) override;

  private:
    class ChatSendRequest;
    class AlertButton;
    friend class ChatSendRequest;
    friend class AlertButton;

    // The kick and leave results only drop the operation they belong to.
    class OperationDropper final : public GameUserKickCallback, public GameSessionRequestCallback {
      public:
        explicit OperationDropper(RefPtr<Operation>* held) : m_pHeld(held) {}
        void GameUserKicked(GameUser*) override { *m_pHeld = nullptr; }
        void GameUserKickFailed(GameUser*, int32_t) override { *m_pHeld = nullptr; }
        void GameSessionRequestSucceeded() override { *m_pHeld = nullptr; }
        void GameSessionRequestFailed(int32_t) override { *m_pHeld = nullptr; }

      private:
        RefPtr<Operation>* m_pHeld;
    };

    template <class Call>
    void Notify(const char* event, Call call) {
        if (event != nullptr) Observable::TraceEvent("GameSetupObserver", event);
        RefPtr<GameSetupConcrete> keep = this;
        m_Observers.Notify(call);
    }
    GameSessionConcrete* CurrentSession();
    GameSetupUser* LocalSetupUser();
    void CheckAllPeersConnected();
    void CheckOpponent();
    void UpdateCanStartGame();
    void SendReadyRequests();
    // Cancels the ready-to-play request in flight, if any.
    void CancelReadyRequest();
    void AddStreamedPeerConnection(PeerConnection* connection);
    void RemoveStreamedPeerConnection(PeerConnection* connection);
    void UpdateStreamedPeerConnectionList();
    void ClearStreamedPeerConnectionList();
    int32_t FindStreamed(PeerConnection* connection);
    // Sender name, '|', payload into `out`; its length, or 0 when too long.
    uint32_t Frame(const void* data, uint32_t size, char (&out)[kMaxFramedMessage]);
    Operation* SendChat(const char* text, GameSetupChatCallback* callback, uint32_t flags);
    void ChatSendFinished(bool success);
    Alert* CreateAlert(const char* message, bool exitOnOk);
    bool IsRebroadcasterMode();

    DebugClient m_DebugClient{"GameSetupModule"};
    MemoryStrategy* m_pMemory;
    bool m_bCanStartGame = false;
    bool m_bOpponentSeen = false;
    bool m_bGameStarted = false;
    bool m_bAlertFired = false;
    RefPtr<GameSetupLocalUserConcrete> m_pLocalUser;
    RefPtr<Operation> m_pSendPrivateMessageOperation;  // the ready-to-play request in flight
    RefPtr<ChatSendRequest> m_pChatRequest;  // a chat message in flight
    RefPtr<Operation> m_pKickUserOperation;
    RefPtr<Operation> m_pLeaveOperation;
    GameSetupChatCallback* m_pCallback = nullptr;
    bool m_bModuleStarted = false;
    GameLobbyLink* m_pLobbyLink = nullptr;  // where '+msg' is registered while started
    GameSessionManagerConcrete* m_pObservedSessions = nullptr;  // the manager we joined at construction
    RefPtr<List<PeerConnectionStreamed>> m_pStreamed;
    RefPtr<GameSetupUserList> m_pUserList;
    OperationDropper m_KickResult{&m_pKickUserOperation};
    OperationDropper m_LeaveResult{&m_pLeaveOperation};
};

// The facade's game setup, or null.
GameSetupConcrete* GetGameSetupConcrete();

// Installs the Suspended group's factory of the game setup.
void InstallGameSetupModules();

}  // namespace Quib
