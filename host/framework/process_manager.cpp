/*
 * Keeps handlers in a fixed array where null marks a free slot; Process walks it in slot order,
 * which need not be the order of adding.
 */
#include "host/framework/process_manager.h"

#include "engine/core/debug/assert.h"

namespace Voro {

// With slots 0 to 2 taken and 1 emptied, the next handler goes into 1 and runs before 2.
void ProcessManager::AddHandler(ProcessHandler* handler) {
  uint32_t uIndex = 0;
  while (uIndex < MAX_PROCESS_HANDLERS && mHandlers[uIndex] != nullptr) ++uIndex;
  QV_ASSERT_MSG(uIndex < MAX_PROCESS_HANDLERS, "Process handler list full");
  if (uIndex < MAX_PROCESS_HANDLERS) mHandlers[uIndex] = handler;
}

void ProcessManager::RemoveHandler(ProcessHandler* handler) {
  uint32_t uIndex = 0;
  while (uIndex < MAX_PROCESS_HANDLERS && mHandlers[uIndex] != handler) ++uIndex;
  QV_ASSERT_MSG(uIndex < MAX_PROCESS_HANDLERS, "Process handler not found");
  if (uIndex < MAX_PROCESS_HANDLERS) mHandlers[uIndex] = nullptr;
}

// Null answers true while a slot is free.
bool ProcessManager::Holds(const ProcessHandler* handler) const {
  for (const ProcessHandler* slot : mHandlers)
    if (slot == handler) return true;
  return false;
}

void ProcessManager::Process() {
  for (ProcessHandler* const& slot : mHandlers) {
    // Read the slot afresh: an earlier handler may have emptied it.
    if (ProcessHandler* handler = slot) handler->Process();
  }
}

}  // namespace Voro
