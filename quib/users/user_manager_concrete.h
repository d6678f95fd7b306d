// UserManagerConcrete: a list of at most kMaxUsers users, each from the
// manager's pool (one block more than the list, so that a new user can exist
// while the one it replaces is still held by the list), kept up to date from
// the lobby's user messages. Once per frame it tells its observers which
// users changed and drops users held only by the list whose record expired.
#pragma once

#include <cstdint>

#include "pellnet/gamemanager.h"
#include "pellnet/lobbyapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/memory_pool.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_manager.h"

namespace Quib {

class UserManagerConcrete final : public UserManager, public ProcessObserver {
  public:
    static constexpr uint32_t kMaxUsers = 214;
    static constexpr uint32_t kMaxActions = 25;

    explicit UserManagerConcrete(MemoryStrategy* strategy);
    ~UserManagerConcrete() override;

    // UserManager
    User* GetUser(const char* name) override { return GetUser(name, true); }
    uint32_t GetUserActionCount() override { return m_uActionCount; }
    UserAction* GetUserActionAt(uint32_t index) override;
    void AddUserAction(UserAction* action) override;
    void RemoveUserAction(UserAction* action) override;
    UserAction* FindUserAction(const char* identifier) override;

    UserConcrete* GetUser(const char* name, bool create);
    uint32_t GetUserCount() const { return m_uUserCount; }
    UserConcrete* GetUserAt(uint32_t index) const { return m_aUsers[index]; }

    // The per-frame pass.
    void ProcessComplete() override;
    // A '+usr' or 'user' message of the lobby.
    void HandleLobbyUserMessage(const LobbyMsgT* message);

    void NotifyInfoUpdated(User* user);
    void NotifyInfoUpdateFailed(User* user);
    MemoryStrategy* GetBoundActionPool() { return &m_BoundActionPool; }

  private:
    static void LobbyMessageCallback(LobbyApiRefT* lobby, int32_t kind, const LobbyMsgT* message, void* context);
    // The game manager's pushed invitations (and answers to ours) change
    // the user they come from.
    static void GameManagerInviteCallback(GameManagerRefT* manager, const GameManagerInviteT* invite, void* context);
    void SortActions();

    DebugClient m_DebugClient{"UserManager"};
    MemoryStrategy* m_pStrategy;
    RefPtr<UserConcrete> m_aUsers[kMaxUsers];
    uint32_t m_uUserCount = 0;
    MemoryPool m_UserPool;
    RefPtr<UserAction> m_aActions[kMaxActions];
    uint32_t m_uActionCount = 0;
    // Positions into m_aActions in ascending priority.
    uint32_t m_aSorted[kMaxActions] = {};
    MemoryPool m_BoundActionPool;
    LobbyApiRefT* m_pLobby = nullptr;
    int32_t m_iLobbyCallbackId = 0;
    GameManagerRefT* m_pGameManager = nullptr;
};

}  // namespace Quib
