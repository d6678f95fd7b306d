// Installs the Disconnected group's factories for the login slot, the HUD
// and the silent sign-in manager.
#pragma once

namespace Quib {

void InstallLoginModules();

}  // namespace Quib
