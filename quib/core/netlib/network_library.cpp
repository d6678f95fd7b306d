// The SDK's network library rules live in network_library.h; this unit makes
// the module a library that links pellnet by name.
#include "quib/core/netlib/network_library.h"
