// CCareer: the career service. It keeps the player's persona, at most one
// load at a time, and the last spreadsheet, statbook and comparison; the
// three loads share one row count (the last load's), and each reading
// operation also keeps within its own table's rows. Terminating drops the
// objects and cancels a load without an event. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/extensions/career/career_callbacks.h"
#include "quib/extensions/career/career_compare_concrete.h"
#include "quib/extensions/career/career_spreadsheet_concrete.h"
#include "quib/extensions/career/career_statbook_concrete.h"
#include "quibinterface/extensions/career/i_career.h"

class CCareer final : public ICareer {
  public:
    static constexpr uint32_t kPersonaSize = 13;

    CCareer();
    ~CCareer() override;

    void Terminate() override;
    void Initialize(const char* persona) override;
    void GetViews(ISetDataCollectionVector* views) override;
    void LoadSpreadsheet(const char* statbook) override;
    void GetMetaData(ISetDataCollectionVector* columns) override;
    int32_t GetRowCount() override { return m_iRowCount; }
    const char* GetCell(int32_t row, int32_t column) override;
    void LoadStatbook(const char* statbook) override;
    void GetStats(ISetDataCollectionVector* stats) override;
    const char* GetAdminParam(const char* name) override;
    void InitializeComparison(const char* statbook, int32_t slots) override;
    void AddComparison(const char* user, int32_t slot) override;
    void ExecuteComparison() override;
    void GetComparisonTypes(ISetDataCollectionVector* types) override;
    void GetComparisonCategories(int32_t type, ISetStringVector* categories) override;
    void GetComparisonStats(int32_t slot, int32_t type, int32_t category, ISetDataCollectionVector* stats) override;
    int32_t GetComparisonRowCount(int32_t type, int32_t category) override;

    bool IsInitialized() const { return m_bInitialized; }
    const char* GetPersona() const { return m_strPersona; }
    bool IsLoading() const { return m_pCurrentOperation != nullptr; }

    // The load completions (success with the loaded object, failure code).
    void SpreadsheetLoaded(Quib::CareerSpreadsheetConcrete* spreadsheet);
    void StatbookLoaded(Quib::CareerStatbookConcrete* statbook);
    void CompareLoaded(Quib::CareerCompareConcrete* compare);
    void LoadFailed(const char* failureEvent, int32_t code);

  private:
    template <class Loaded>
    class Completion final : public Quib::CareerCallback<Loaded> {
      public:
        using Success = void (CCareer::*)(Loaded*);
        Completion(CCareer* owner, Success success, const char* failureEvent)
            : m_pOwner(owner), m_Success(success), m_strFailureEvent(failureEvent) {}
        void CareerLoadSuccess(Loaded* loaded) override { (m_pOwner->*m_Success)(loaded); }
        void CareerLoadFailure(int32_t code) override { m_pOwner->LoadFailed(m_strFailureEvent, code); }

      private:
        CCareer* m_pOwner;
        Success m_Success;
        const char* m_strFailureEvent;
    };

    // Empty persona: the local user's name from now on.
    bool FillPersona();
    bool CheckNoOperation();

    Completion<Quib::CareerCompareConcrete> m_CompareCompletion;
    Completion<Quib::CareerSpreadsheetConcrete> m_SpreadsheetCompletion;
    Completion<Quib::CareerStatbookConcrete> m_StatbookCompletion;
    char m_strPersona[kPersonaSize] = {};
    Quib::RefPtr<Quib::Operation> m_pCurrentOperation;
    Quib::RefPtr<Quib::CareerCompareConcrete> m_pCompare;
    Quib::RefPtr<Quib::CareerSpreadsheetConcrete> m_pSpreadsheet;
    Quib::RefPtr<Quib::CareerStatbookConcrete> m_pStatbook;
    int32_t m_iRowCount = 0;
    int32_t m_columnCount = 0;
    bool m_bInitialized = false;
};

// The text of a load's failure code ("QUIB_OLD_PLAYER_ERR" ...), or null
// for codes that send no event.
const char* CareerFailureText(int32_t code);
