// The lobby's side of the game sessions' link: pushed messages through the
// persistent lobby's dispatch table, the current room and rooms by
// identifier from the lobby, the persistent lobby's region times, match
// reports and the rematch kept for the next rise of the SDK state.
#pragma once

namespace Quib {

class GameLobbyLink;

// The link the lobby games install; one per process.
GameLobbyLink* GetLobbyGameLink();

}  // namespace Quib
