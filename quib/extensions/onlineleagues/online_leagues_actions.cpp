// The online-leagues user actions; see online_leagues_actions.h.
#include "quib/extensions/onlineleagues/online_leagues_actions.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_league.h"
#include "quib/social/invitation_manager.h"
#include "quib/users/user.h"

namespace Quib {
namespace {

OnlineLeaguesLeague* CurrentLeague() {
    OnlineLeaguesFacadeConcrete* facade = OnlineLeaguesFacadeConcrete::GetInstanceIfAny();
    OnlineLeaguesManager* manager = facade != nullptr ? facade->GetOnlineLeaguesManager() : nullptr;
    return manager != nullptr ? manager->GetLeague() : nullptr;
}

bool IsLocal(User* user) { return user != nullptr && user->IsLocalUser(); }

bool InvitationPending(User* user) {
    InvitationManagerConcrete* invitations = GetInvitationManager();
    if (invitations == nullptr || user == nullptr) return false;
    return invitations->FindIncoming(user, kInvitationTypeGame) != nullptr ||
           invitations->FindOutgoing(user, kInvitationTypeGame) != nullptr;
}

class ActionInviteToGame final : public OnlineLeaguesUserAction {
  public:
    ActionInviteToGame() : OnlineLeaguesUserAction("QUIB_OL_INVITEGAME", 100, "ActionInviteToGame") {}
    bool DoIsShownForUser(User* user) override { return !InvitationPending(user); }
    bool DoIsEnabledForUser(User* user) override { return !IsLocal(user); }
};

class ActionViewStats final : public OnlineLeaguesUserAction {
  public:
    ActionViewStats() : OnlineLeaguesUserAction("QUIB_OL_VIEWSTATS", 200, "ActionViewStats") {}
    bool DoIsShownForUser(User*) override { return true; }
    bool DoIsEnabledForUser(User*) override { return true; }
};

class ActionMakeUserGM final : public OnlineLeaguesUserAction {
  public:
    ActionMakeUserGM() : OnlineLeaguesUserAction("QUIB_OL_MAKEGM", 325, "ActionMakeUserGM") {}
    bool DoIsShownForUser(User* user) override {
        OnlineLeaguesLeague* league = CurrentLeague();
        return user != nullptr && !IsLocal(user) && league != nullptr && league->IsCurrentUserGM() &&
               !league->IsUserGM(user->GetName());
    }
    bool DoIsEnabledForUser(User* user) override { return !IsLocal(user); }
};

class ActionLeaveLeague final : public OnlineLeaguesUserAction {
  public:
    ActionLeaveLeague() : OnlineLeaguesUserAction("QUIB_OL_LEAVELEAGUE", 350, "ActionLeaveLeague") {}
    bool DoIsShownForUser(User* user) override { return IsLocal(user); }
    bool DoIsEnabledForUser(User* user) override {
        OnlineLeaguesLeague* league = CurrentLeague();
        return IsLocal(user) && league != nullptr && league->GetNumMembers() > 1 &&
               (!league->IsCurrentUserGM() || league->GetNumGMs() > 1);
    }
};

class ActionRemoveUser final : public OnlineLeaguesUserAction {
  public:
    ActionRemoveUser() : OnlineLeaguesUserAction("QUIB_OL_REMOVEUSER", 350, "ActionRemoveUser") {}
    bool DoIsShownForUser(User* user) override {
        OnlineLeaguesLeague* league = CurrentLeague();
        return user != nullptr && !IsLocal(user) && league != nullptr && league->IsCurrentUserGM();
    }
    bool DoIsEnabledForUser(User* user) override { return !IsLocal(user); }
};

}  // namespace

bool OnlineLeaguesUserAction::IsShown(User* user) {
    const bool shown = DoIsShownForUser(user);
    PrintText("OnlineLeagues %s::DoIsShownForUser. User = %s, isShown = %d\n", m_strClass,
              user != nullptr ? user->GetName() : "", int(shown));
    return shown;
}

bool OnlineLeaguesUserAction::IsEnabled(User* user) {
    const bool enabled = DoIsEnabledForUser(user);
    PrintText("OnlineLeagues %s::DoIsEnabledForUser. User = %s, isEnabled = %d\n", m_strClass,
              user != nullptr ? user->GetName() : "", int(enabled));
    return enabled;
}

OnlineLeaguesUserAction* NewOnlineLeaguesAction(OnlineLeaguesActionKind kind) {
    MemoryStrategy* memory = GetDefaultMemoryStrategy();
    switch (kind) {
    case OnlineLeaguesActionKind::kInviteToGame: return new (__FILE__, __LINE__, 0, memory) ActionInviteToGame();
    case OnlineLeaguesActionKind::kViewStats: return new (__FILE__, __LINE__, 0, memory) ActionViewStats();
    case OnlineLeaguesActionKind::kMakeUserGM: return new (__FILE__, __LINE__, 0, memory) ActionMakeUserGM();
    case OnlineLeaguesActionKind::kLeaveLeague: return new (__FILE__, __LINE__, 0, memory) ActionLeaveLeague();
    default: return new (__FILE__, __LINE__, 0, memory) ActionRemoveUser();
    }
}

}  // namespace Quib
