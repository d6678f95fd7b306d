/*
 * Gives a screen access to career spreadsheets, statbooks and user comparisons. A load gets its
 * object from the career manager, keeps the running operation in m_pCurrentOperation and reports
 * the outcome as an event; afterwards the getters copy the results into the caller's collections.
 * Only one load may run at a time, whichever kind it is. The kinds also share one row count, so it
 * belongs to whatever set it last, and GetStats limits it to the statbook's own rows.
 */
#include "quibinterface/extensions/career/c_career.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/career/career_facade_concrete.h"
#include "quib/users/user_local.h"
#include "quibinterface/trell_api_helper/data_collections.h"

namespace {

using namespace Quib;

// Each kind of load has its own pair of events. The success name is sent by the matching Loaded
// method, the failure name is given to the completion object in the constructor.
constexpr const char kSpreadsheetSuccess[] = "EVENT_CAREER_SPREADSHEET_DOWNLOAD_SUCCESS";
constexpr const char kSpreadsheetFailure[] = "EVENT_CAREER_SPREADSHEET_DOWNLOAD_FAILURE";
constexpr const char kStatsSuccess[] = "EVENT_CAREER_STATS_DOWNLOAD_SUCCESS";
constexpr const char kStatsFailure[] = "EVENT_CAREER_STATS_DOWNLOAD_FAILURE";
constexpr const char kCompareSuccess[] = "EVENT_CAREER_COMPARE_DOWNLOAD_SUCCESS";
constexpr const char kCompareFailure[] = "EVENT_CAREER_COMPARE_DOWNLOAD_FAILURE";

// Null when either the facade or its manager is missing; every caller has to handle that.
CareerManagerConcrete* Manager() {
    CareerFacadeConcrete* facade = CareerFacadeConcrete::GetInstance();
    return facade != nullptr ? facade->GetCareerManager() : nullptr;
}

// The local user's name; reported and empty when there is none.
const char* LocalUserName() {
    Facade* facade = Facade::GetInstance();
    if (!QUIB_CHECK_AS(facade != nullptr && facade->IsLocalUserAvailable(), "facade->IsLocalUserAvailable()",
                       "Local user not available"))
        return "";
    UserLocal* local = GetUserLocal();
    const char* name = local != nullptr ? local->GetLoginName() : nullptr;
    // Never null, because callers hand the result straight to a string copy.
    return name != nullptr ? name : "";
}

// Every code other than kRight and kCentre, unknown ones included, comes out as left.
const char* Alignment(int32_t code) {
    return code == SpreadsheetColumnInfo::kRight ? "right" : code == SpreadsheetColumnInfo::kCentre ? "center" : "left";
}

}  // namespace

// A null answer is a signal and not an error: LoadFailed then sends no event at all.
const char* CareerFailureText(int32_t code) {
    switch (code) {
        case CAREER_FAILURE_NO_STATBOOK:
            return "QUIB_OLD_PLAYER_ERR";
        case CAREER_FAILURE_NOT_VISIBLE:
            return "QUIB_LIMIT_MEMB";
        case CAREER_FAILURE_ERROR:
        case CAREER_FAILURE_BUSY:
        case 3:
        case CAREER_FAILURE_TIMEOUT:
            return "QUIB_ServerErrorOccurred";
        default:
            return nullptr;
    }
}

// The completions are members bound to this object, and loads get their addresses. They must
// therefore outlive a running load.
CCareer::CCareer()
    : m_CompareCompletion(this, &CCareer::CompareLoaded, kCompareFailure),
      m_SpreadsheetCompletion(this, &CCareer::SpreadsheetLoaded, kSpreadsheetFailure),
      m_StatbookCompletion(this, &CCareer::StatbookLoaded, kStatsFailure) {}

CCareer::~CCareer() { Terminate(); }

// A null persona is stored as empty, and the first load then fills in the local user's name
// through FillPersona.
void CCareer::Initialize(const char* persona) {
    StringnCopyTerminated(m_strPersona, persona != nullptr ? persona : "", sizeof m_strPersona);
    m_bInitialized = true;
}

