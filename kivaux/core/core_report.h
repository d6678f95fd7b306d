// The auxiliary core's own assertion function. The core, its targets,
// packages and load tasks report broken expectations here; the program
// installs none, so the reports are silent and the documented fallback is
// what callers see. Tests install a recorder.
#pragma once

namespace Vy::kivaux::runtime {

using CoreAssertFunction = void (*)(const char* message);

void SetCoreAssertFunction(CoreAssertFunction function);
void CoreReport(const char* message);

}  // namespace Vy::kivaux::runtime
