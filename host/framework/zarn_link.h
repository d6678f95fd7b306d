// The game's callback object as the host application reaches it: fetched
// afresh at every call from the library's entry object
// (IVoro::GetZarnInterface), so the host keeps no copy of the game's
// pointer. The shell's entry object installs itself when the library loads;
// tests of the host without the shell install an entry of their own.
#pragma once

#include "host/framework/voro_interfaces.h"

namespace Voro {

void SetVoroEntry(IVoro* entry);
IVoro* GetVoroEntry();
// Null before the game registered, or without an entry.
IZarn* GetZarnInterface();

namespace Game {
// Whether the game is running a match (its state, IZarn::GetState, is
// zarn::kStateMatchRunning); false before it registered.
bool IsRunning();
}  // namespace Game

}  // namespace Voro
