// Installs the group factories of the lobby modules: the persistent lobby
// and the lobby (Suspended group), the lobby setup, the setting storage and
// the room list (Unsuspending group).
#pragma once

namespace Quib {

void InstallLobbyModules();

}  // namespace Quib
