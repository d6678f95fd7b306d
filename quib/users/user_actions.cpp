// The standard user actions. Their tests ask about the current game session,
// the voice users of the peer connections and the invitations in either
// direction; a module that does not exist answers "none".
#include "quib/users/user_actions.h"

#include "quib/core/facade/facade.h"
#include "quib/users/user.h"
#include "quib/users/user_manager_concrete.h"

namespace Quib {
namespace {

// The game session manager and the peer connection manager expose no
// session or voice user to this module, so those questions are answered as
// for their absence; invitations come through the user.
bool HasCurrentGameSession() { return false; }
bool IsInvitationRunning(User* user) { return user != nullptr && user->IAmInvitingToGame(); }
bool IsInvitingMe(User* user) { return user != nullptr && user->IsInvitingMeToGame(); }
bool FindVoiceUser(User*, bool* muted) {
    *muted = false;
    return false;
}

bool IsOtherUser(User* user) { return user != nullptr && !user->IsLocalUser(); }

class InviteAction final : public UserActionAbstract {
  public:
    InviteAction() : UserActionAbstract("QUIB_INVITE", 100) {}
    bool IsShown(User* user) override { return !IsInvitationRunning(user) && !HasCurrentGameSession(); }
    bool IsEnabled(User* user) override { return IsOtherUser(user); }
};

class ViewInviteAction final : public UserActionAbstract {
  public:
    ViewInviteAction() : UserActionAbstract("QUIB_VIEW_INVITE", 100) {}
    bool IsShown(User* user) override { return IsInvitingMe(user); }
    bool IsEnabled(User* user) override { return IsOtherUser(user); }
};

class JoinSessionAction final : public UserActionAbstract {
  public:
    JoinSessionAction() : UserActionAbstract("QUIB_JOIN_SESSION", 80) {}
    bool IsShown(User*) override { return true; }
    bool IsEnabled(User*) override { return false; }
};

class KickAction final : public UserActionAbstract {
  public:
    KickAction() : UserActionAbstract("QUIB_AP_KICK", 60) {}
    bool IsShown(User*) override { return HasCurrentGameSession(); }
    bool IsEnabled(User*) override { return false; }
};

class MuteAction final : public UserActionAbstract {
  public:
    MuteAction(const char* name, bool shownWhenMuted) : UserActionAbstract(name, 40), m_bShownWhenMuted(shownWhenMuted) {}
    bool IsShown(User* user) override {
        bool muted = false;
        return HasCurrentGameSession() && FindVoiceUser(user, &muted) && muted == m_bShownWhenMuted;
    }
    bool IsEnabled(User* user) override { return IsOtherUser(user); }

  private:
    bool m_bShownWhenMuted;
};

}  // namespace

void AddStandardUserActions(UserManagerConcrete* manager, MemoryStrategy* strategy) {
    UserAction* actions[] = {
        new (__FILE__, __LINE__, 0, strategy) InviteAction(),
        new (__FILE__, __LINE__, 0, strategy) ViewInviteAction(),
        new (__FILE__, __LINE__, 0, strategy) JoinSessionAction(),
        new (__FILE__, __LINE__, 0, strategy) KickAction(),
        new (__FILE__, __LINE__, 0, strategy) MuteAction("QUIB_MUTE", false),
        new (__FILE__, __LINE__, 0, strategy) MuteAction("QUIB_UNMUTE", true),
    };
    for (UserAction* action : actions)
        if (action != nullptr) manager->AddUserAction(AutoRelease(action));
}

BoundUserAction::BoundUserAction(UserAction* action, User* user)
    : ActionAbstract(action->GetName()), m_pUserAction(action), m_pUser(user) {}

BoundUserAction::~BoundUserAction() = default;

bool BoundUserAction::IsAvailable() { return m_pUserAction->IsEnabledForUser(m_pUser); }

}  // namespace Quib
