// The roles of a game's participants as the game setup hands them out: a
// setup user (one participant: its ready-to-play and presence values, and
// whether it hosts), the host's commands and the local participant's
// commands and messages. The role objects hold no state of the setup: they
// fetch the game setup module from the facade on every call.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/game_user.h"

namespace Quib {

class GameSetupChatCallback;

class GameSetupUser : public Base {
  public:
    virtual GameUser* GetGameUser() = 0;
    // 0 idle, 1 ready, 2 ready with every peer connected ("O_RTP").
    virtual int32_t GetRTPState() = 0;
    virtual int32_t GetPresence() = 0;
    virtual bool IsHost() = 0;
};

class GameSetupUserConcrete final : public GameSetupUser {
  public:
    explicit GameSetupUserConcrete(GameUser* user) : m_pGameUser(user) {}
    GameUser* GetGameUser() override;
    int32_t GetRTPState() override;
    int32_t GetPresence() override;
    bool IsHost() override;
    void SetGameUser(GameUser* user) { m_pGameUser = user; }

  private:
    RefPtr<GameUser> m_pGameUser;
};

class GameSetupHostUser : public Base {
  public:
    virtual GameSetupUser* GetGameSetupUser() = 0;
    virtual bool CanStartGame() = 0;
    virtual Operation* StartGame(GameSessionStartCallback* callback) = 0;
    virtual Operation* KickPeer(GameSetupUser* user, GameUserKickCallback* callback) = 0;
    virtual Operation* UpdateGameParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) = 0;
};

class GameSetupHostUserConcrete final : public GameSetupHostUser {
  public:
    GameSetupUser* GetGameSetupUser() override;
    bool CanStartGame() override;
    Operation* StartGame(GameSessionStartCallback* callback) override;
    Operation* KickPeer(GameSetupUser* user, GameUserKickCallback* callback) override;
    Operation* UpdateGameParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) override;
};

class GameSetupLocalUser : public Base {
  public:
    virtual GameSetupUser* GetGameSetupUser() = 0;
    virtual Operation* LeaveGame(GameSessionLeaveCallback* callback) = 0;
    // The chat send's operation, or null when nothing was sent.
    virtual Operation* SendChatMessage(const char* text, GameSetupChatCallback* callback, bool flag) = 0;
    virtual void SendChatMessageEx(const char* text, GameSetupChatCallback* callback, bool flag) = 0;
    virtual void SendMessage(int32_t type, const void* data, uint32_t size) = 0;
    virtual void SendMessageToPeer(const char* name, int32_t type, const void* data, uint32_t size) = 0;
};

class GameSetupLocalUserConcrete final : public GameSetupLocalUser {
  public:
    explicit GameSetupLocalUserConcrete(MemoryStrategy* memory);
    GameSetupUser* GetGameSetupUser() override;
    Operation* LeaveGame(GameSessionLeaveCallback* callback) override;
    Operation* SendChatMessage(const char* text, GameSetupChatCallback* callback, bool flag) override;
    void SendChatMessageEx(const char* text, GameSetupChatCallback* callback, bool flag) override;
    void SendMessage(int32_t type, const void* data, uint32_t size) override;
    void SendMessageToPeer(const char* name, int32_t type, const void* data, uint32_t size) override;

    // The local player's parameters, fetched once and kept until cleared.
    Dictionary* GetCachedParameters();
    void ClearCachedParameters() { m_pCachedParameters = nullptr; }

    // Set by the screens; read when the local user's ready state goes out.
    int32_t GetPresenceWord() const { return m_iPresence; }
    void SetPresenceWord(int32_t presence) { m_iPresence = presence; }
    bool IsReady() const { return m_bReady; }
    void SetReady(bool ready) { m_bReady = ready; }
    bool IsRequestPending() const { return m_bRequestPending; }
    void SetRequestPending(bool pending) { m_bRequestPending = pending; }

  private:
    int32_t m_iPresence = 0;
    RefPtr<Dictionary> m_pCachedParameters;
    bool m_bReady = false;
    bool m_bRequestPending = false;
    // Its own object rather than a member: callers may hold it counted.
    RefPtr<GameSetupUserConcrete> m_pSetupUser;
};

}  // namespace Quib
