// How the SDK calls the network library pellnet. The library is linked by
// name (a missing libpellnet.so fails the load of libzarnquib.so), every
// call and callback happens on the game's thread, and whatever the library
// allocates during a call is charged to the current memory group: the SDK
// brackets the creation of long-lived network objects with a
// NetworkMemoryGroup scope naming the heap that must pay for them.
#pragma once

#include <cstdint>

#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"

namespace Quib {

// The memory groups of the SDK's heaps, bound to them by the SDK's memory
// utility through PellMemGroupRegister while the host keeps the heap
// switched on (MemoryUtil::BindNetworkGroup).
inline constexpr uint32_t kNetMemGroupDefault = PELL_FOURCC('m', 'd', 'e', 'f');
inline constexpr uint32_t kNetMemGroupPersistent = PELL_FOURCC('m', 'p', 'e', 'r');
inline constexpr uint32_t kNetMemGroupWebOffer = PELL_FOURCC('m', 'w', 'e', 'b');

// PellMemGroupEnter for the scope's life, PellMemGroupLeave at its end, so
// an early return cannot leave the group entered.
class NetworkMemoryGroup {
  public:
    explicit NetworkMemoryGroup(uint32_t group) { PellMemGroupEnter(group); }
    ~NetworkMemoryGroup() { PellMemGroupLeave(); }
    NetworkMemoryGroup(const NetworkMemoryGroup&) = delete;
    NetworkMemoryGroup& operator=(const NetworkMemoryGroup&) = delete;
};

}  // namespace Quib
