// The five entries that online leagues add to the user action popup.
#pragma once

#include "quib/core/activity/action.h"

namespace Quib {

class OnlineLeaguesManager;

class OnlineLeaguesUserAction : public UserActionAbstract {
  public:
    // `name` is the class name the decisions print ("ActionViewStats" ...).
    OnlineLeaguesUserAction(const char* identifier, int32_t priority, const char* name)
        : UserActionAbstract(identifier, priority), m_strClass(name) {}

  protected:
    bool IsShown(User* user) final;
    bool IsEnabled(User* user) final;
    virtual bool DoIsShownForUser(User* user) = 0;
    virtual bool DoIsEnabledForUser(User* user) = 0;

  private:
    const char* m_strClass;
};

// The five actions, in the order the manager adds them.
enum class OnlineLeaguesActionKind { kInviteToGame, kViewStats, kMakeUserGM, kLeaveLeague, kRemoveUser, kCount };
OnlineLeaguesUserAction* NewOnlineLeaguesAction(OnlineLeaguesActionKind kind);

}  // namespace Quib
