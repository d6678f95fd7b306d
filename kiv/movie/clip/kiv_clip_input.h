// The input side of an animation target: each queued input word raises clip
// events on the clips of the input set, reaches the key and mouse
// listeners, drives the press / roll-over / drag state of clips and the
// button state machine, and moves the keyboard focus between buttons named
// on a grid ("row3_2"). Simulation thread only.
#pragma once

#include <cstdint>

class KivAnimationTarget;
class KivCIH;
class KivDisplayList;

namespace KivClipInput {

// Drags, then handles every queued word in order (the first with the
// topmost-sprite search).
void ProcessInput(KivAnimationTarget& target);
void HandleInput(KivAnimationTarget& target, uint32_t word, bool first);

// The button under the point (walking the button instance list from the
// top), or null.
KivCIH* HitTestButtons(float x, float y);
// Rebuilds the button's children for `state` (1 up, 2 over, 4 down).
void SetButtonState(KivCIH* button, int32_t state);
// Runs the condition actions, the handler and the sound of a transition.
void SetButtonEvent(KivAnimationTarget& target, KivCIH* button, uint32_t transition);
// The next focus from `focus` in `direction` (1 left, 2 right, 14 up, 15 down)
// among the grid-named buttons and sprites of `container`.
KivCIH* FindGridFocus(KivAnimationTarget& target, int32_t direction, KivCIH* container, KivCIH* focus);
// "name<X>_<Y>": both digit runs are required.
bool GridPosition(const char* name, int32_t& x, int32_t& y);

// The button instance list built anew from the tree as it stands: every
// defined button among the clips of `levels` whose depth `levelMask` selects,
// and below them, with its world matrix. Input calls it before it hit-tests,
// so a button a script showed since the last walk takes this frame's click.
void RebuildButtonInstances(KivDisplayList& levels, uint32_t levelMask);

}  // namespace KivClipInput
