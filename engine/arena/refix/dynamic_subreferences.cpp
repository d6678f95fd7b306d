// Subreference storage of a save.
#include "engine/arena/refix/dynamic_subreferences.h"

#include "engine/core/debug/assert.h"

namespace qv::core::arena {

// Appends a record and a dictionary entry in step, so one index addresses both arrays.
uint32_t DynamicArenaSubreferencesData::AddNewSubreference() {
    QV_ASSERT(m_records.size() == m_dict.size());
    const uint32_t index = m_records.size();
    ArenaSectionSubreferencesRecord record;
    record.Fill(0, 0);
    ArenaDictEntry entry;
    entry.Fill(0, 0, 0, 0, 0, 0);
    // Both arrays reserve before either is extended, so a failed reserve leaves their lengths
    // equal.
    if (!m_records.reserve(index + 1) || !m_dict.reserve(index + 1)) return kAddFailed;
    m_records.push_back(record);
    m_dict.push_back(entry);
    return index;
}

uint32_t DynamicArenaSubreferencesData::Size() const {
    QV_ASSERT(m_records.size() == m_dict.size());
    return m_records.size();
}

// Drops the contents but keeps both storages for later adds.
void DynamicArenaSubreferencesData::clear() {
    m_records.clear();
    m_dict.clear();
}

}  // namespace qv::core::arena
