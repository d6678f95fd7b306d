// Installs the group factories of the user manager and the local user, so
// that the Suspended group creates them.
#pragma once

namespace Quib {

void InstallUserModules();

}  // namespace Quib
