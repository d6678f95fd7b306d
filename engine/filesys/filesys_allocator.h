// The file system's default allocator: aligned blocks of the process heap,
// used when the options name no allocator.
#pragma once

#include "engine/core/memory/core_allocator.h"

namespace qv::core::filesys {

Vy::Allocator::ICoreAllocator* GetDefaultFileSystemAllocator();

}  // namespace qv::core::filesys
