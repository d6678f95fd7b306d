// Input word, analog tables and the listener hooks.
#include "kiv/script/natives/input/kiv_input_state.h"

#include <cstring>

namespace {
// Zero stands for no event: its kind is 0, so isDown answers false while no event is being
// handled.
uint32_t sInputWord = 0;
KivInputState::Axes sSticks[2][256] = {};
KivInputState::Triggers sTriggers[256] = {};
KivListenerHooks sListeners = {};
}  // namespace

namespace KivInputState {

uint32_t GetInputWord() { return sInputWord; }
void SetInputWord(uint32_t word) { sInputWord = word; }

// The result points into the static table, so a write through it changes what the Key object
// reads. Fields 0 to 255 all have a row.
Axes* StickAxes(int32_t stick, uint32_t controllerField) {
    if (controllerField > 0xFF) return nullptr;
    if (stick == kLeftStick) return &sSticks[0][controllerField];
    if (stick == kRightStick) return &sSticks[1][controllerField];
    return nullptr;
}

Triggers* TriggerValues(uint32_t controllerField) {
    return controllerField <= 0xFF ? &sTriggers[controllerField] : nullptr;
}

// Also drops the current input word. Pointers handed out earlier stay usable, because the tables
// are cleared in place.
void ClearTables() {
    std::memset(sSticks, 0, sizeof sSticks);
    std::memset(sTriggers, 0, sizeof sTriggers);
    sInputWord = 0;
}

}  // namespace KivInputState

void KivSetListenerHooks(const KivListenerHooks& hooks) { sListeners = hooks; }
const KivListenerHooks& KivGetListenerHooks() { return sListeners; }
