// The shell's companion; see shell_companion.h.
#include "host/shell/shell_companion.h"

namespace voro {
namespace {
ShellCompanion* gCompanion = nullptr;
}

void SetShellCompanion(ShellCompanion* companion) { gCompanion = companion; }
ShellCompanion* GetShellCompanion() { return gCompanion; }

}  // namespace voro
