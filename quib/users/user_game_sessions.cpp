// The game session manager as the users see it.
#include "quib/users/user_game_sessions.h"

#include "quib/core/facade/facade_concrete.h"

namespace Quib {

UserGameSessions* GetUserGameSessions() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGameSessionManagerAvailable()) return nullptr;
    // A group may hold another module in its place (a stand-in).
    return dynamic_cast<UserGameSessions*>(facade->GetGameSessionManager());
}

}  // namespace Quib
