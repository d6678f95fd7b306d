// The invite check: before inviting a name, the local user's block list is
// fetched from the lobby ('fget' with TAG=BLOCK); a name on it fails the
// check. One lobby request as an operation.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/users/user.h"

namespace Quib {

class UserInviteCheckCallback : public OperationTarget {
  public:
    virtual void UserInviteCheckSuccess(User* user) = 0;
    virtual void UserInviteCheckFailure(User* user) = 0;
    virtual ~UserInviteCheckCallback() = default;
};

class UserInviteCheckOperation final : public OperationStrategy {
  public:
    enum State : int32_t { kNotSent = 0, kWaiting = 1, kBlocked = 2, kNotBlocked = 3 };
    static constexpr uint32_t kNameSize = 16;

    UserInviteCheckOperation(User* user, const char* name, UserInviteCheckCallback* callback);
    // A request still out is forgotten, so no reply reaches a deleted check.
    ~UserInviteCheckOperation() override;

    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

    // The state after the block list's reply: blocked only when the reply
    // came without an error and lists the name as one of its entries.
    static int32_t StateAfterReply(int32_t errorCode, const char* text, const char* name);

  private:
    static void Reply(LobbyApiRefT* lobby, const LobbyMsgT* message, void* context);

    OperationTargetLink<UserInviteCheckCallback> m_pCallback{this, nullptr};
    RefPtr<User> m_pUser;
    char m_strName[kNameSize] = {};
    int32_t m_iState = kNotSent;
    int32_t m_iRequest = 0;
};

// Starts the check for `name` through the operation manager (no time-out).
Operation* StartInviteCheck(User* user, const char* name, UserInviteCheckCallback* callback);

}  // namespace Quib
