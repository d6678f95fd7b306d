// The six user actions the user manager offers and the bound action that
// GetActions hands out: a user action tied to one user.
#pragma once

#include <cstdint>

#include "quib/core/activity/action.h"
#include "quib/core/base/ref_ptr.h"

namespace Quib {

class MemoryStrategy;
class UserManagerConcrete;

// Adds the six actions in their table order.
void AddStandardUserActions(UserManagerConcrete* manager, MemoryStrategy* strategy);

// Carries the user action's name; available while the user action is
// enabled for the user.
class BoundUserAction final : public ActionAbstract {
  public:
    BoundUserAction(UserAction* action, User* user);
    ~BoundUserAction() override;
    bool IsAvailable() override;
    UserAction* GetUserAction() const { return m_pUserAction; }
    User* GetUser() const { return m_pUser; }

  private:
    RefPtr<UserAction> m_pUserAction;
    RefPtr<User> m_pUser;
};

}  // namespace Quib
