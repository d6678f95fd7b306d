// A user's game invitations: what the invitation manager holds for this
// user, reached through the link the social modules install.
#include "pellnet/lobbyapi.h"
#include "quib/core/base/debug_report.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_game_manager_invite.h"

namespace Quib {
namespace {

// Passes a user's game invitations on to one of two routes. The SDK's own invitations go through a
// single installed link shared by all users, and without a link the calls answer null.
// Game-manager invitations are kept on the user as a game identifier and answered by an operation.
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

Operation* UserConcrete::SendGameManagerInvite(const char* text, UserInviteCallback* callback) {
    return StartGameManagerInvite(this, text, callback);
}

void UserConcrete::ReceiveGameManagerInvite(int32_t gameId) {
    // One identifier is kept, so receiving game 7 and then game 9 leaves 9 to be answered. The
    // change mark lets the manager's next pass tell the observers.
    m_iGameManagerInviteGame = gameId;
    MarkChanged();
}

Operation* UserConcrete::AnswerGameManagerInvite(bool accept, UserInviteCallback* callback) {
    // Copied before the member is cleared, since the answer still needs it. A second answer then
    // finds 0 and returns null, so one invitation is answered once.
    const int32_t game = m_iGameManagerInviteGame;
    if (game <= 0) return nullptr;
    m_iGameManagerInviteGame = 0;
    MarkChanged();
    return StartGameManagerInviteAnswer(this, game, accept, callback);
}

}  // namespace Quib
