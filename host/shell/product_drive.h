// Drive "D:" of the file system: the game's data directory, so that the
// product update's fixed directory "d:/patch" is the data's "patch" folder,
// where the UI runtime's file hooks look for patch archives first.
#pragma once

#include "engine/core/memory/core_allocator.h"

namespace qv::core::filesys {
class Manager;
}

namespace voro {

// Registers drive "D:" over `dataDirectory` (a drive path, "C:/.../quibdata")
// and finishes or undoes what an update cut off by the process's end left
// there, before anything reads the product's files. False, said in the log,
// when the drive could not be made.
bool MountProductDrive(Vy::Allocator::ICoreAllocator& allocator, qv::core::filesys::Manager& files, const char* dataDirectory);
// After the file system has gone: frees the drive's driver.
void ReleaseProductDrive(Vy::Allocator::ICoreAllocator& allocator);

}  // namespace voro
