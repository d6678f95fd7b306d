// BitTable: construction and its arena callbacks through the archives.
#include "engine/bittable/bit_table.h"

#include <cstring>
#include <new>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/arena/serialization/fixup_archive.h"
#include "engine/arena/serialization/unfix_archive.h"
#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"

namespace qv {

namespace {

// Builds a table in memory supplied by the caller and connects the type to the arena system.
// Initialize constructs and clears; Unfix, Fixup and Refix each wrap the object in an archive and
// pass it through SerializeObject, so one field order serves all three directions. The two
// Register functions put these callbacks into an existing registry entry.
constexpr const char* kClassName = "qv::BitTable";

// When CanSerialize answers false the fields are skipped, yet EndObject still runs, so each
// BeginObject keeps its partner.
template <typename Archive>
void SerializeObject(Archive& archive, BitTable& table) {
    archive.BeginObject(BitTable::kVersion, 0, kClassName);
    if (archive.CanSerialize()) table.Serialize(archive, BitTable::kVersion);
    archive.EndObject(0, kClassName);
}

}  // namespace

// The words run past the declared one, so they are reached from the object's
// bytes rather than through the one-element array.
void BitTable::ClearAll() { std::memset(reinterpret_cast<uint8_t*>(this) + kHeaderSize, 0, 4u * m_arraySize); }

// The memory must hold SizeInBytes(rows, columns): a 10 x 10 table has 100 bits, so (100 + 31) /
// 32 = 4 words and 12 + 16 = 28 bytes. ClearAll has to follow the constructor, because it takes
// its length from m_arraySize.
BitTable* BitTable::Initialize(const qv::Resource& resource, uint32_t rows, uint32_t columns) {
    void* memory = resource.GetMainMemory();
    QV_ASSERT(memory);
    if (memory == nullptr) return nullptr;
    auto* table = new (memory) BitTable(rows, columns);
    table->ClearAll();
    return table;
}

BitTable* BitTable::Initialize(void* memory, uint32_t rows, uint32_t columns) {
    qv::core::debug::ReportDeprecated(__FILE__, __LINE__, "qv::BitTable::Initialize", "");
    return Initialize(qv::Resource(memory), rows, columns);
}

// Hands back the context it was given.
qv::core::arena::UnfixContextImpl* BitTable::Unfix(void* object, qv::core::arena::UnfixContextImpl* unfixContext) {
    qv::core::arena::unfix_archive archive(object, unfixContext, true);
    SerializeObject(archive, *static_cast<BitTable*>(object));
    archive.Close();
    return unfixContext;
}

bool BitTable::Fixup(void* object, qv::core::arena::ArenaIterator* iterator) {
    void* ptr = object;
    QV_ASSERT(NULL != ptr);
    if (ptr == nullptr || iterator == nullptr) return ptr == nullptr;
    qv::core::arena::fixup_archive archive(ptr, iterator->GetArena());
    SerializeObject(archive, *static_cast<BitTable*>(ptr));
    return archive.IsOK();
}

// Works through a fixup_archive, as Fixup does; position is not used.
void BitTable::Refix(void* object, uint32_t position, qv::core::arena::ArenaIterator* iterator) {
    void* ptr = object;
    QV_ASSERT(NULL != ptr);
    if (ptr == nullptr || iterator == nullptr) return;
    qv::core::arena::fixup_archive archive(ptr, iterator->GetArena());
    SerializeObject(archive, *static_cast<BitTable*>(ptr));
    archive.Close();
}

// Adds no entry itself: the registry must already know the type, otherwise the result is false and
// nothing changes.
bool BitTable::RegisterFixupCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry) {
    QV_ASSERT(registry);
    qv::core::arena::ArenaTypeReg* reg =
        registry != nullptr ? registry->Get(qv::core::arena::QVOBJECTTYPE_BITTABLE) : nullptr;
    if (reg == nullptr) return false;
    reg->fixup = Fixup;
    qv::core::arena::SetArenaTypeAlignment(reg, alignof(BitTable));
    return true;
}

// Unfix and refix are set together, independently of the fixup callback.
bool BitTable::RegisterUnfixCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry) {
    QV_ASSERT(registry);
    qv::core::arena::ArenaTypeReg* reg =
        registry != nullptr ? registry->Get(qv::core::arena::QVOBJECTTYPE_BITTABLE) : nullptr;
    if (reg == nullptr) return false;
    reg->unfix = Unfix;
    reg->refix = Refix;
    return true;
}

}  // namespace qv
