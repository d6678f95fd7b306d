// Installs the Suspended group's factory of the game session manager.
#pragma once

namespace Quib {

void InstallGameSessionModules();

}  // namespace Quib
