// The login's stages: connecting (HUD, lobby start-up, credentials, alerts,
// completion), the account dialogues the server may ask for, and the steps
// after the lobby (product update, unsuspend, news, recent offers).
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/login/login_stage.h"
#include "quib/login/login_strategy_info.h"
#include "quib/productupdate/product_update_observer.h"

namespace Quib {

class LoginStageHud final : public LoginStageLobbyAbstract, public HudObserver {
  public:
    enum State : int32_t { kStart, kWaitingForHud, kSignedIn, kWaitingForConnection, kSuccess, kFailure };
    explicit LoginStageHud(LoginStrategy* strategy);
    ~LoginStageHud() override;
    int32_t Process() override;
    void HudOpened() override;
    void HudClosed() override;

  private:
    void StopWatchingHud();
    bool m_bWatchingHud = false;
};

class LoginStageLobbyStartup final : public LoginStageLobbyAbstract {
  public:
    explicit LoginStageLobbyStartup(LoginStrategy* strategy);
    int32_t Process() override;
};

class LoginStageLobbyLogin final : public LoginStageLobbyAbstract {
  public:
    explicit LoginStageLobbyLogin(LoginStrategy* strategy);
    // Cancels configuration downloads that are not complete.
    ~LoginStageLobbyLogin() override;
    int32_t Process() override;
};

class LoginStageLobbyAlert final : public LoginStageLobbyAbstract {
  public:
    enum State : int32_t { kCheck, kShow, kWaiting, kContinued, kDone };
    explicit LoginStageLobbyAlert(LoginStrategy* strategy);
    int32_t Process() override;
    bool Continue() override;
};

class LoginStageLobbyComplete final : public LoginStageLobbyAbstract {
  public:
    explicit LoginStageLobbyComplete(LoginStrategy* strategy);
    int32_t Process() override;
};

// Create, Deactivated, ParentalInfo and ParentalInfoResend: a form the user
// fills and submits.
class LoginStageLobbyForm final : public LoginStageLobbyAbstract {
  public:
    enum State : int32_t { kStart, kWaiting, kContinue, kSubmitted, kDone };
    LoginStageLobbyForm(LoginStrategy* strategy, int32_t type);
    // Leaving early tells the telemetry at which state.
    ~LoginStageLobbyForm() override;
    int32_t Process() override;
    bool Continue() override;

  private:
    bool IsParental() const;
};

class LoginStageLobbyDupAcct final : public LoginStageLobbyAbstract {
  public:
    enum State : int32_t { kStart, kWaiting, kContinue, kRequestPassword, kSubmitted, kDone };
    explicit LoginStageLobbyDupAcct(LoginStrategy* strategy);
    ~LoginStageLobbyDupAcct() override;
    int32_t Process() override;
    bool Continue() override;
    void RequestPassword(const char* email);

  private:
    char m_strEmail[LoginStrategyInfo::kEmailSize] = {};
};

class LoginStageLobbyKernovaWelcome final : public LoginStageLobbyAbstract {
  public:
    enum State : int32_t { kStart, kWaiting, kAccepted, kSubmitted, kDone };
    explicit LoginStageLobbyKernovaWelcome(LoginStrategy* strategy);
    int32_t Process() override;
    bool Continue() override;
};

class LoginStageLobbyTOS final : public LoginStageLobbyAbstract {
  public:
    enum State : int32_t { kStart, kWaiting, kAccepted, kDeclined, kSubmit, kSubmitted };
    explicit LoginStageLobbyTOS(LoginStrategy* strategy);
    int32_t Process() override;
    void AcceptTOS();
    void DeclineTOS();
};

class LoginStageLobbyShare final : public LoginStageLobbyAbstract {
  public:
    enum State : int32_t { kStart, kWaiting, kAnswered, kSubmitted, kDone };
    explicit LoginStageLobbyShare(LoginStrategy* strategy);
    int32_t Process() override;
    void SetShareInfo(bool first, bool second, bool third);

  private:
    bool m_aAnswers[3] = {true, true, true};
};

class LoginStageProductUpdate final : public LoginStage, public ProductUpdateObserver {
  public:
    enum State : int32_t {
        kCheck, kNoUpdate, kWaiting, kAccepted, kDeclined, kUpdating, kSucceeded, kComplete, kFailed
    };
    explicit LoginStageProductUpdate(LoginStrategy* strategy);
    ~LoginStageProductUpdate() override;
    int32_t Process() override;
    void AcceptProductUpdate();
    void DeclineProductUpdate();
    void ProductUpdateSuccess() override;
    void ProductUpdateFailure(int32_t code, int32_t cause) override;
    // The alert whose words say why an update failed.
    static const LobbyLoginAlertT* FailureAlert(int32_t cause);
    // May come from the patch thread: the values are atomics.
    void ProductUpdateProgress(uint32_t phase, uint32_t fileNumber, uint32_t fileCount, uint32_t percent) override;

  private:
    void CancelUpdate();
    RefPtr<Operation> m_pOperation;
    ProgressValues m_Progress;
    uint32_t m_uLastPercent = 0;
    uint32_t m_uLastPhase = 0;
    int32_t m_iCause = PRODUCTUPDATE_CAUSE_NONE;
};

class LoginStageUnsuspend final : public LoginStage, public UnsuspendObserver {
  public:
    enum State : int32_t { kStart, kWaiting, kSucceeded, kFailed };
    explicit LoginStageUnsuspend(LoginStrategy* strategy);
    ~LoginStageUnsuspend() override;
    int32_t Process() override;
    void UnsuspendSuccess() override;
    void UnsuspendFailure() override;
};

// News and recent offers: a screen after the lobby, skipped when the user
// came through an invitation.
class LoginStagePostLogin final : public LoginStage {
  public:
    enum State : int32_t { kStart, kWaiting, kDone };
    LoginStagePostLogin(LoginStrategy* strategy, int32_t type);
    int32_t Process() override;
    bool Continue() override;
};

}  // namespace Quib
