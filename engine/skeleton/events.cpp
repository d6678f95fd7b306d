// Event handlers and the resize callback. Handlers are offered an event from
// the most recently registered to the first; the first that returns 0
// consumes it.
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_state.h"

namespace sk {

int32_t SKRegisterEventHandler(SKEventHandler handler) {
  detail::SkeletonState& s = detail::State();
  if (s.handlerCount >= detail::kMaxEventHandlers) return 0;
  s.handlers[s.handlerCount++] = handler;
  return 1;
}

void SKUnregisterEventHandler(SKEventHandler handler) {
  detail::SkeletonState& s = detail::State();
  for (int32_t i = 0; i < s.handlerCount; ++i) {
    if (s.handlers[i] != handler) continue;
    for (int32_t j = i + 1; j < s.handlerCount; ++j) s.handlers[j - 1] = s.handlers[j];
    s.handlers[--s.handlerCount] = nullptr;
    return;
  }
}

int32_t SKDispatchEvent(int32_t event, void* data) {
  detail::SkeletonState& s = detail::State();
  for (int32_t i = s.handlerCount - 1; i >= 0; --i) {
    if (!s.handlers[i]) continue;
    if (s.handlers[i](event, data) == 0) return 0;
  }
  return 1;
}

void SKSetResizeCallback(SKResizeCallback callback) { detail::State().resizeCallback = callback; }
SKResizeCallback SKGetResizeCallback() { return detail::State().resizeCallback; }

}  // namespace sk
