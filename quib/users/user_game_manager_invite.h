// Invitations through the network library's game manager, used while the
// SDK's own invitation manager is switched off: the host invites a user into
// the game it hosts, and the invited user answers. Each request is one
// operation that tells its callback whether the server took it.
#pragma once

#include <cstdint>

#include "pellnet/gamemanager.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/users/user.h"

namespace Quib {

class UserInviteCallback : public OperationTarget {
  public:
    virtual void UserInviteSucceeded(User* user) = 0;
    virtual void UserInviteFailed(User* user) = 0;
    virtual ~UserInviteCallback() = default;
};

class GameManagerInviteOperation final : public OperationStrategy {
  public:
    enum State : int32_t { kPending = 0, kFailed = 1, kSent = 2 };
    static constexpr uint32_t kTextSize = 1024;

    // An invitation carrying `text` to `user`.
    GameManagerInviteOperation(User* user, const char* text, UserInviteCallback* callback);
    // The answer to the invitation from `user` into game `gameId`.
    GameManagerInviteOperation(User* user, int32_t gameId, bool accept, UserInviteCallback* callback);
    // A reply still out is forgotten, so it never reaches a deleted operation.
    ~GameManagerInviteOperation() override;

    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

    // The game manager's answer to an invitation or an answer: a request
    // identifier, 0 among them, or a negative value when nothing was sent.
    static bool WasSent(int32_t result) { return result >= 0; }

  private:
    static constexpr int32_t kNoRequest = -1;
    void Sent(int32_t request);
    void Forget();
    static void Reply(GameManagerRefT* manager, const LobbyMsgT* message, void* context);

    OperationTargetLink<UserInviteCallback> m_pCallback{this, nullptr};
    RefPtr<User> m_pUser;
    char m_strText[kTextSize] = {};
    bool m_bRunning = true;
    int32_t m_iState = kPending;
    int32_t m_iRequest = kNoRequest;
};

// Each starts its operation through the operation manager (no time-out).
Operation* StartGameManagerInvite(User* user, const char* text, UserInviteCallback* callback);
Operation* StartGameManagerInviteAnswer(User* user, int32_t gameId, bool accept, UserInviteCallback* callback);

}  // namespace Quib
