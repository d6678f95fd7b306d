// State of the clip layer's surroundings.
#include "kiv/movie/clip/kiv_clip_context.h"

#include "kiv/script/natives/input/kiv_input_state.h"

namespace {
// Keeps the clip layer's surroundings in file-level variables behind plain accessors, so a value
// set lasts until the next set. Taking the background turn also sets its flag: the first taker
// gets true, later ones false until a reset. The script input word is passed on to KivInputState,
// not kept here.
KivAnimationTarget* sTarget = nullptr;
bool sPlacementAdvance = false;
bool sTextInput = false;
bool sShuttingDown = false;
bool sBackgroundSet = false;
}  // namespace

namespace KivClipContext {

KivAnimationTarget* Target() { return sTarget; }
void SetTarget(KivAnimationTarget* target) { sTarget = target; }
bool PlacementAdvance() { return sPlacementAdvance; }
void SetPlacementAdvance(bool on) { sPlacementAdvance = on; }
bool TextInput() { return sTextInput; }
void SetTextInput(bool on) { sTextInput = on; }
bool ShuttingDown() { return sShuttingDown; }
void SetShuttingDown(bool on) { sShuttingDown = on; }
bool TakeBackgroundColourTurn() {
    if (sBackgroundSet) return false;
    sBackgroundSet = true;
    return true;
}
void ResetBackgroundColourTurn() { sBackgroundSet = false; }
void SetScriptInputWord(uint32_t word) { KivInputState::SetInputWord(word); }

}  // namespace KivClipContext
