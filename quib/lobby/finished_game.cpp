// Leaving the game of a finished match. See finished_game.h.
#include "quib/lobby/finished_game.h"

#include "pellnet/gamemanager.h"
#include "pellnet/playrecord.h"
#include "pellnet/tagfield.h"
#include "quib/core/facade/facade.h"
#include "quib/social/invitation.h"
#include "quib/social/invitation_manager.h"

namespace Quib {

void LeaveTheFinishedGame() {
    Facade* facade = Facade::GetInstance();
    GameManagerRefT* manager = facade != nullptr ? facade->GetGameManagerApi() : nullptr;
    if (manager == nullptr) return;
    LobbyApiPlayT record = {};
    if (GameManagerStatus(manager, PELL_FOURCC('g', 'n', 'f', 'o'), &record, int32_t(sizeof record)) < 0) return;
    char request[128] = {};
    TagFieldSetString(request, int32_t(sizeof request), "NAME", record.strName);
    TagFieldSetNumber(request, int32_t(sizeof request), "FORCE", 1);
    GameManagerLeaveCb(manager, request, nullptr, nullptr);
    GameManagerControl(manager, PELL_FOURCC('l', 'o', 'c', 'k'), 0, 0, nullptr);
    if (InvitationManagerConcrete* invitations = GetInvitationManager())
        invitations->RevokeOutgoing(kInvitationTypeGame);
}

}  // namespace Quib
