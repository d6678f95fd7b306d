#pragma once

namespace voro {
// Installs the shell's Direct3D back end unless one is installed already.
void EnsureGraphicsBackend();
// Frees the back end that EnsureGraphicsBackend made, once the graphics have
// stopped; false when Direct3D objects are still alive and it had to stay.
[[nodiscard]] bool ReleaseGraphicsBackend();
}  // namespace voro
