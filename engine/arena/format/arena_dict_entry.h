// A dictionary entry (24 bytes) and a subreference record (8 bytes), kept in
// their stored byte layout in memory too and accessed field by field.
//
// In an image `ptr` is a position; in a live arena it is the reference-table
// handle whose slot holds the object's address (0 for a null object), so the
// entry keeps its 24 bytes on every target.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/le_field.h"

namespace qv::core::arena {

class ArenaDictEntry {
  public:
    enum Field : uint32_t { kPtr = 0, kReloc = 4, kSize = 8, kAlignment = 12, kTypeIndex = 16, kTypeId = 20 };
    static constexpr uint32_t kNoTypeIndex = 0xFFFFFFFF;

    uint32_t Get(Field field) const { return LoadU32(m_bytes + field); }
    void Set(Field field, uint32_t value) { StoreU32(m_bytes + field, value); }

    uint32_t GetPtr() const { return Get(kPtr); }
    uint32_t GetReloc() const { return Get(kReloc); }
    uint32_t GetSize() const { return Get(kSize); }
    uint32_t GetAlignment() const { return Get(kAlignment); }
    uint32_t GetTypeIndex() const { return Get(kTypeIndex); }
    uint32_t GetTypeId() const { return Get(kTypeId); }

    void Fill(uint32_t ptr, uint32_t reloc, uint32_t size, uint32_t alignment, uint32_t typeIndex, uint32_t typeId) {
        Set(kPtr, ptr);
        Set(kReloc, reloc);
        Set(kSize, size);
        Set(kAlignment, alignment);
        Set(kTypeIndex, typeIndex);
        Set(kTypeId, typeId);
    }

  private:
    uint8_t m_bytes[kDictEntrySize];
};
static_assert(sizeof(ArenaDictEntry) == kDictEntrySize && alignof(ArenaDictEntry) == 1);

class ArenaSectionSubreferencesRecord {
  public:
    uint32_t GetObjectId() const { return LoadU32(m_bytes); }
    uint32_t GetOffset() const { return LoadU32(m_bytes + 4); }
    void Fill(uint32_t objectId, uint32_t offset) {
        StoreU32(m_bytes, objectId);
        StoreU32(m_bytes + 4, offset);
    }

  private:
    uint8_t m_bytes[kSubreferenceRecordSize];
};
static_assert(sizeof(ArenaSectionSubreferencesRecord) == kSubreferenceRecordSize);

}  // namespace qv::core::arena
