// Leaving the game of a finished match. See finished_game.h.
#include "quib/lobby/finished_game.h"

#include "pellnet/gamemanager.h"
#include "pellnet/playrecord.h"
#include "pellnet/tagfield.h"
#include "quib/core/facade/facade.h"
#include "quib/game/operation/game_manager_operation.h"
#include "quib/social/invitation.h"
#include "quib/social/invitation_manager.h"

namespace Quib {

void LeaveTheFinishedGame() {
    Facade* facade = Facade::GetInstance();
    GameManagerRefT* manager = facade != nullptr ? facade->GetGameManagerApi() : nullptr;
    if (manager == nullptr) return;
    if (!LeaveTheGameManagersGame(manager)) return;
    GameManagerControl(manager, PELL_FOURCC('l', 'o', 'c', 'k'), 0, 0, nullptr);
    if (InvitationManagerConcrete* invitations = GetInvitationManager())
        invitations->RevokeOutgoing(kInvitationTypeGame);
}

}  // namespace Quib
