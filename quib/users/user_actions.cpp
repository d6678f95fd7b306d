// The standard user actions. Their tests ask about the current game session
// and the listed games (the game session manager), the voice users of the
// peer connections and the invitations in either direction; without a game
// session manager or peer connection manager there is no session and no
// voice user.
#include "quib/users/user_actions.h"

#include "quib/core/facade/facade.h"
#include "quib/users/user.h"
#include "quib/users/user_game_sessions.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager_concrete.h"
#include "quib/users/voice_user.h"

namespace Quib {
namespace {

// A false answer may leave `id` as the caller set it, so callers initialise it and read it after
// true alone.
bool HasCurrentGameSession(int32_t* id) {
    UserGameSessions* sessions = GetUserGameSessions();
    return sessions != nullptr && sessions->GetCurrentSession(id);
}
bool HasCurrentGameSession() {
    int32_t id = 0;
    return HasCurrentGameSession(&id);
}
bool IsInCurrentGameSession(User* user) {
    UserGameSessions* sessions = GetUserGameSessions();
    return user != nullptr && sessions != nullptr && sessions->IsInCurrentSession(user->GetName());
}
// Host and local user are matched by name; a missing session manager, host name or local user all
// end in false.
bool IsLocalUserHostOfCurrentGameSession() {
    UserGameSessions* sessions = GetUserGameSessions();
    const char* host = sessions != nullptr ? sessions->GetCurrentSessionHost() : nullptr;
    UserLocal* local = GetUserLocal();
    return host != nullptr && local != nullptr && local->IsSameName(host);
}
bool IsInvitationRunning(User* user) { return user != nullptr && (user->IAmInvitingToGame() || user->IsInvitingMeToGame()); }
bool IsInvitingMe(User* user) { return user != nullptr && user->IsInvitingMeToGame(); }
// True with the mute state when the peer connections have a voice user of
// the user's name.
bool FindVoiceUser(User* user, bool* muted) {
    *muted = false;
    // The peers are looked up again on every call, so a voice user that has left is not remembered
    // here. `muted` is already false on the early return, and callers must test the result before
    // trusting it.
    VoiceUserSource* peers = GetVoiceUserSource();
    VoiceUser* voice = peers != nullptr && user != nullptr ? peers->GetVoiceUser(user->GetName()) : nullptr;
    if (voice == nullptr) return false;
    *muted = voice->IsMuted(MUTE_DEFAULT);
    return true;
}

bool IsOtherUser(User* user) { return user != nullptr && !user->IsLocalUser(); }

// Steps aside while an invitation runs in either direction; an incoming one brings up
// ViewInviteAction instead. With the local user in game 7, a user in game 7 gets no invite entry,
// while one in game 9 or in none (0) does.
class InviteAction final : public UserActionAbstract {
  public:
    InviteAction() : UserActionAbstract("QUIB_INVITE", 100) {}
    bool IsShown(User* user) override {
        if (user == nullptr || IsInvitationRunning(user)) return false;
        // Hidden for a player of the game the local user is in.
        int32_t current = 0;
        return !HasCurrentGameSession(&current) || user->GetGame() == 0 || user->GetGame() != current;
    }
    bool IsEnabled(User* user) override { return IsOtherUser(user); }
};

class ViewInviteAction final : public UserActionAbstract {
  public:
    ViewInviteAction() : UserActionAbstract("QUIB_VIEW_INVITE", 100) {}
    bool IsShown(User* user) override { return IsInvitingMe(user); }
    bool IsEnabled(User* user) override { return IsOtherUser(user); }
};

// Shown for every user and merely disabled when the user's game is not a joinable session, so the
// entry stays in place while sessions come and go.
class JoinSessionAction final : public UserActionAbstract {
  public:
    JoinSessionAction() : UserActionAbstract("QUIB_JOIN_SESSION", 80) {}
    bool IsShown(User*) override { return true; }
    bool IsEnabled(User* user) override {
        UserGameSessions* sessions = GetUserGameSessions();
        return user != nullptr && sessions != nullptr && sessions->IsJoinableSession(user->GetGame());
    }
};

// Players of the current session all show the entry, but it is enabled just for its host, and
// never on the host's own user.
class KickAction final : public UserActionAbstract {
  public:
    KickAction() : UserActionAbstract("QUIB_AP_KICK", 60) {}
    bool IsShown(User* user) override { return HasCurrentGameSession() && IsInCurrentGameSession(user); }
    bool IsEnabled(User* user) override {
        return HasCurrentGameSession() && IsOtherUser(user) && IsLocalUserHostOfCurrentGameSession();
    }
};

// One class serves both directions: QUIB_MUTE is built with false and QUIB_UNMUTE with true. As
// the voice user's mute state equals exactly one of them, a user shows one of the two entries, or
// neither when no session or voice user exists.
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

// All six are allocated before the first is added. One that could not be allocated is skipped and
// the rest keep their relative order.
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

// `action` must not be null, since its name is read at once. Both members are counted references,
// so a bound action kept by the game still has its user and user action after the list it came
// from is gone.
BoundUserAction::BoundUserAction(UserAction* action, User* user)
    : ActionAbstract(action->GetName()), m_pUserAction(action), m_pUser(user) {}

// Defined where user.h is included, so that releasing m_pUser sees the complete User class.
BoundUserAction::~BoundUserAction() = default;

// Asked afresh on each call, so the answer follows changes made after GetActions built the list;
// whether the entry is shown was settled there once.
bool BoundUserAction::IsAvailable() { return m_pUserAction->IsEnabledForUser(m_pUser); }

}  // namespace Quib
