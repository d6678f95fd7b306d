// UserManager: the SDK's cache of users by name and the list of user
// actions that the screens' pop-ups offer. Reached through
// Facade::GetUserManager while the Suspended group exists.
#pragma once

#include <cstdint>

#include "quib/core/activity/action.h"
#include "quib/core/base/base.h"
#include "quib/core/observer/observable.h"
#include "quib/users/user.h"

namespace Quib {

class UserManager : public Module {
  public:
    explicit UserManager(MemoryStrategy* strategy) : m_Observers(kUserObserverCapacity, strategy) {}
    ~UserManager() override = default;

    // The user of that name, created when missing; null for an empty name.
    virtual User* GetUser(const char* name) = 0;
    // The actions sorted by ascending priority.
    virtual uint32_t GetUserActionCount() = 0;
    virtual UserAction* GetUserActionAt(uint32_t index) = 0;
    // Ignored when present; else appended and the view sorted again.
    virtual void AddUserAction(UserAction* action) = 0;
    virtual void RemoveUserAction(UserAction* action) = 0;
    // The first action named exactly `identifier`, or null (reported).
    virtual UserAction* FindUserAction(const char* identifier) = 0;

    void AddUserObserver(UserObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveUserObserver(UserObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<UserObserver> m_Observers;
};

// The facade's user manager, or null when the Suspended group has none.
UserManager* GetUserManager();

}  // namespace Quib
