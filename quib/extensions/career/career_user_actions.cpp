/*
 * Builds the fixed table of seven user action entries that the career offers in its popups. Each
 * action class answers separately whether it is shown and whether it is enabled for a given user,
 * so an entry can be visible but disabled. CreateCareerUserActions makes the entries through Make
 * and stores them by position.
 */
#include "quib/extensions/career/career_user_actions.h"

#include "quib/core/base/game_facade.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/users/user.h"

namespace Quib {
namespace {

// True when the user has no buddy entry or one not marked "no reply".
bool PassesBuddyCheck(User* user) { return user != nullptr && user->IsReplyable(); }
// A null user counts as neither local nor other, so the actions built on this are hidden and
// disabled for it.
bool IsOtherUser(User* user) { return user != nullptr && !user->IsLocalUser(); }

// Stays visible for every user, and is disabled for a null user or one that is not replyable.
class ViewCareerAction final : public UserActionAbstract {
  public:
    ViewCareerAction() : UserActionAbstract("QUIB_VIEW_CAREER", 225) {}
    bool IsShown(User*) override { return true; }
    bool IsEnabled(User* user) override { return PassesBuddyCheck(user); }
};

// Serves the friend and block entries alike, which differ only in name and priority. For the local
// user they are hidden as well as disabled.
class OtherUserAction final : public UserActionAbstract {
  public:
    OtherUserAction(const char* name, int32_t priority) : UserActionAbstract(name, priority) {}
    bool IsShown(User* user) override { return IsOtherUser(user); }
    bool IsEnabled(User* user) override { return IsOtherUser(user); }
};

class CompareStatsAction final : public UserActionAbstract {
  public:
    CompareStatsAction() : UserActionAbstract("QUIB_COMPARE_STATS", 250) {}
    bool IsShown(User*) override {
        GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
        GameSession* current = sessions != nullptr ? sessions->GetCurrentGameSession() : nullptr;
        // Having no session manager counts as having no current session, and the entry is shown.
        // During a session the flag decides.
        return current == nullptr || current->HasSystemFlag18();
    }
    bool IsEnabled(User* user) override { return PassesBuddyCheck(user); }
};

class CancelAction final : public UserActionAbstract {
  public:
    CancelAction() : UserActionAbstract("QUIB_CANCEL", 400) {}
    bool IsShown(User*) override { return true; }
    bool IsEnabled(User*) override { return true; }
};

template <class Action, class... Args>
UserAction* Make(Args... args) {
    UserAction* action = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) Action(args...);
    // The new action goes to the collector, so the caller must take its own reference to keep it.
    return action != nullptr ? AutoRelease(action) : nullptr;
}

}  // namespace

void CreateCareerUserActions(RefPtr<UserAction> (&actions)[7], bool viewCareer, bool viewCompare) {
    // An entry's place does not depend on the flags or the priority: a left-out action leaves null
    // at its index and the others do not move up.
    actions[0] = viewCareer ? Make<ViewCareerAction>() : nullptr;
    actions[1] = Make<OtherUserAction>("QUIB_ADD_FRIEND", 275);
    actions[2] = Make<OtherUserAction>("QUIB_ADD_BLOCK", 300);
    actions[3] = Make<OtherUserAction>("QUIB_REMOVE_FRIEND", 325);
    actions[4] = Make<OtherUserAction>("QUIB_REMOVE_BLOCK", 350);
    actions[5] = viewCompare ? Make<CompareStatsAction>() : nullptr;
    actions[6] = Make<CancelAction>();
}

}  // namespace Quib
