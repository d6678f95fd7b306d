// A fixed list of per-frame handlers. The application keeps one for its own
// handlers and the shell a second for its per-frame work. The list holds only
// pointers: whoever adds a handler owns it and removes it again.
#pragma once

#include <cstdint>

namespace Voro {

class ProcessHandler {
 public:
  virtual void Process() = 0;
  virtual ~ProcessHandler() = default;
};

class ProcessManager {
 public:
  static constexpr uint32_t MAX_PROCESS_HANDLERS = 32;

  // Into the first empty slot; a full list reports and drops the handler.
  // A handler already present is added a second time.
  void AddHandler(ProcessHandler* handler);
  // Empties the first slot that holds the handler; reports when none does.
  void RemoveHandler(ProcessHandler* handler);
  // Runs every occupied slot in slot order. A handler removed during the pass
  // only empties its slot; the slots after it still run.
  void Process();

  // Whether a slot holds the handler.
  bool Holds(const ProcessHandler* handler) const;
  ProcessHandler* GetHandler(uint32_t index) const {
    return index < MAX_PROCESS_HANDLERS ? mHandlers[index] : nullptr;
  }

 private:
  ProcessHandler* mHandlers[MAX_PROCESS_HANDLERS] = {};
};

}  // namespace Voro
