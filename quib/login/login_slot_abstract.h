// LoginSlotAbstract: one local user's place to log in. The base starts
// logins and answers the login state from the SDK state; the platform's
// slot answers the rest (its user's name, identifier, invitation, guest test).
#pragma once

#include <cstdint>

#include "quib/core/facade/group_modules.h"
#include "quib/core/observer/observable.h"

namespace Quib {

class Login;
class UserLocalObserver;

enum LoginState : int32_t {
    LOGIN_STATE_OFFLINE = 0,
    LOGIN_STATE_LOCAL = 1,
    LOGIN_STATE_NETWORK = 2,
    LOGIN_STATE_PASSIVE = 3,
    LOGIN_STATE_LOBBY = 4,
    LOGIN_STATE_UNKNOWN = 5,
};

// Told when the user accepted an invitation that waits on the slot.
class LoginSlotObserver {
  public:
    virtual void InviteAccepted(LoginSlot* slot, const char* sessionId, bool handled) = 0;
    virtual ~LoginSlotObserver() = default;
};
inline constexpr uint32_t kLoginSlotObserverCapacity = 5;

class LoginSlotAbstract : public LoginSlot {
  public:
    static constexpr uint32_t kLocaleSize = 5;

    LoginSlotAbstract(int32_t index, MemoryStrategy* strategy);
    ~LoginSlotAbstract() override;

    // A new login toward `targetState`, handed to the collector; the caller
    // keeps it with a counted reference.
    Login* StartLogin(UserLocalObserver* observer, int32_t targetState);
    int32_t GetLoginState() override;
    int32_t GetIndex() const { return m_iIndex; }
    const char* GetLocale() override;
    void SetLocale(const char* locale) override;
    void HoldInvitations();
    void ReleaseInvitations();
    bool AreInvitationsHeld() const { return m_bHoldInvitations; }

    virtual bool IsInviteHandled() = 0;
    virtual void ClearInviteSessionId() = 0;
    virtual uint32_t GetUID(uint32_t* out) = 0;
    virtual bool IsSameUID(uint32_t uid) = 0;
    virtual bool IsGuest() = 0;
    virtual void SetControllerId(int32_t id) = 0;
    virtual int32_t GetControllerId() = 0;
    // The platform's own view, used when the SDK state cannot tell.
    virtual int32_t GetPlatformLoginState() = 0;

    void AddLoginSlotObserver(LoginSlotObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveLoginSlotObserver(LoginSlotObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<LoginSlotObserver> m_Observers;

  private:
    bool m_bHoldInvitations = false;
    int32_t m_iIndex;
    char m_strLocale[kLocaleSize] = {};
};

// The facade's login slot of that index as this module's class, or null.
LoginSlotAbstract* GetLoginSlotAbstract(uint32_t index);

}  // namespace Quib
