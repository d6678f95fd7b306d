// The two facade facts, set on the game's thread only.
#include "quib/core/base/facade_link.h"

namespace Quib {
namespace {

bool gQuibAvailable = false;
ModuleLogFunction gDebugManagerLog = nullptr;

}  // namespace

void SetQuibAvailable(bool available) { gQuibAvailable = available; }
bool IsQuibAvailable() { return gQuibAvailable; }
void SetDebugManagerLog(ModuleLogFunction log) { gDebugManagerLog = log; }
ModuleLogFunction GetDebugManagerLog() { return gDebugManagerLog; }

}  // namespace Quib
