// Sizes of the pooled blocks on this platform. The runtime's blocks hold
// pointers (free-list links, virtual tables, buffers), so every block size is
// a multiple of a pointer and every block starts on a pointer boundary; the
// words the pools keep (kept sizes, value headers) stay 32 bits wide.
// docs/kiv-memory.md explains each figure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KivPoolLayout {

// Size classes step by one pointer; blocks are aligned to it.
constexpr uint32_t kGranule = sizeof(void*);
// MemAlloc's prefix: the kept size (32 bits), then a 32-bit live tag that
// tells a block handed out by MemAlloc from a freed one (whose first word is
// then a free-list link) or from a pointer the pool never gave.
constexpr uint32_t kMemAllocPrefix = 8;
constexpr uint32_t kLiveTag = 0xA11C0B1Du;
// A pool's header {next pool, usable bytes, remaining bytes}, padded so the
// data that follows starts on a 16-byte boundary.
constexpr uint32_t kPoolHeaderSize = 16;
// A tracked outside allocation's header {next, previous}.
constexpr uint32_t kOutsideHeaderSize = 2 * sizeof(void*);
// Fill of new pool memory and (in the debug configuration) of freed blocks,
// so stale reads show.
constexpr unsigned char kNewPoolFill = 0x0D;
constexpr unsigned char kFreedFill = 0xCD;
// A value's header word follows its virtual-table pointer; a free value block
// keeps its size in that same word and its free-list link over the pointer.
constexpr uint32_t kValueLinkOffset = 0;
constexpr uint32_t kValueHeaderOffset = sizeof(void*);
constexpr uint32_t kValueAllocatedBit = 1u;

static_assert(kMemAllocPrefix % kGranule == 0, "MemAlloc must keep its blocks pointer-aligned");
static_assert(kPoolHeaderSize >= sizeof(void*) + 2 * sizeof(uint32_t), "pool header holds a link and two sizes");
static_assert(kOutsideHeaderSize % kGranule == 0, "outside blocks stay pointer-aligned");
// The live tag sits where a free block keeps the upper half of its link: a
// user-space address never has these upper bits, so a freed block never
// passes for a live one.
static_assert(sizeof(void*) == 8, "the live tag overlays the upper half of a 64-bit link");

constexpr uint32_t RoundUp(uint32_t size, uint32_t granule) { return (size + granule - 1) & ~(granule - 1); }

}  // namespace KivPoolLayout
