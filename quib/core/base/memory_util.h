// The memory-group table: binds the network library's four-character memory
// groups to the SDK's memory strategies, so the library's allocations land in
// the heap of whichever group it has entered. One static table of 16 entries
// for the whole library; game's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quib {

class MemoryStrategy;

// A four-character id, the first character in the top byte ('mdef').
constexpr int32_t MakeFourCharId(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

namespace MemoryUtil {

inline constexpr int kMemGroupTableSize = 16;

// A group already bound keeps its first strategy; group 0 or a negative id
// binds nothing.
void RegisterMemGroup(int32_t memGroup, MemoryStrategy* pMemoryStrategy);
// Clears every entry of the strategy.
void UnregisterStrategy(MemoryStrategy* pMemoryStrategy);
// The strategy bound to the group, or null.
MemoryStrategy* FindStrategy(int32_t memGroup);

// The network library's allocation and release, routed by group. Allocation
// passes flags 0 for the module 'voip' and 1 for every other module.
void* Allocate(size_t size, int32_t moduleId, int32_t memGroup);
void Free(void* block, int32_t moduleId, int32_t memGroup);

// Binds the network library's memory group to `heap`, so what it allocates
// inside the group comes from that strategy, and each block goes back to
// the strategy it came from; unbinding hands the group back to the process
// heap. A heap owner binds while its heap is switched on. Unbinding while
// blocks the library took from the group are alive is reported (false): the
// heap stays theirs until they return.
bool BindNetworkGroup(int32_t memGroup, MemoryStrategy* heap);
bool UnbindNetworkGroup(int32_t memGroup);
// The owner of `heap` is going: no binding to it stays. False (reported)
// when the library still holds blocks of it: the heap's memory must then be
// kept, never freed, and their release does nothing.
bool ForgetNetworkHeap(MemoryStrategy* heap);

// Writes the four characters of `id` from the top byte down into `text` (five
// bytes), a byte outside 0x20 to 0x7A as '?'.
void FormatFourCharId(int32_t id, char text[5]);

}  // namespace MemoryUtil
}  // namespace Quib
