// CActionPopup: the actions the local user may apply to one other user. The
// user's action list comes from the SDK's user manager; an action runs as an
// SDK operation whose outcome arrives through this service's action
// observer and goes to the scripts as one event. Terminate cancels a running
// action, after which no event follows.
#pragma once

#include <cstdint>

#include "quib/core/activity/action.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quibinterface/common/adaptors/i_action_popup.h"

namespace Quib {
class User;
}

class CActionPopup final : public IActionPopup, public Quib::ActionObserver {
  public:
    static constexpr uint32_t kUserNameSize = 13;

    CActionPopup() = default;
    ~CActionPopup() override;

    void Terminate() override;
    void Initialize(const char* userName, uint8_t actionContext) override;
    void GetActions(ISetDataCollectionVector* actions) override;
    void ExecuteAction(const char* actionName) override;

    // The action observer: each drops the running action and sends one event.
    void ActionPerformed(Quib::Action* action) override;
    void FriendAdded() override;
    void FriendNotAdded(int32_t state) override;
    void BlockAdded() override;
    void BlockNotAdded(int32_t state) override;
    void FriendRemoved() override;
    void FriendNotRemoved(int32_t state) override;
    void BlockRemoved() override;
    void BlockNotRemoved(int32_t state) override;
    // An action that could not be started (no such user or action).
    void ActionFailure(int32_t code);

    const char* GetUserName() const { return m_username; }
    uint8_t GetActionContext() const { return m_uActionContext; }
    bool IsInitialized() const { return m_bInitialized; }
    bool IsActionRunning() const { return m_pCurrentAction != nullptr; }

  private:
    Quib::User* FindUser() const;
    void Finish(const char* eventName);

    char m_username[kUserNameSize] = {};
    Quib::RefPtr<Quib::Operation> m_pCurrentAction;
    bool m_bInitialized = false;
    uint8_t m_uActionContext = 0;
};
