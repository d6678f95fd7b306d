#include "host/framework/zarn_link.h"

namespace Voro {
namespace {
// Constant-initialised: the shell's static entry object may install itself
// before or after this file's dynamic initialisation.
IVoro* gEntry = nullptr;
}  // namespace

void SetVoroEntry(IVoro* entry) { gEntry = entry; }
IVoro* GetVoroEntry() { return gEntry; }
IZarn* GetZarnInterface() { return gEntry != nullptr ? gEntry->GetZarnInterface() : nullptr; }

bool Game::IsRunning() {
  IZarn* zarn = GetZarnInterface();
  return zarn != nullptr && zarn->GetState() == zarn::kStateMatchRunning;
}

}  // namespace Voro
