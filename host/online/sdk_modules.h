// The SDK's modules are built in their own libraries; the facade creates
// them through factories that those libraries install. The application
// installs all of them before it creates the facade, and with them the
// host's link to the persistent lobby.
#pragma once

namespace Voro {

void InstallSdkModules();

}  // namespace Voro
