// qv::BitTable: rows x columns bits in 32-bit words, laid out in one block so
// that it can live in an arena (type QVOBJECTTYPE_BITTABLE). The object is
// its stored form: three u32 counts and then m_arraySize words, 12 + 4 x
// m_arraySize bytes and never less than 16. The memory belongs to whoever
// supplied it. The table saves and loads itself through the arena's
// serialisation archives.
#pragma once

#include <cstdint>

#include "engine/arena/serialization/serialization.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
class qv_ArenaTypeRegistry;
}  // namespace qv::core::arena

namespace qv {

class BitTable {
  public:
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kVersion = 1;

    // Stores the counts; the words are left as they are.
    BitTable(uint32_t rows, uint32_t columns)
        : m_rows(rows), m_columns(columns), m_arraySize(WordCount(rows, columns)) {}

    // (rows x columns + 31) / 32 in 32-bit arithmetic; tables of more than
    // 4,294,967,264 bits are outside the design.
    static constexpr uint32_t WordCount(uint32_t rows, uint32_t columns) { return (rows * columns + 31) / 32; }
    // The bytes a table's memory must hold.
    static constexpr uint32_t SizeInBytes(uint32_t rows, uint32_t columns) {
        const uint32_t words = WordCount(rows, columns);
        return kHeaderSize + 4 * (words != 0 ? words : 1);
    }

    void ClearAll();

    // Constructs the table in the resource's main memory and clears it.
    static BitTable* Initialize(const qv::Resource& resource, uint32_t rows, uint32_t columns);
    // Deprecated: the memory form of the above.
    static BitTable* Initialize(void* memory, uint32_t rows, uint32_t columns);

    uint32_t GetRows() const { return m_rows; }
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetArraySize() const { return m_arraySize; }
    uint32_t* GetArray() { return m_array; }

    template <typename Archive>
    void Serialize(Archive& archive, uint32_t version) {
        archive & Vy::Serialization::MakeNvp("m_rows", m_rows);
        archive & Vy::Serialization::MakeNvp("m_columns", m_columns);
        archive & Vy::Serialization::MakeNvp("m_arraySize", m_arraySize);
        archive & Vy::Serialization::MakeArrayNvp("m_array", m_array, m_arraySize);
    }

    // Arena callbacks.
    static qv::core::arena::UnfixContextImpl* Unfix(void* object, qv::core::arena::UnfixContextImpl* unfixContext);
    static bool Fixup(void* object, qv::core::arena::ArenaIterator* iterator);
    static void Refix(void* object, uint32_t position, qv::core::arena::ArenaIterator* iterator);
    static bool RegisterFixupCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry);
    static bool RegisterUnfixCallbacks(qv::core::arena::qv_ArenaTypeRegistry* registry);

  private:
    uint32_t m_rows;
    uint32_t m_columns;
    uint32_t m_arraySize;
    uint32_t m_array[1];  // m_arraySize words follow the header in the same block
};
static_assert(sizeof(BitTable) == 16);

}  // namespace qv
