// The game session manager: one summary per game the lobby or the game
// manager reported and somebody still holds, and at most one current
// session, the game the local user is in. It hears the lobby's '+gam',
// '+agm' and 'kick' messages, the game manager's events and the SDK's state
// changes, and tells its observers of games added, changed and deleted and
// of the current game joined, left and started.
#pragma once

#include <cstdint>

#include "pellnet/gamemanager.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/state/quib_state.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/game_session_index.h"
#include "quib/users/user_game_sessions.h"

namespace Quib {

class GameSessionObserver {
  public:
    virtual void GameSessionAdded(GameSessionSummary* summary) = 0;
    virtual void GameSessionChanged(GameSessionSummary* summary) = 0;
    virtual void GameSessionDeleted(GameSessionSummary* summary) = 0;
    virtual void GameSessionJoined(GameSession* session) = 0;
    virtual void GameSessionLeft(GameSession* session, int32_t reason) = 0;
    virtual void GameSessionStarted(GameSession* session) = 0;
    virtual ~GameSessionObserver() = default;
};

// Why the current session ended.
enum GameSessionLeaveReason : int32_t {
    LEAVE_GAME_MANAGER = 0,
    LEAVE_LOBBY_DELETED = 1,
    LEAVE_KICKED = 2,
    LEAVE_REPLACED = 3,
    // The lobby's record of the game disagreed with itself: it was refused
    // and the game left.
    LEAVE_RECORD_REFUSED = 4,
};

class GameSessionManager : public Module {
  public:
    static constexpr uint32_t OBSERVER_CAPACITY = 8;
    explicit GameSessionManager(MemoryStrategy* memory) : m_Observers(OBSERVER_CAPACITY, memory) {}
    virtual GameSession* GetCurrentGameSession() = 0;
    void AddObserver(GameSessionObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(GameSessionObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<GameSessionObserver> m_Observers;
};

class GameSessionManagerConcrete : public GameSessionManager,
                                   public UserGameSessions,
                                   public GameLobbyMessageObserver,
                                   public ProcessObserver,
                                   public QuibStateChangeObserver {
  public:
    explicit GameSessionManagerConcrete(MemoryStrategy* memory);
    ~GameSessionManagerConcrete() override;

    GameSession* GetCurrentGameSession() override { return m_pCurrent; }
    GameSessionConcrete* GetCurrentGameSessionConcrete() { return m_pCurrent; }

    GameSessionSummaryConcrete* FindGameSession(int32_t id);
    bool IsCurrentGameSession(GameSessionSummary* summary);
    bool IsCurrentGameSessionId(int32_t id) { return IsCurrentGameSession(FindGameSession(id)); }
    GameSessionSummaryConcrete* UpdateGame(const char* text, bool fromLobby);
    GameSessionSummaryConcrete* UpdateGameFromMessage(const LobbyMsgT* message);
    void JoinGameSession(GameSessionConcrete* session);
    void LeaveGameSession(int32_t reason);
    // The records refused so far, and whether the last one refused was of
    // game `id` (the game was left for it): a request that waits to be
    // placed in a game notes the count when it starts and ends when a record
    // of its game was refused since.
    uint32_t GetRecordRefusals() const { return m_uRefusals; }
    bool WasRecordRefused(int32_t id) const { return id > 0 && id == m_iRefusedGame; }
    bool WasRecordRefusedSince(uint32_t refusals, int32_t id) const {
        return refusals != m_uRefusals && WasRecordRefused(id);
    }
    // A join of game `id` begins: its next record is read afresh.
    void ForgetRecordRefusal(int32_t id) {
        if (id == m_iRefusedGame) m_iRefusedGame = 0;
    }
    void ReplaceCurrentFromMessage(const LobbyMsgT* message);
    uint32_t GetGameCount() const { return m_pGames != nullptr ? m_pGames->GetNumberOfElements() : 0; }

    // UserGameSessions
    bool GetCurrentSession(int32_t* id) override;
    bool IsInCurrentSession(const char* name) override;
    const char* GetCurrentSessionHost() override;
    bool IsJoinableSession(int32_t id) override;

    void LobbyMessageReceived(uint32_t type, const char* text) override;
    void ProcessComplete() override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

    // The game manager's event callback.
    static void OnGameManagerEvent(GameManagerRefT* gameManager, const GameManagerEventT* event, void* manager);

  private:
    // Leaves game `id` on the server, whose record was refused.
    void RefuseGame(int32_t id);
    void DropCurrent();

    MemoryStrategy* m_pMemory;
    uint32_t m_uMaximumGames = 0;
    RefPtr<List<GameSessionSummaryConcrete>> m_pGames;
    GameSessionIndex m_Index;  // m_pGames by identifier
    bool m_bFullReported = false;  // the games past the bound were reported
    RefPtr<GameSessionConcrete> m_pCurrent;
    bool m_bStartPending = false;
    int32_t m_iRefusedGame = 0;  // the game whose record was refused last
    uint32_t m_uRefusals = 0;
    bool m_bRegistered[3] = {};
};

// The facade's game session manager, or null.
GameSessionManagerConcrete* GetGameSessionManagerConcrete();
// The current game's identifier, or -1 outside a game.
int32_t GetCurrentGameSessionId();

}  // namespace Quib
