// Saving generated shaders into an arena and taking them back when the arena
// is loaded, shared by the pixel and vertex generators. A record is the key
// (pixel: 17 UV-mapping bytes then 32 effect bytes; vertex: 32 effect bytes)
// followed by the bytecode as the device returns it, each record on a 4-byte
// boundary. A shader taken from an arena belongs to its record: it lives
// until that record is destructed, even after its entry is replaced by
// another record of the same key or evicted (the cache holds it aside).
#pragma once

#include <cstdint>

#include "engine/arena/registry/arena_type_registry.h"
#include "engine/core/resource/resource_descriptor.h"
#include "engine/graphics/shaders/generated_shader_cache.h"

namespace qv::core::arena {
class Arena;
class ArenaIterator;
}  // namespace qv::core::arena

namespace qv::graphics {

struct GeneratedShaderArenaSide {
    GeneratedShaderCache* cache;
    uint32_t typeId;
    uint32_t codeOffset;    // where the bytecode starts in a record
    uint32_t recordExtra;   // record size = bytecode size + recordExtra
    bool pixel;
    const char* noShaderMessage;
    const char* overwriteMessage;
    const char* damagedMessage;  // a record whose stream does not end inside it
};

ResourceDescriptor GeneratedShadersGetResourceDescriptor(const GeneratedShaderArenaSide& side);
bool WriteGeneratedShadersToArena(const GeneratedShaderArenaSide& side, core::arena::Arena* arena,
                                  const Resource& resource);
// `record` is the arena record that will own the shader; null when the
// caller hands the bytecode over without one.
void AddGeneratedShaderFromArena(const GeneratedShaderArenaSide& side, const uint8_t* uvMapping,
                                 const uint8_t* effect, const uint32_t* byteCode, uint32_t arenaId,
                                 const void* record = nullptr);
// False, with the record left for the load to give back, when its stream
// does not end inside it.
bool GeneratedShaderRecordFixup(const GeneratedShaderArenaSide& side, void* record,
                                core::arena::ArenaIterator* iterator);
void GeneratedShaderRecordDestruct(const GeneratedShaderArenaSide& side, void* record);
// Registers the side's record type with its callbacks, its alignment and the
// size of its key and first token.
bool RegisterGeneratedShaderRecordType(const GeneratedShaderArenaSide& side, core::arena::qv_ArenaTypeRegistry* registry,
                                       core::arena::ArenaFixupCallback fixup, core::arena::ArenaDestructCallback destruct);

}  // namespace qv::graphics