void CCareer::Terminate() {
    // A second call returns here, such as the destructor's after an explicit Terminate.
    if (!m_bInitialized) return;
    m_strPersona[0] = '\0';
    // The load goes first, without an event; then what it was loading.
    RefPtr<Operation> load = m_pCurrentOperation;
    m_pCurrentOperation = nullptr;
    if (load != nullptr) load->Cancel();
    m_pCompare = nullptr;
    m_pSpreadsheet = nullptr;
    m_pStatbook = nullptr;
    m_bInitialized = false;
}

bool CCareer::FillPersona() {
    // An existing name is kept, so the local user's name is looked up only while the persona is
    // empty.
    if (m_strPersona[0] == '\0') StringnCopyTerminated(m_strPersona, LocalUserName(), sizeof m_strPersona);
    return m_strPersona[0] != '\0';
}

// True when a load may start. A refused load is reported here and sends no event, so a screen
// should not wait for one.
bool CCareer::CheckNoOperation() {
    return QUIB_CHECK_AS(m_pCurrentOperation == NULL, "m_pCurrentOperation == NULL",
                         "Can't start a 2nd operation while the first is in progress...");
}

void CCareer::GetViews(ISetDataCollectionVector* views) {
    CareerManagerConcrete* manager = Manager();
    List<CareerView>* list = manager != nullptr ? manager->GetViews() : nullptr;
    // A missing manager or list gives an empty collection, which looks the same to the caller as
    // having no views.
    const int32_t count = list != nullptr ? int32_t(list->GetNumberOfElements()) : 0;
    views->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) {
        CareerView* view = list->GetElementAt(uint32_t(i));
        views->SetUTF8String(i, "name", view->GetName());
        views->SetUTF8String(i, "description", view->GetDescription());
        views->SetUTF8String(i, "style", view->GetStyle());
    }
}

// The one-load check comes before the new object replaces the old: the old
// one may be the object in flight, and dropping it would cancel its load
// without an event and leave the service waiting for it for good.
void CCareer::LoadSpreadsheet(const char* statbook) {
    if (!CheckNoOperation()) return;
    CareerManagerConcrete* manager = Manager();
    m_pSpreadsheet = manager != nullptr ? manager->CreateSpreadsheet(statbook, 1) : nullptr;
    FillPersona();
    // No manager or no room in its cache: the load fails as a server error.
    if (m_pSpreadsheet == nullptr) return LoadFailed(kSpreadsheetFailure, CAREER_FAILURE_ERROR);
    m_pCurrentOperation = m_pSpreadsheet->Load(m_strPersona, &m_SpreadsheetCompletion);
}

// Keeps the order of LoadSpreadsheet: first the check for a running load, then the new statbook,
// then the load with its own completion.
void CCareer::LoadStatbook(const char* statbook) {
    if (!CheckNoOperation()) return;
    CareerManagerConcrete* manager = Manager();
    m_pStatbook = manager != nullptr ? manager->GetStatbook(statbook, 1) : nullptr;
    FillPersona();
    if (m_pStatbook == nullptr) return LoadFailed(kStatsFailure, CAREER_FAILURE_ERROR);
    m_pCurrentOperation = m_pStatbook->Load(m_strPersona, &m_StatbookCompletion);
}

// First of three steps: create the comparison, name a user for each slot with AddComparison, then
// load them with ExecuteComparison. If creation fails the member is null, and the other two steps
// report that and return.
void CCareer::InitializeComparison(const char* statbook, int32_t slots) {
    CareerManagerConcrete* manager = Manager();
    // The test for a positive count comes before the cast; -1 would otherwise turn into 4294967295
    // slots.
    m_pCompare = manager != nullptr && slots > 0 ? manager->CreateCompare(statbook, uint32_t(slots)) : nullptr;
    if (m_pCompare != nullptr) m_pCompare->ClearSlots();
}

void CCareer::AddComparison(const char* user, int32_t slot) {
    if (!QUIB_CHECK_AS(m_pCompare != NULL, "m_pCompare != NULL",
                       "This method should not be called if LoadComparisonViews failed or was not complete"))
        return;
    char name[kPersonaSize];
    // A null user stands for the local user, so a screen can compare that player without knowing
    // the name.
    StringnCopyTerminated(name, user != nullptr ? user : LocalUserName(), sizeof name);
    m_pCompare->SetSlotUser(name, uint32_t(slot));
}

