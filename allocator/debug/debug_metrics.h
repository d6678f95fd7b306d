// Block metrics shared by the allocators with debug data: four records (all
// bytes, management bytes, debug bytes, the caller's bytes); the counts live
// in the first and are copied into the others when one is read.
#pragma once

#include <cstdint>

#include "allocator/debug/general_allocator_debug.h"

namespace Vy::Allocator::DebugMetrics {

using Metrics = GeneralAllocatorDebug::Metrics;
constexpr int kTypeCount = GeneralAllocatorDebug::kMetricTypeCount;

// One block allocated or released: `whole` bytes in all, split into `parts`
// for types 1 to 3.
inline void Apply(Metrics (&metrics)[kTypeCount], uint64_t whole, const uint64_t (&parts)[kTypeCount - 1],
                  bool allocated) {
    Metrics& all = metrics[0];
    if (allocated) {
        ++all.mnAllocationCount;
        ++all.mnAllocationCountHistorical;
        if (all.mnAllocationCount > all.mnAllocationCountMax) all.mnAllocationCountMax = all.mnAllocationCount;
        all.mnAllocationVolume += whole;
        all.mnAllocationVolumeHistorical += whole;
        if (all.mnAllocationVolume > all.mnAllocationVolumeMax) all.mnAllocationVolumeMax = all.mnAllocationVolume;
        for (int i = 0; i < kTypeCount - 1; ++i) {
            metrics[i + 1].mnAllocationVolume += parts[i];
            metrics[i + 1].mnAllocationVolumeHistorical += parts[i];
        }
    } else {
        --all.mnAllocationCount;
        ++all.mnFreeCountHistorical;
        all.mnAllocationVolume -= whole;
        all.mnFreeVolumeHistorical += whole;
        for (int i = 0; i < kTypeCount - 1; ++i) {
            metrics[i + 1].mnAllocationVolume -= parts[i];
            metrics[i + 1].mnFreeVolumeHistorical += parts[i];
        }
    }
}

// The record of one type, with the block counts of type 0; zeros for an unknown type.
inline Metrics Get(Metrics (&metrics)[kTypeCount], int type) {
    if (type < 0 || type >= kTypeCount) return Metrics{};
    if (type != 0) {
        const Metrics& all = metrics[0];
        Metrics& m = metrics[type];
        m.mnAllocationCount = all.mnAllocationCount;
        m.mnAllocationCountHistorical = all.mnAllocationCountHistorical;
        m.mnAllocationCountMax = all.mnAllocationCountMax;
        m.mnFreeCountHistorical = all.mnFreeCountHistorical;
    }
    return metrics[type];
}

}  // namespace Vy::Allocator::DebugMetrics
