// What the SDK core needs to know of the SDK facade before the facade exists
// as a module: whether it is running, and the debug manager's log while that
// manager is available. The facade sets both; everything here reads them.
#pragma once

namespace Quib {

using ModuleLogFunction = void (*)(const char* moduleName, const char* text);

void SetQuibAvailable(bool available);
bool IsQuibAvailable();

// Null while the debug manager is unavailable.
void SetDebugManagerLog(ModuleLogFunction log);
ModuleLogFunction GetDebugManagerLog();

}  // namespace Quib
