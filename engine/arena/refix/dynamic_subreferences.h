// qv::core::arena::DynamicArenaSubreferencesData: the subreferences that a
// save creates, one record and one dictionary entry each, in two arrays of
// always equal length. The arrays move when they grow, so whoever points at
// them (the subreferences section during a save) re-reads them after an add.
#pragma once

#include <cstdint>

#include "engine/arena/format/arena_dict_entry.h"
#include "engine/arena/refix/simple_vector.h"

namespace qv::core::arena {

class DynamicArenaSubreferencesData {
  public:
    static constexpr uint32_t kAddFailed = 0xFFFFFFFF;

    explicit DynamicArenaSubreferencesData(IResourceAllocator* allocator)
        : m_records(allocator, 0), m_dict(allocator, 0) {}

    // Index of a new zeroed record and entry; kAddFailed when memory fails.
    uint32_t AddNewSubreference();
    uint32_t Size() const;
    void clear();

    ArenaSectionSubreferencesRecord* Records() { return m_records.data(); }
    ArenaDictEntry* Dict() { return m_dict.data(); }
    const SimpleVector<ArenaSectionSubreferencesRecord>& RecordArray() const { return m_records; }
    const SimpleVector<ArenaDictEntry>& DictArray() const { return m_dict; }

  private:
    SimpleVector<ArenaSectionSubreferencesRecord> m_records;
    SimpleVector<ArenaDictEntry> m_dict;
};

}  // namespace qv::core::arena
