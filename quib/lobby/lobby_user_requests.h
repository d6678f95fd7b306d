// The lobby's requests about users: whether a user is online, a private
// message, and the user's own lobby flags.
#pragma once

#include <cstdint>

#include "quib/users/user.h"

namespace Quib {

// The result of a private message: the users' callback, which their
// messages hand straight to the lobby.
using LobbySendMessageCallback = UserMessageCallback;

// Installs the lobby's user search, online state and private-message send
// as the users' link to it.
void InstallUserLobbyLink();

}  // namespace Quib
