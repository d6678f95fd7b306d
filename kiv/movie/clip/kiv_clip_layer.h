// Start-up of the clip layer: the value size of handles (before the value
// pool is made) and the hooks through which the interpreter, the value
// layer, the animation target, the collector's dumps and the natives reach
// handles. Uninstall puts every hook back to "nothing".
//
// RegisterValueSizes runs before the runtime's allocator starts: it sets the
// handle's value size and gives the runtime's built-in factory the maker of
// the empty handle (KivCIHNone).
#pragma once

namespace KivClipLayer {

void RegisterValueSizes();
void Install();
void Uninstall();

}  // namespace KivClipLayer