void CCareer::ExecuteComparison() {
    if (!QUIB_CHECK_AS(m_pCompare != NULL, "m_pCompare != NULL",
                       "This method should not be called if LoadComparisonViews failed or was not complete"))
        return;
    if (!CheckNoOperation()) return;
    // One operation covers the whole comparison, so it takes the single load place just like a
    // spreadsheet or statbook.
    m_pCurrentOperation = m_pCompare->LoadAll(&m_CompareCompletion);
}

void CCareer::SpreadsheetLoaded(CareerSpreadsheetConcrete* spreadsheet) {
    // Cleared before the event goes out: a handler that starts the next load right away would
    // otherwise be refused by CheckNoOperation. The counts are stored before the event too, so the
    // handler can read cells at once.
    m_pCurrentOperation = nullptr;
    m_iRowCount = spreadsheet->GetRowCount();
    m_columnCount = spreadsheet->GetColumnCount();
    SendEvent(kSpreadsheetSuccess);
}

void CCareer::StatbookLoaded(CareerStatbookConcrete* statbook) {
    m_pCurrentOperation = nullptr;
    // Replaces the row count a spreadsheet load may have left; the column count is not touched.
    m_iRowCount = int32_t(statbook->GetRowCount());
    SendEvent(kStatsSuccess);
}

// Sets no row count, since that depends on the type and category and is fetched in
// GetComparisonStats.
void CCareer::CompareLoaded(CareerCompareConcrete*) {
    m_pCurrentOperation = nullptr;
    SendEvent(kCompareSuccess);
}

// Also called directly by the load methods when there is no object to load, so the screen gets the
// same failure event as for a load that broke off later.
void CCareer::LoadFailed(const char* failureEvent, int32_t code) {
    m_pCurrentOperation = nullptr;
    if (const char* text = CareerFailureText(code)) SendEvent(failureEvent, text);
}

void CCareer::GetMetaData(ISetDataCollectionVector* columns) {
    if (!QUIB_CHECK_AS(m_pSpreadsheet != NULL, "m_pSpreadsheet != NULL",
                       "This method should not be called if LoadSpreadsheet failed or was not complete"))
        return;
    // One entry more than there are columns: with 3 columns, entries 0 to 2 describe them and
    // entry 3 holds the values for the whole sheet. Readers must not treat the last entry as a
    // column.
    columns->SetNumEntries(m_columnCount + 1);
    for (int32_t i = 0; i < m_columnCount; ++i) {
        SpreadsheetColumnInfo info;
        m_pSpreadsheet->GetColumnInfo(info, i);
        columns->SetUTF8String(i, "alignment", Alignment(info.m_eAlignment));
        columns->SetUTF8String(i, "type", info.m_eDataType == SpreadsheetColumnInfo::kNumeric ? "number" : "string");
        columns->SetInt32(i, "style", info.m_iWidth);
        columns->SetInt32(i, "width", info.m_iWidth);
        columns->SetUTF8String(i, "header", m_pSpreadsheet->GetColumnHeader(i));
    }
    columns->SetInt32(m_columnCount, "usercolumn", m_pSpreadsheet->GetUserColumn());
    columns->SetInt32(m_columnCount, "staticcolumns", m_pSpreadsheet->GetStaticColumns());
    columns->SetInt32(m_columnCount, "visiblerows", m_pSpreadsheet->GetVisibleRows());
    columns->SetUTF8String(m_columnCount, "nodata", m_pSpreadsheet->GetNoDataText());
}

const char* CCareer::GetCell(int32_t row, int32_t column) {
    if (!QUIB_CHECK_AS(m_pSpreadsheet != NULL, "m_pSpreadsheet != NULL",
                       "This method should not be called if the LoadSpreadsheet failed or was not complete"))
        return "";
    // The column count is the one stored by the last successful spreadsheet load, so before that
    // no column passes.
    if (!QUIB_CHECK_AS(column >= 0 && column < m_columnCount, "column >= 0 && column < m_columnCount",
                       "Attempting to get a row of data with invalid start/endColumn values"))
        return "";
    if (!QUIB_CHECK_AS(row >= 0 && row < GetRowCount(), "row >= 0 && row < GetRowCount()",
                       "Attempting to get a row of data with an invalid row"))
        return "";
    // The spreadsheet answers empty for a row the shared count has but it has not.
    return m_pSpreadsheet->GetCell(row, column);
}

