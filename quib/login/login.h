// Login: the caller's handle of one running login. It holds the login's
// operation and forwards the screens' answers to its strategy; the account
// texts it reads and writes live in the strategy's information.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"

namespace Quib {

class LoginStrategy;

class Login : public Base {
  public:
    ~Login() override = default;
    // Cancels the login's operation and forgets it.
    virtual void Cancel() = 0;
    virtual void Abort() = 0;
    virtual void AcceptTOS() = 0;
    virtual void DeclineTOS() = 0;
    virtual void SetShareInfo(bool first, bool second, bool third) = 0;
    virtual const char* GetAccountEmail() = 0;
    virtual const char* GetAccountPassword() = 0;
    virtual const char* GetAccountParentEmail() = 0;
    virtual void SetAccountEmail(const char* text) = 0;
    virtual void SetAccountPassword(const char* text) = 0;
    virtual void SetAccountParentEmail(const char* text) = 0;
    virtual void ContinueKernovaLogin() = 0;
    virtual void RequestPassword(const char* email) = 0;
    virtual void AcceptProductUpdate() = 0;
    virtual void DeclineProductUpdate() = 0;
    virtual void ContinuePostLogin() = 0;
    virtual void Restart() = 0;
};

class LoginConcrete final : public Login {
  public:
    explicit LoginConcrete(Operation* operation);
    ~LoginConcrete() override;

    void Cancel() override;
    void Abort() override;
    void AcceptTOS() override;
    void DeclineTOS() override;
    void SetShareInfo(bool first, bool second, bool third) override;
    const char* GetAccountEmail() override;
    const char* GetAccountPassword() override;
    const char* GetAccountParentEmail() override;
    void SetAccountEmail(const char* text) override;
    void SetAccountPassword(const char* text) override;
    void SetAccountParentEmail(const char* text) override;
    void ContinueKernovaLogin() override;
    void RequestPassword(const char* email) override;
    void AcceptProductUpdate() override;
    void DeclineProductUpdate() override;
    void ContinuePostLogin() override;
    void Restart() override;

  private:
    // Null once the operation ended or was cancelled: the answers then go
    // nowhere.
    LoginStrategy* Strategy();

    RefPtr<Operation> m_pOperation;
};

}  // namespace Quib
