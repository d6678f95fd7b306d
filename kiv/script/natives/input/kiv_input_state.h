// The input state the Key object reads: the input word of the event being
// handled (0 when none) and the analog stick and trigger tables, indexed by
// the 8-bit controller field. The runtime's input calls write the tables;
// whoever dispatches an input event sets the word around its handlers.
// Simulation thread only.
//
// Input word: bits 0-1 kind (1 for a key or controller event), bits 2-9 the
// controller field, bits 10-16 a 7-bit state, bits 17-31 the key code (501
// and 502 mark the two analog sticks).
#pragma once

#include <cstdint>

class KivValue;

namespace KivInputState {

constexpr int32_t kLeftStick = 501;
constexpr int32_t kRightStick = 502;
constexpr int32_t kLeftTrigger = 308;
constexpr int32_t kRightTrigger = 309;

struct Axes {
    float x;
    float y;
};
struct Triggers {
    float left;
    float right;
};

uint32_t GetInputWord();
void SetInputWord(uint32_t word);
// The tables of one controller field; stick is 501 or 502, else null.
Axes* StickAxes(int32_t stick, uint32_t controllerField);
Triggers* TriggerValues(uint32_t controllerField);
void ClearTables();

inline uint32_t KindOf(uint32_t word) { return word & 3u; }
inline uint32_t ControllerOf(uint32_t word) { return (word >> 2) & 0xFFu; }
inline int32_t CodeOf(uint32_t word) { return static_cast<int32_t>(word >> 17); }
inline bool IsAnalog(uint32_t word) {
    return KindOf(word) == 1 && (CodeOf(word) == kLeftStick || CodeOf(word) == kRightStick);
}

}  // namespace KivInputState

// The current target's key-listener and mouse-listener sets (the movie
// layer's animation target fills this in); without it listeners are
// neither kept nor found.
struct KivListenerHooks {
    enum Set { kKeyListeners, kMouseListeners };
    bool (*contains)(Set set, KivValue* value);
    bool (*add)(Set set, KivValue* value);      // takes a reference; false when refused
    bool (*remove)(Set set, KivValue* value);   // releases it; false when absent
    // The state of a character-instance handle (0 live).
    int32_t (*handleState)(KivValue* handle);
};
void KivSetListenerHooks(const KivListenerHooks& hooks);
const KivListenerHooks& KivGetListenerHooks();
