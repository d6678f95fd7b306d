// LoginStrategy: the operation strategy of one login. It owns the current
// stage, asks the stage factory for the next one when a stage completes, and
// turns the stage results into the login's end: success, failure, preemption.
// While it lives, every login slot holds its invitations and the facade
// knows a login is in progress.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/state/quib_state.h"
#include "quib/login/login_slot_abstract.h"
#include "quib/login/login_stage.h"
#include "quib/login/login_strategy_info.h"

namespace Quib {

class UserLocalObserver;

// It also watches the SDK state: the lobby login lives on the lobby handle
// and must go before the handle does, and a state that falls back below the
// lobby while the login runs (a connection lost, or closed by the SDK after
// a failed lobby set-up) ends the login in the lost-connection alert.
class LoginStrategy final : public OperationStrategy, public QuibStateChangeObserver {
  public:
    LoginStrategy(LoginSlotAbstract* slot, UserLocalObserver* observer);
    ~LoginStrategy() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation*) override {}
    void OperationCancel(Operation* operation) override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t, int32_t) override {}
    int32_t GetLoginSlotIndex();
    LoginSlotAbstract* GetLoginSlot() { return m_pSlot; }
    UserLocalObserver* GetObserver() { return m_pObserver; }
    LoginStage* GetLoginStage() { return m_pStage; }
    LoginStrategyInfo& GetInfo() { return m_Info; }
    // True once the operation finished or was cancelled.
    bool HasEnded() const { return m_bEnded; }

    // The screens' answers, each forwarded to the current stage when it is
    // of the right type.
    void AcceptTOS();
    void DeclineTOS();
    void SetShareInfo(bool first, bool second, bool third);
    void RequestPassword(const char* email);
    void ContinueKernovaLogin();
    void AcceptProductUpdate();
    void DeclineProductUpdate();
    void ContinuePostLogin();
    void Restart();
    void Abort();
    // Ends the login in the alert of `record` (one of LoginStrategyInfo's own),
    // whatever stage it is at: the alert's action aborts it.
    void FailWithAlert(const LobbyLoginAlertT* record);

  private:
    // Once only: at the operation's end, or at the latest in the destructor
    // (an alert's action may keep the strategy beyond its operation).
    void Cleanup();
    // Ends the operation: cleans up and answers false.
    bool End();
    // Reports a failed login to the observer, then ends.
    bool Failed();
    void DropStage() { m_pStage = nullptr; }

    DebugClient m_DebugClient{"LoginModule"};
    OperationTargetLink<UserLocalObserver> m_pObserver{this, nullptr};
    RefPtr<LoginSlotAbstract> m_pSlot;
    RefPtr<LoginStage> m_pStage;
    LoginStrategyInfoConcrete m_Info;
    bool m_bFinished = false;
    bool m_bEnded = false;
    bool m_bCleanedUp = false;
    bool m_bDestroying = false;  // in the destructor: no reference may be taken
    bool m_bWatchingState = false;
    bool m_bInStage = false;         // a stage's own state changes are its own business
    bool m_bConnectionLost = false;  // the state fell below the lobby under the login
};

}  // namespace Quib
