// The host's link to the SDK's persistent lobby: offline-game reports of the
// local field and its keep-alive while a local match is played. Installed
// with the SDK's modules; every request goes to the persistent lobby of the
// moment and is dropped while there is none.
#pragma once

#include "host/framework/quib_access.h"

namespace Voro {

PersistentLobbyLink* GetSdkPersistentLobbyLink();

}  // namespace Voro
