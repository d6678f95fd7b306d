// The lobby's requests about users: whether a user is online, a private
// message, and the user's own lobby flags.
#pragma once

#include <cstdint>

#include "quib/users/user.h"

namespace Quib {

class LobbyOnlineStateCallback {
  public:
    virtual void LobbyUserOnline(const char* replyText) = 0;
    virtual void LobbyUserOffline(bool unknownUser) = 0;
    virtual ~LobbyOnlineStateCallback() = default;
};

// The result of a private message: the users' callback, which their
// messages hand straight to the lobby.
using LobbySendMessageCallback = UserMessageCallback;

// Installs the lobby's private-message send as the users' link to it.
void InstallUserLobbyLink();

}  // namespace Quib
