// CareerCompareConcrete: the statistics of several players side by side.
// Each player occupies a slot of a cached statbook whose data rows carry
// their type in parameter field 1 and their category in field 2, sorted by
// type and then category; administrative rows "TYPE<t>" (label and view),
// "CATEGORY<t>_<c>" and "CATEGORY<c>" (the fallback) label the groups.
// Counts are valid after a successful load. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/extensions/career/career_statbook_reader.h"

namespace Quib {

class CareerCompareConcrete final : public CareerStatbookReader<CareerCompareConcrete> {
  public:
    explicit CareerCompareConcrete(CareerStatbookConcrete* statbook) : CareerStatbookReader(statbook) {}

    Operation* Load(const char* user, uint32_t slot, CareerCompareCallback* callback) {
        return StartLoad(user, slot, false, callback);
    }
    Operation* Load(const char* user, CareerCompareCallback* callback) {
        return StartLoad(user, GetCurrentSlot(), false, callback);
    }
    void SetSlotUser(const char* name, uint32_t slot) {
        if (m_pStatbook != nullptr) m_pStatbook->SetSlotUser(name, slot);
    }
    Operation* LoadAll(CareerCompareCallback* callback) { return StartLoad(nullptr, 0, true, callback); }
    void ClearSlots() {
        if (m_pStatbook != nullptr) m_pStatbook->ClearSlots();
    }
    uint32_t GetNumTypes() const { return m_uNumTypes; }
    uint32_t GetNumCategories(uint32_t type);
    const char* GetTypeLabel(uint32_t type);
    const char* GetCategoryLabel(uint32_t type, uint32_t category);
    const char* GetTypeView(uint32_t type);
    uint32_t GetRowCount(uint32_t type, uint32_t category);
    // The statbook row of entry `index` of the group, or -1 (reported).
    int32_t FindStatRow(uint32_t type, uint32_t category, uint32_t index);
    const char* GetStatName(uint32_t type, uint32_t category, uint32_t index);
    const char* GetStatLabel(uint32_t type, uint32_t category, uint32_t index);
    const char* GetStatCell(uint32_t type, uint32_t category, uint32_t index, uint32_t slot);
    const char* GetStatCell(uint32_t type, uint32_t category, uint32_t index);

  private:
    void LoadCompleted() override;
    bool CheckType(uint32_t type);
    int32_t Type(uint32_t row) { return m_pStatbook->GetRowParamInt(row, 1); }
    int32_t Category(uint32_t row) { return m_pStatbook->GetRowParamInt(row, 2); }
    const char* AdminLabel(const char* name);

    uint32_t m_uDataRows = 0;
    uint32_t m_uNumTypes = 0;
};

}  // namespace Quib
