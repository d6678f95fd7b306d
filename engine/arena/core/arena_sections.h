// Whole sections blocks: their size and their construction from type ids
// and external arenas. The block is contiguous: manifest, types, external
// arenas, subreferences, atoms; 136 + 4 × own types + 8 × external arenas
// bytes. The records' pass callbacks are registered with the module
// (ArenaRegisterCoreSectionTypes).
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {

class Arena;

// {136 + 4 × numTypes + 8 × numExternalArenas, 4}; the arrays are not read.
qv::ResourceDescriptor ArenaSectionsGetResourceDescriptor(uint32_t numTypes, const uint32_t* typeIds,
                                                          uint32_t numExternalArenas, Arena* const* externalArenas);
// Builds the block in the resource's main memory and returns its manifest;
// null (reported) without memory or when a type is not registered.
void* ArenaSectionsInitialize(const qv::Resource& resource, uint32_t numTypes, const uint32_t* typeIds,
                              uint32_t numExternalArenas, Arena* const* externalArenas);
// A block has nothing to release.
void ArenaSectionsRelease();

}  // namespace qv::core::arena
