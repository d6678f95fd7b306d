#pragma once

namespace voro {
// Installs the shell's Direct3D back end unless one is installed already.
void EnsureGraphicsBackend();
}  // namespace voro
