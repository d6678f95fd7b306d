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
// Deprecated forms of the two above (arrays not marked const); they report
// the deprecation and do the same.
qv::ResourceDescriptor ArenaSectionsGetResourceDescriptor(uint32_t numTypes, uint32_t* typeIds,
                                                          uint32_t numExternalArenas, Arena** externalArenas);
void* ArenaSectionsInitialize(const qv::Resource& resource, uint32_t numTypes, uint32_t* typeIds,
                              uint32_t numExternalArenas, Arena** externalArenas);
// A block has nothing to release; the call is reported.
void ArenaSectionsRelease();

// Deprecated: a block listing every registered type as an own type and every
// arena of the module's id map as external.
uint32_t ArenaSectionsDefaultGetSize();
uint32_t ArenaSectionsDefaultGetAlign();
void* ArenaSectionsDefaultInitialize(const qv::Resource& resource);
void ArenaSectionsDefaultRelease();

}  // namespace qv::core::arena
