// ICareer: the career service as the career adaptor calls it. Loads of a
// spreadsheet, a statbook or a comparison report their end as events
// ("EVENT_CAREER_SPREADSHEET_DOWNLOAD_SUCCESS" ...); the reading operations
// answer from the last load of their kind.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetDataCollectionVector;
class ISetStringVector;

class ICareer : public QuibServiceBase {
  public:
    // A null persona means none (the local user's name at the first load).
    virtual void Initialize(const char* persona) = 0;
    virtual void GetViews(ISetDataCollectionVector* views) = 0;
    virtual void LoadSpreadsheet(const char* statbook) = 0;
    virtual void GetMetaData(ISetDataCollectionVector* columns) = 0;
    virtual int32_t GetRowCount() = 0;
    virtual const char* GetCell(int32_t row, int32_t column) = 0;
    virtual void LoadStatbook(const char* statbook) = 0;
    virtual void GetStats(ISetDataCollectionVector* stats) = 0;
    // The administrative row's label, or null when there is no such row.
    virtual const char* GetAdminParam(const char* name) = 0;
    virtual void InitializeComparison(const char* statbook, int32_t slots) = 0;
    // A null user means the local user.
    virtual void AddComparison(const char* user, int32_t slot) = 0;
    virtual void ExecuteComparison() = 0;
    virtual void GetComparisonTypes(ISetDataCollectionVector* types) = 0;
    virtual void GetComparisonCategories(int32_t type, ISetStringVector* categories) = 0;
    virtual void GetComparisonStats(int32_t slot, int32_t type, int32_t category, ISetDataCollectionVector* stats) = 0;
    virtual int32_t GetComparisonRowCount(int32_t type, int32_t category) = 0;
};
