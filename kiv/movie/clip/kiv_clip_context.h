// What the clip layer needs to know about where it runs: the animation
// target of the current simulation target, the runtime's placement flags and
// whether the runtime is shutting down. Simulation thread only.
#pragma once

#include <cstdint>

class KivAnimationTarget;

namespace KivClipContext {

// The animation target the clips of the running simulation belong to; null
// before one is set.
KivAnimationTarget* Target();
void SetTarget(KivAnimationTarget* target);

// A just-placed sprite advances on its first processing (the runtime's
// placement-advance flag).
bool PlacementAdvance();
void SetPlacementAdvance(bool on);
// New text fields listen to the mouse wheel and take text input.
bool TextInput();
void SetTextInput(bool on);
// While set, unloading runs no handlers and keeps no zombies.
bool ShuttingDown();
void SetShuttingDown(bool on);
// The background colour is set once per movie load request.
bool TakeBackgroundColourTurn();
void ResetBackgroundColourTurn();
// The input word scripts read (Key.getCode and friends) while an input is
// handled.
void SetScriptInputWord(uint32_t word);

}  // namespace KivClipContext
