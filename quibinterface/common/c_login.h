// CLogin: the screens' handle on the SDK login. It starts a full login on a
// login slot or a silent sign-in, arbitrates between the two (a full login
// asked for the slot that signs in silently waits for it), relays each step
// of the running login to the scripts as an event, and passes the screens'
// answers back to the login. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/activity/action.h"
#include "quib/core/activity/alert.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/login/login.h"
#include "quib/login/silent_signin.h"
#include "quib/login/user_local_observer.h"
#include "quibinterface/common/adaptors/i_login.h"

class CLogin final : public ILogin,
                     public Quib::UserLocalObserver,
                     public Quib::ActionObserver,
                     public Quib::SilentSigninObserver {
  public:
    // No login waits for a silent sign-in.
    static constexpr int32_t kNoQueuedLogin = -2;
    static constexpr uint32_t kEmailSize = 257;
    static constexpr uint32_t kPasswordSize = 65;
    static constexpr uint32_t kFailureTextSize = 128;
    static constexpr uint32_t kShortParameterSize = 16;

    CLogin() = default;
    ~CLogin() override;

    // ILogin
    void Initialize() override;
    void StartLogin(int32_t slotIndex) override;
    void CancelLogin() override;
    void StartSilentLogin() override;
    void CancelSilentLogin() override;
    void SetShareInfo(bool first, bool second, bool third) override;
    void SetTOS(bool accept) override;
    void GetAlert(ISetDataCollection* alert, ISetDataCollectionVector* buttons) override;
    void ProcessAlert(int32_t button) override;
    void ProductUpdateRespond(bool accept) override;
    void GetKernovaAccountInfo(ISetDataCollection* out) override;
    void SetKernovaAccountInfo(IGetDataCollection* in) override;
    void KernovaPasswordRequest(const char* email) override;
    void KernovaWelcomeContinue() override;
    void LoginWebOfferContinue() override;
    bool IsLoggedIntoNetwork(int32_t slotIndex) override;
    bool IsLoggedIntoVy(int32_t slotIndex) override;
    bool IsPassivelyLoggedIntoVy(int32_t slotIndex) override;
    bool IsLoginInProgress() override;
    int32_t GetControllerId() override;
    const char* GetLoginUserName(int32_t slotIndex) override;
    void Terminate() override;

    // UserLocalObserver: the running login's steps.
    void UserLocalConnectedToNetwork() override;
    void UserLocalConnectingToLobby() override;
    void UserLocalLoginSuccess() override;
    void UserLocalLoginFailure(int32_t cause, int32_t slotIndex) override;
    void UserLocalTOSNotAccepted() override;
    void UserLocalSharingInfoNotSet() override;
    void UserLocalAccountCreation() override;
    void UserLocalDuplicateAccount() override;
    void UserLocalAccountDeactivated() override;
    void UserLocalParentalInfo() override;
    void UserLocalParentalInfoPending() override;
    void UserLocalWelcomeMessage(int32_t kind) override;
    void UserLocalAlert(Quib::Alert* alert) override;
    void UserLocalLoginAborted() override;
    void UserLocalProductUpdateRequired() override;
    void UserLocalProductUpdateProgress(uint32_t phase, uint32_t percent, uint32_t fileNumber,
                                        uint32_t fileCount) override;
    void UserLocalProductUpdateComplete() override;
    void UserLocalWebOffer(int32_t offerKind, bool flag) override;

    // ActionObserver: the outcome of the alert button the user chose.
    void ActionPerformed(Quib::Action* action) override;
    void ActionEvent1() override;
    void FriendAdded() override {}
    void FriendNotAdded(int32_t) override {}
    void BlockAdded() override {}
    void BlockNotAdded(int32_t) override {}
    void FriendRemoved() override {}
    void FriendNotRemoved(int32_t) override {}
    void BlockRemoved() override {}
    void BlockNotRemoved(int32_t) override {}

    // SilentSigninObserver
    void SilentSigninSuccess(int32_t retries) override;
    void SilentSigninFailure() override;

    bool IsInitialized() const { return m_bInitialized; }
    int32_t GetQueuedLogin() const { return m_iQueuedLogin; }
    bool HoldsLogin() const { return m_pLogin != nullptr; }

  private:
    void StartLoginOnSlot(int32_t slotIndex);
    void StartQueuedLogin();

    Quib::RefPtr<Quib::Login> m_pLogin;
    Quib::RefPtr<Quib::Alert> m_pAlert;
    Quib::RefPtr<Quib::Operation> m_pAlertActionOperation;
    bool m_bInitialized = false;
    int32_t m_iQueuedLogin = kNoQueuedLogin;
};
