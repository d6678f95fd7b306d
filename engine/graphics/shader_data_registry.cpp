// The shader data registry: per data id its arena callbacks, its upload
// callback, its size and two stored flag bytes. One process-wide table.
#include <cstring>

#include "engine/arena/core/arena_iterator.h"
#include "engine/atom/process_atom_table.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/shader.h"

namespace qv::graphics {
namespace {

// Holds a fixed table, indexed directly by data id, that tells compiled states and upload code how
// to treat each kind of shader data. Callbacks and data pointers are registered by separate
// methods that fill different fields of the same entry, so one id can have both. Named ids are
// built from process atoms and go through the arena's atom translation when a block is unfixed,
// refixed or fixed up. Lookups of an id outside the table give null, zero or false.
struct DataEntry {
    uint16_t id;
    uint32_t size;
    uint8_t flagA;
    uint8_t flagB;
    const void* pointer;
    ShaderDataUnfixCallback unfix;
    ShaderDataRefixCallback refix;
    ShaderDataFixupCallback fixup;
    // Ids below 1024 take (register, count, vertex flag); named ids a
    // D3D9CustomUploadInfo. Kept as one word, cast by the caller's range.
    void (*upload)();
};

DataEntry s_registry[D3D9DATAID_MAX];

// Size and flags alone do not count: an entry stored with a null pointer and no callbacks still
// reads as unregistered.
bool IsRegistered(const DataEntry& entry) {
    return entry.unfix != nullptr || entry.refix != nullptr || entry.fixup != nullptr || entry.upload != nullptr ||
           entry.pointer != nullptr;
}

DataEntry* Entry(uint32_t id) {
    QV_ASSERT(id > 0 && id < D3D9DATAID_MAX);
    // Id 0 is refused as well as ids past the end, so entry 0 stays empty and lookups of id 0 find
    // nothing.
    return id > 0 && id < D3D9DATAID_MAX ? &s_registry[id] : nullptr;
}

void StorePointer(uint32_t type, const void* pointer, uint32_t size, uint8_t flagA, uint8_t flagB) {
    DataEntry* entry = Entry(type);
    if (entry == nullptr) return;
    if (IsRegistered(*entry)) {
        QV_PRINT(nullptr, "Overriding shader data registration for type %d", type);
    }
    // The callbacks are left alone, so a pointer can be added to an id that already has them; the
    // override message is printed in that case too.
    entry->id = static_cast<uint16_t>(type);
    entry->size = size;
    entry->flagA = flagA;
    entry->flagB = flagB;
    entry->pointer = pointer;
}

}  // namespace

void Shader::D3D9RegisterData(uint32_t type, ShaderDataUnfixCallback unfix, ShaderDataRefixCallback refix,
                              ShaderDataFixupCallback fixup, ShaderDataUploadCallback upload) {
    QV_ASSERT(type > 0 && type < D3D9DATAID_MAX);
    if (type == 0 || type >= D3D9DATAID_MAX) return;
    DataEntry& entry = s_registry[type];
    if (IsRegistered(entry)) {
        QV_PRINT(nullptr, "Overriding shader data registration for type %d", type);
    }
    entry.id = static_cast<uint16_t>(type);
    entry.unfix = unfix;
    entry.refix = refix;
    entry.fixup = fixup;
    entry.upload = reinterpret_cast<void (*)()>(upload);
    // Size and flags are reset but the pointer is kept. When an id needs both registrations, this
    // one has to come first, or the size stored with the pointer is lost.
    entry.size = 0;
    entry.flagA = 0;
    entry.flagB = 0;
}

void Shader::D3D9RegisterDataPointer(uint32_t type, const void* pointer, uint32_t size, uint8_t flagA,
                                     uint8_t flagB) {
    StorePointer(type, pointer, size, flagA, flagB);
}

void Shader::D3D9RegisterNamedDataPointer(const char* name, const void* pointer, uint32_t size, uint8_t flagA,
                                          uint8_t flagB) {
    StorePointer(D3D9GetNamedDataId(name), pointer, size, flagA, flagB);
}

void Shader::D3D9RegisterNamedData(const char* name, ShaderDataNamedUploadCallback upload, uint32_t size,
                                   uint8_t flagA, uint8_t flagB) {
    DataEntry* entry = Entry(D3D9GetNamedDataId(name));
    if (entry == nullptr) return;
    // The entry's position in the table is its id, which saves working out the named id again.
    entry->id = static_cast<uint16_t>(entry - s_registry);
    entry->size = size;
    entry->flagA = flagA;
    entry->flagB = flagB;
    // Only the upload callback is replaced; arena callbacks and a pointer set earlier remain.
    entry->upload = reinterpret_cast<void (*)()>(upload);
}

uint32_t Shader::D3D9GetNamedDataId(const char* name) {
    // Registering the name yields its atom, so atom 5 becomes id 1029. Atom 1023 gives 2047, the
    // last id the table holds; atom 1024 gives 2048, which registration refuses.
    const uint16_t atom = core::atom::GetProcessAtomTable()->Register(name);
    // A named id is 16 bits wide; atoms past the named range wrap like it.
    return static_cast<uint16_t>(D3D9DATAID_NAMED_FIRST + atom);
}

uint32_t Shader::D3D9UnfixDataId(uint32_t id, core::arena::UnfixContextImpl* context) {
    // Fixed ids mean the same in every process and pass unchanged. A named id depends on the
    // process atom table, so its base is taken off, the atom translated and the base added back.
    if (!IsArenaIdInRange(id)) return id;
    return D3D9DATAID_NAMED_FIRST + context->UnfixAtom(static_cast<uint16_t>(id - D3D9DATAID_NAMED_FIRST));
}

uint32_t Shader::D3D9RefixDataId(uint32_t id, core::arena::ArenaIterator* iterator) {
    if (!IsArenaIdInRange(id)) return id;
    return D3D9DATAID_NAMED_FIRST + iterator->RefixAtom(static_cast<uint16_t>(id - D3D9DATAID_NAMED_FIRST));
}

uint32_t Shader::D3D9FixupDataId(uint32_t id, core::arena::ArenaIterator* iterator) {
    if (!IsArenaIdInRange(id)) return id;
    return D3D9DATAID_NAMED_FIRST + iterator->FixupAtom(static_cast<uint16_t>(id - D3D9DATAID_NAMED_FIRST));
}

ShaderDataUnfixCallback Shader::GetDataUnfixCallback(uint32_t id) {
    return id < D3D9DATAID_MAX ? s_registry[id].unfix : nullptr;
}
ShaderDataRefixCallback Shader::GetDataRefixCallback(uint32_t id) {
    return id < D3D9DATAID_MAX ? s_registry[id].refix : nullptr;
}
ShaderDataFixupCallback Shader::GetDataFixupCallback(uint32_t id) {
    return id < D3D9DATAID_MAX ? s_registry[id].fixup : nullptr;
}
const void* Shader::GetDataPointer(uint32_t id) { return id < D3D9DATAID_MAX ? s_registry[id].pointer : nullptr; }
ShaderDataUploadCallback Shader::D3D9GetDataUploadCallback(uint32_t id) {
    // For an id from 1024 up, the caller must cast the result to the named callback type before
    // calling it, as the stored function takes a single pointer argument.
    return id < D3D9DATAID_MAX ? reinterpret_cast<ShaderDataUploadCallback>(s_registry[id].upload) : nullptr;
}
uint32_t Shader::D3D9GetDataSize(uint32_t id) { return id < D3D9DATAID_MAX ? s_registry[id].size : 0; }
bool Shader::D3D9IsDataRegistered(uint32_t id) { return id < D3D9DATAID_MAX && IsRegistered(s_registry[id]); }

// All-zero entries have null callbacks and pointers, so each id reads as unregistered afterwards.
void Shader::D3D9ClearDataRegistry() { std::memset(s_registry, 0, sizeof s_registry); }

}  // namespace qv::graphics
