// Installs the screens with the screen framework: on its first update the
// framework then creates every screen adaptor (and its own two service
// adaptors) in the screens' order and registers them with the UI runtime.
#pragma once

namespace Voro {

void InstallScreenAdaptors();

}  // namespace Voro
