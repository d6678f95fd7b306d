// Creation options of the file system.
#pragma once

#include "engine/core/memory/core_allocator.h"

namespace qv::core::filesys {

struct Options {
    explicit Options(Vy::Allocator::ICoreAllocator* allocator = nullptr)
        : mMaxSearchLocations(2), mMaxSearchPathLength(1024), mpAllocator(allocator) {}

    unsigned mMaxSearchLocations;   // non-zero
    unsigned mMaxSearchPathLength;  // bytes of the search path text, non-zero
    // Everything of the file system comes from here; null: the default
    // allocator over the aligned process heap.
    Vy::Allocator::ICoreAllocator* mpAllocator;
};

}  // namespace qv::core::filesys
