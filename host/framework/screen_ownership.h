// Whether the game owns the screen: set by a networked match in every frame
// of its ready phase and cleared when the game signals the end of the match.
// While it is set the shell neither draws nor presents.
#pragma once

namespace Voro {

void SetGameOwnsScreen(bool owns);
bool GetGameOwnsScreen();

}  // namespace Voro
