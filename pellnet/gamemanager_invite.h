/*
 * The texts of pushed game invitations ('ginv') and their answers ('gans')
 * as the game manager reads them. Internal to pellnet.
 */
#ifndef PELLNET_GAMEMANAGER_INVITE_H
#define PELLNET_GAMEMANAGER_INVITE_H

#include <cstdint>

#include "pellnet/gamemanager.h"

namespace pellnet {

// Reads an invitation (bInvite) or an answer from its text into pInvite; the
// game's name and the host's message go into the given buffers, which the
// invitation then points at. True when the text names a sender and a game,
// the only ones the game manager passes on.
bool ReadGameInviteText(const char* pText, bool bInvite, GameManagerInviteT* pInvite, char* pName, int32_t iNameSize,
                        char* pMessage, int32_t iMessageSize);

}  // namespace pellnet

#endif
