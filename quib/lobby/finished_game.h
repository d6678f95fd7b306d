// The game of a finished match. While the match is played the SDK drops its
// own picture of the game, but the server still counts the user a player of
// it and the game manager still holds it as ours: a matchup the server
// places later would go unheard, and others would see the user in a game
// long over. Coming back from the match, the user leaves it.
#pragma once

namespace Quib {

// Leaves the game the game manager still holds, as a leave of the game
// does: forced, the game's lock off and the invitations to it revoked.
// Nothing without such a game. Requests sent after it on the lobby
// connection reach the server after the leave.
void LeaveTheFinishedGame();

}  // namespace Quib
