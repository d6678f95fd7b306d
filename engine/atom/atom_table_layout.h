// The header of a static atom table's buffer, field by byte offset, and the
// unaligned field access the table code uses (a table in an image may start
// at any byte). Values are native order in memory.
#pragma once

#include <cstdint>
#include <cstring>

namespace qv::core::atom::atom_layout {

// Offsets within the 24-byte header. The four references are offsets from
// the header in memory and from the table object in the saved form.
constexpr uint32_t kAtomStrings = 0;
constexpr uint32_t kNextFreeByte = 4;
constexpr uint32_t kAtomStringIndices = 8;
constexpr uint32_t kHashIDArray = 12;
constexpr uint32_t kNumAtomIDs = 16;
constexpr uint32_t kFreeAtomIDs = 18;
constexpr uint32_t kNextAtomID = 20;
constexpr uint32_t kReserved = 22;

inline uint32_t LoadU32(const void* field) {
    uint32_t value;
    std::memcpy(&value, field, 4);
    return value;
}
inline void StoreU32(void* field, uint32_t value) { std::memcpy(field, &value, 4); }
inline int32_t LoadS32(const void* field) {
    int32_t value;
    std::memcpy(&value, field, 4);
    return value;
}
inline void StoreS32(void* field, int32_t value) { std::memcpy(field, &value, 4); }
inline uint16_t LoadU16(const void* field) {
    uint16_t value;
    std::memcpy(&value, field, 2);
    return value;
}
inline void StoreU16(void* field, uint16_t value) { std::memcpy(field, &value, 2); }

}  // namespace qv::core::atom::atom_layout
