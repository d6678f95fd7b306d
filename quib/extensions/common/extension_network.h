// How an extension's SDK half reaches the network library: the SDK facade's
// lobby handle (null below Connected to ISP, and without a facade), inside
// the memory group of the heap that pays for what the library allocates
// (NetworkMemoryGroup, quib/core/netlib).
#pragma once

#include "pellnet/lobbyapi.h"
#include "quib/core/netlib/network_library.h"

namespace Quib {

// The lobby handle of the SDK facade (its Connected to ISP group's), or null.
LobbyApiRefT* GetExtensionLobbyApi();

}  // namespace Quib
