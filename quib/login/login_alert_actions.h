// The one action of a login alert: continue past a non-fatal alert, or
// abort the login on a fatal one. Each keeps its login strategy; a login
// that has already ended ignores the action.
#pragma once

#include "quib/core/activity/action.h"
#include "quib/core/base/ref_ptr.h"

namespace Quib {

class LoginStrategy;

class ActionAlertLoginAbort final : public ActionAbstract {
  public:
    explicit ActionAlertLoginAbort(LoginStrategy* strategy);
    ~ActionAlertLoginAbort() override;
    void PerformAction() override;

  private:
    RefPtr<LoginStrategy> m_pStrategy;
};

class ActionAlertLoginContinue final : public ActionAbstract {
  public:
    explicit ActionAlertLoginContinue(LoginStrategy* strategy);
    ~ActionAlertLoginContinue() override;
    void PerformAction() override;

  private:
    RefPtr<LoginStrategy> m_pStrategy;
};

}  // namespace Quib
