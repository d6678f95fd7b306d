// The game's callback object as the host application reaches it. The entry
// object records it when the game registers; tests set their own.
#pragma once

#include "host/framework/voro_interfaces.h"

namespace Voro {

void SetZarnInterface(IZarn* zarn);
// Null before the game registered.
IZarn* GetZarnInterface();

}  // namespace Voro
