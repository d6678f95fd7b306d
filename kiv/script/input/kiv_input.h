// The runtime's pointer input: the mouse position and the queue of pointer
// events (button, state, count). While the runtime runs, each call also
// queues the input word in the current target (KivQueuePointerInput,
// KivQueueEventInput), where the movies' clips and listeners get it. Game
// thread only.
#pragma once

#include <cstdint>

struct KivInputEvent {
  int32_t a, b, c;
};

void KivSetMousePosition(int32_t x, int32_t y);
void KivGetMousePosition(int32_t* x, int32_t* y);
// Queues one event; a full queue drops it.
void KivAddInput(int32_t a, int32_t b, int32_t c);
// Takes the oldest queued event; false when none waits.
bool KivTakeInput(KivInputEvent* event);
