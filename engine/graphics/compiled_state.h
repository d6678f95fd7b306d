// A compiled state: the packed, relocatable form of a set of render states,
// applied to the device in one call before drawing. One contiguous block
// aligned to 16 bytes: a 32-byte header, then a stream of the states it
// carries. It holds no pointer into itself and is copied byte for byte; the
// header layout is also its stored layout in arena images.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::graphics {

class Shader;

class alignas(16) CompiledState {
  public:
    // The block this compiled state occupies, header and stream.
    ResourceDescriptor GetResourceDescriptor() const { return ResourceDescriptor(m_size, 16); }

  protected:
    uint32_t m_size = 0;             // whole block in bytes, header included
    int32_t m_primitiveType = -1;    // PRIMITIVETYPE_* the state is meant for
    uint32_t m_softStateDirty = 0;   // soft states the stream carries
    uint32_t m_softStateDelta = 0;   // soft states the source build state sets
    uint32_t m_hardStateDirty = 0;   // bits 0-16 stage rasters, 17 render, 18 stage, 19 sampler states, 20 palette
    uint32_t m_hardStateDelta = 0;
    core::ref::Ref32<Shader> m_shader;
    uint32_t m_padding = 0;          // the stream begins at offset 32
};
static_assert(sizeof(CompiledState) == 32, "the stream follows a 32-byte header");

}  // namespace qv::graphics
