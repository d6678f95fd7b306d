// Reading pushed invitations and answers; see gamemanager_invite.h.
#include "pellnet/gamemanager_invite.h"

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

namespace pellnet {

// Turns the text of a pushed invitation or answer into a GameManagerInviteT, with 0 or "" standing
// in for a missing tag, and reports whether it names a sender and a positive game id.
bool ReadGameInviteText(const char* pText, bool bInvite, GameManagerInviteT* pInvite, char* pName, int32_t iNameSize,
                        char* pMessage, int32_t iMessageSize) {
    const char* text = pText != nullptr ? pText : "";
    *pInvite = GameManagerInviteT{};
    pInvite->iKind = bInvite ? GAMEMANAGER_INVITE_RECEIVED : GAMEMANAGER_INVITE_ANSWERED;
    TagFieldGetString(TagFieldFind(text, "FROM"), pInvite->strFrom, sizeof(pInvite->strFrom), "");
    pInvite->iGameId = pellnet::ReadWireValue(TagFieldFind(text, "IDENT"), 0);
    // A non-zero ANSW becomes exactly 1, so 5 also reads as accepted; without the tag the field is
    // 0.
    pInvite->iAccepted = pellnet::ReadWireValue(TagFieldFind(text, "ANSW"), 0) != 0 ? 1 : 0;
    TagFieldGetString(TagFieldFind(text, "NAME"), pName, iNameSize, "");
    TagFieldGetString(TagFieldFind(text, "TEXT"), pMessage, iMessageSize, "");
    pInvite->pGameName = pName;
    pInvite->pText = pMessage;
    return pInvite->strFrom[0] != '\0' && pInvite->iGameId > 0;
}

}  // namespace pellnet