void CCareer::GetStats(ISetDataCollectionVector* stats) {
    if (!QUIB_CHECK_AS(m_pStatbook != NULL, "m_pStatbook != NULL",
                       "This method should not be called if LoadStatbook failed or was not complete"))
        return;
    // Never past the statbook's own data rows, whatever load set the count.
    const int32_t own = int32_t(m_pStatbook->GetRowCount());
    // With a shared count of 12 and 8 own rows this gives 8; with a shared count of 5 it gives 5.
    const int32_t rows = m_iRowCount < own ? m_iRowCount : own;
    stats->SetNumEntries(rows);
    const uint32_t slot = m_pStatbook->GetCurrentSlot();
    // Until the current slot has a positive status the names and descriptions are still listed,
    // but each data field is empty.
    const bool ready = LobbyStatbookStatus(m_pStatbook->GetLobbyStatbook(), int32_t(slot)) > 0;
    for (int32_t i = 0; i < rows; ++i) {
        stats->SetUTF8String(i, "name", m_pStatbook->GetRowName(uint32_t(i)));
        stats->SetUTF8String(i, "description", m_pStatbook->GetRowLabel(uint32_t(i)));
        stats->SetUTF8String(i, "data", ready ? m_pStatbook->GetCell(uint32_t(i), slot) : "");
    }
}

// The value of a parameter is the label of the admin row with that name. Null means either no
// statbook or no such row.
const char* CCareer::GetAdminParam(const char* name) {
    if (m_pStatbook == nullptr) return nullptr;
    const int32_t row = m_pStatbook->FindAdminRow(name);
    return row >= 0 ? m_pStatbook->GetRowLabel(uint32_t(row)) : nullptr;
}

// Without a comparison the collection is set to zero entries, so old content does not stay behind.
void CCareer::GetComparisonTypes(ISetDataCollectionVector* types) {
    const int32_t count = m_pCompare != nullptr ? int32_t(m_pCompare->GetNumTypes()) : 0;
    types->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) {
        types->SetUTF8String(i, "label", m_pCompare->GetTypeLabel(uint32_t(i)));
        types->SetUTF8String(i, "view", m_pCompare->GetTypeView(uint32_t(i)));
    }
}

void CCareer::GetComparisonCategories(int32_t type, ISetStringVector* categories) {
    // Here a missing comparison leaves the caller's vector as it came in, unlike in
    // GetComparisonTypes.
    if (m_pCompare == nullptr) return;
    const int32_t count = int32_t(m_pCompare->GetNumCategories(uint32_t(type)));
    categories->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i)
        categories->SetString(i, m_pCompare->GetCategoryLabel(uint32_t(type), uint32_t(i)));
}

void CCareer::GetComparisonStats(int32_t slot, int32_t type, int32_t category, ISetDataCollectionVector* stats) {
    if (!QUIB_CHECK_AS(m_pCompare != NULL, "m_pCompare != NULL",
                       "This method should not be called if ExecuteComparison failed or was not complete"))
        return;
    // Overwrites the shared row count, so rows tested against it afterwards are measured by this
    // category until another load or call sets it.
    m_iRowCount = int32_t(m_pCompare->GetRowCount(uint32_t(type), uint32_t(category)));
    stats->SetNumEntries(m_iRowCount);
    for (int32_t i = 0; i < m_iRowCount; ++i) {
        stats->SetUTF8String(i, "name", m_pCompare->GetStatName(uint32_t(type), uint32_t(category), uint32_t(i)));
        stats->SetUTF8String(i, "description",
                             m_pCompare->GetStatLabel(uint32_t(type), uint32_t(category), uint32_t(i)));
        // Only this field depends on the slot. To show two users side by side, call once for each
        // slot and match the rows by index.
        stats->SetUTF8String(i, "data",
                             m_pCompare->GetStatCell(uint32_t(type), uint32_t(category), uint32_t(i), uint32_t(slot)));
    }
}

// Leaves the shared row count alone, so it can be asked at any time without disturbing GetStats or
// GetCell.
int32_t CCareer::GetComparisonRowCount(int32_t type, int32_t category) {
    return m_pCompare != nullptr ? int32_t(m_pCompare->GetRowCount(uint32_t(type), uint32_t(category))) : 0;
}
