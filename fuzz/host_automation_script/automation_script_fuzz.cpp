// The automation script reader on any text: it never reads past the text,
// and a script it accepts has well-formed steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/shell/testtools/automation_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const voro::AutomationParse parse = voro::ParseAutomationScript(reinterpret_cast<const char*>(data), size);
  if (!parse.error.empty() && !parse.steps.empty()) std::abort();
  for (const voro::AutomationStep& step : parse.steps) {
    if (step.line <= 0) std::abort();
    const bool calls = step.op == voro::AutomationOp::kCall || step.op == voro::AutomationOp::kKeep ||
                       step.op == voro::AutomationOp::kExpect || step.op == voro::AutomationOp::kWait ||
                       step.op == voro::AutomationOp::kOn;
    // A call takes at most 8 arguments; a report any number of tag and value pairs.
    if (calls && (step.object.empty() || step.method.empty() || step.arguments.size() > 8)) std::abort();
    if (step.op == voro::AutomationOp::kReport && step.arguments.size() % 2 != 0) std::abort();
  }
  return 0;
}
