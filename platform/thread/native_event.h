// A pulsed event in place of a manual-reset event that is only ever pulsed:
// a pulse releases the threads waiting at that moment and leaves the event
// reset, so a thread that starts waiting afterwards waits for the next one.
#pragma once

#include <cstdint>

namespace platform {

struct NativeEvent;

// Null on failure.
NativeEvent* CreateNativeEvent();
void CloseNativeEvent(NativeEvent* event);
// False when the event could not be pulsed.
bool PulseNativeEvent(NativeEvent* event);
// Waits for the next pulse at most `relativeMs`; true when pulsed.
bool WaitNativeEvent(NativeEvent* event, uint32_t relativeMs);

}  // namespace platform
