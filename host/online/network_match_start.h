// What the game hears when a network match starts: the session's flag, then
// for each of the two users its name and statistics, whether the local user
// hosts, and the opponent's two addresses.
#pragma once

#include <cstdint>

namespace Voro {

struct NetworkMatchStart {
  int32_t controller = 0;       // the lobby login slot's controller
  int32_t weatherLocation = 0;  // the fifth game-state value of the session
  bool announced = false;       // a current session told the game its users
};

// Tells the game (IZarn) about the current game session's users.
NetworkMatchStart AnnounceNetworkMatch();

}  // namespace Voro
