// The records a FERUL_PoolManager keeps inside host memory: the header in
// front of each pool and the header in front of each tracked outside
// allocation. Shared by the manager and the value pool's walk.
#pragma once

#include <cstdint>

#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/memory/pool_layout.h"

// A pool: header, carved blocks from the front, and at the end a bitmap with
// one bit per granule that marks where a carved block starts. Blocks never
// split or merge (a freed block returns to its own size class), so the marks
// stay true for the pool's life and tell a block from an address inside one.
struct FERUL_PoolManager::MemPool {
    MemPool* next;
    uint32_t usable;
    uint32_t remaining;

    // Bytes a pool made of `bytes` of host memory can carve; 0 when too small.
    static uint32_t UsableFor(uint32_t bytes) {
        if (bytes <= KivPoolLayout::kPoolHeaderSize + 2) return 0;
        const uint32_t total = bytes - KivPoolLayout::kPoolHeaderSize;
        return (total - MapBytesFor(total)) & ~(KivPoolLayout::kGranule - 1);
    }
    // Lays a pool over `bytes` of host memory (already filled); UsableFor(bytes) > 0.
    static MemPool* Make(void* memory, uint32_t bytes, MemPool* next) {
        auto* pool = static_cast<MemPool*>(memory);
        pool->next = next;
        pool->usable = UsableFor(bytes);
        pool->remaining = pool->usable;
        const uint32_t mapEnd = bytes - KivPoolLayout::kPoolHeaderSize;
        for (uint32_t i = pool->usable; i < mapEnd; ++i) pool->Data()[i] = 0;
        return pool;
    }
    static uint32_t MapBytesFor(uint32_t total) {
        const uint32_t granulesPerMapByte = 8 * KivPoolLayout::kGranule;
        return (total + granulesPerMapByte) / (granulesPerMapByte + 1) + 1;
    }
    unsigned char* StartMap() { return Data() + usable; }

    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + KivPoolLayout::kPoolHeaderSize; }
    uint32_t BytesUsed() const { return usable - remaining; }
    bool CanFitBytes(uint32_t n) const { return remaining >= n; }
    unsigned char* ConsumeBytes(uint32_t n) {
        const uint32_t offset = BytesUsed();
        const uint32_t granule = offset / KivPoolLayout::kGranule;
        StartMap()[granule / 8] |= static_cast<unsigned char>(1u << (granule % 8));
        remaining -= n;
        return Data() + offset;
    }
    // True when a carved block starts at `block` and [block, block + n) lies
    // in the carved part.
    bool HoldsBlock(const void* block, uint32_t n) {
        const auto* p = static_cast<const unsigned char*>(block);
        const unsigned char* data = Data();
        if (p < data || p >= data + BytesUsed()) return false;
        const auto offset = static_cast<uint32_t>(p - data);
        if (offset % KivPoolLayout::kGranule != 0 || n > BytesUsed() - offset) return false;
        const uint32_t granule = offset / KivPoolLayout::kGranule;
        return (StartMap()[granule / 8] >> (granule % 8) & 1u) != 0;
    }
};
static_assert(sizeof(FERUL_PoolManager::SizeClassStats) == 12, "three 32-bit counters per size class");

struct FERUL_PoolManager::OutsideAllocation {
    OutsideAllocation* next;
    OutsideAllocation* previous;

    unsigned char* ReturnedPointer() { return reinterpret_cast<unsigned char*>(this) + KivPoolLayout::kOutsideHeaderSize; }
    static OutsideAllocation* FromReturnedPointer(void* p) {
        return reinterpret_cast<OutsideAllocation*>(static_cast<unsigned char*>(p) - KivPoolLayout::kOutsideHeaderSize);
    }
};

static_assert(sizeof(FERUL_PoolManager::MemPool) <= KivPoolLayout::kPoolHeaderSize);
static_assert(sizeof(FERUL_PoolManager::OutsideAllocation) == KivPoolLayout::kOutsideHeaderSize);
