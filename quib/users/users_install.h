// Installs the group factories of the user manager and the local user (the
// Suspended group) and of the voice module (the Connected-to-ISP group).
#pragma once

namespace Quib {

void InstallUserModules();

}  // namespace Quib
