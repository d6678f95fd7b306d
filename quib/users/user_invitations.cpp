// A user's game invitations: what the invitation manager holds for this
// user, reached through the link the social modules install.
#include "pellnet/lobbyapi.h"
#include "quib/core/base/debug_report.h"
#include "quib/users/user_concrete.h"

namespace Quib {
namespace {

UserInvitationLink* g_pInvitations = nullptr;

}  // namespace

void SetUserInvitationLink(UserInvitationLink* link) { g_pInvitations = link; }
UserInvitationLink* GetUserInvitationLink() { return g_pInvitations; }

bool UserConcrete::GetMADDR() {
    LobbyUserT record;
    if (!GetLobbyUserInfo(true, &record)) return false;
    QUIB_FAIL("false", "UserConcrete::GetMADDR(): Unsupported platform");
    return false;
}

Operation* UserConcrete::SendGameInvite(Dictionary* parameters, InvitationSendCallback* callback) {
    return g_pInvitations != nullptr ? g_pInvitations->SendGameInvite(this, parameters, callback) : nullptr;
}

InvitationIncoming* UserConcrete::GetIncomingGameInvitation() {
    return g_pInvitations != nullptr ? g_pInvitations->FindIncomingGame(this) : nullptr;
}

InvitationOutgoing* UserConcrete::GetOutgoingGameInvitation() {
    return g_pInvitations != nullptr ? g_pInvitations->FindOutgoingGame(this) : nullptr;
}

}  // namespace Quib
