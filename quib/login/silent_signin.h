// Silent sign-in: logs the local user into the lobby in the background,
// toward the Passive state, without any screen. It runs an ordinary login as
// that login's observer; whenever the login would need the user, it cancels
// that login and starts another at the next frame.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/login/login.h"
#include "quib/login/user_local_observer.h"

namespace Quib {

class SilentSigninObserver {
  public:
    virtual void SilentSigninSuccess(int32_t retries) = 0;
    virtual void SilentSigninFailure() = 0;
    virtual ~SilentSigninObserver() = default;
};
inline constexpr uint32_t kSilentSigninObserverCapacity = 2;

class SilentSigninManagerConcrete final : public Module, public UserLocalObserver, public ProcessObserver {
  public:
    enum State : int32_t {
        kIdle = 0,
        kAttempt = 1,
        kRunning = 2,
        kTerms = 3,
        kSharing = 4,
        kAccountCreation = 5,
        kDeactivated = 6,
        kParentalInfo = 7,
        kParentalResend = 8,
        kProductUpdate = 9,
        kAlert = 10,
        kAborted = 11,
        kFailed = 12,
        kSignedIn = 13,
        kFinishedWithFailure = 14,
    };

    explicit SilentSigninManagerConcrete(MemoryStrategy* strategy);
    ~SilentSigninManagerConcrete() override;

    void StartSilentSignin();
    void CancelSilentSignin();
    void AddSilentSigninObserver(SilentSigninObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveSilentSigninObserver(SilentSigninObserver* observer) { m_Observers.RemoveObserver(observer); }
    int32_t GetState() const { return m_iState; }

    void ProcessComplete() override;

    // UserLocalObserver
    void UserLocalConnectedToNetwork() override {}
    void UserLocalConnectingToLobby() override {}
    void UserLocalLoginSuccess() override { EndLogin(kSignedIn); }
    void UserLocalLoginFailure(int32_t, int32_t) override { EndLogin(kFailed); }
    void UserLocalTOSNotAccepted() override { m_iState = kTerms; }
    void UserLocalSharingInfoNotSet() override { m_iState = kSharing; }
    void UserLocalAccountCreation() override { m_iState = kAccountCreation; }
    void UserLocalDuplicateAccount() override {}
    void UserLocalAccountDeactivated() override { m_iState = kDeactivated; }
    void UserLocalParentalInfo() override { m_iState = kParentalInfo; }
    void UserLocalParentalInfoPending() override { m_iState = kParentalResend; }
    void UserLocalWelcomeMessage(int32_t) override {}
    void UserLocalAlert(Alert*) override { m_iState = kAlert; }
    void UserLocalLoginAborted() override { EndLogin(kAborted); }
    void UserLocalProductUpdateRequired() override { m_iState = kProductUpdate; }
    void UserLocalProductUpdateProgress(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void UserLocalProductUpdateComplete() override {}
    void UserLocalWebOffer(int32_t, bool) override;

  private:
    void EndLogin(int32_t state);
    void Stop();
    void Attempt();

    ObserverList<SilentSigninObserver> m_Observers;
    int32_t m_iState = kIdle;
    int32_t m_iUserIndex = 0;
    RefPtr<Login> m_pLogin;
    int32_t m_iRetries = 0;
    bool m_bRegistered = false;
};

}  // namespace Quib
