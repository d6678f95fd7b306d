/*
 * Keeps the last mouse position and a ring of 64 events, filled by KivAddInput and emptied oldest
 * first by KivTakeInput.
 */
#include "kiv/script/input/kiv_input.h"

#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"

namespace {

constexpr uint32_t kInputCapacity = 64;
KivInputEvent gEvents[kInputCapacity];
uint32_t gFirst = 0, gCount = 0;
int32_t gMouseX = 0, gMouseY = 0;

}  // namespace

void KivSetMousePosition(int32_t x, int32_t y) {
  gMouseX = x;
  gMouseY = y;
  // The current target's input queue, once the runtime runs.
  if (KivRuntime::IsUpdateInitialized()) KivQueuePointerInput(x, y);
}

void KivGetMousePosition(int32_t* x, int32_t* y) {
  if (x) *x = gMouseX;
  if (y) *y = gMouseY;
}

void KivAddInput(int32_t a, int32_t b, int32_t c) {
  if (KivRuntime::IsUpdateInitialized()) KivQueueEventInput(a, b, c);
  // The runtime got the event above, so a full ring drops only this copy.
  if (gCount == kInputCapacity) return;
  // With gFirst 62 and gCount 3, the slot is 65 % 64 = 1.
  gEvents[(gFirst + gCount++) % kInputCapacity] = {a, b, c};
}

bool KivTakeInput(KivInputEvent* event) {
  if (gCount == 0) return false;
  if (event) *event = gEvents[gFirst];
  gFirst = (gFirst + 1) % kInputCapacity;
  --gCount;
  return true;
}
