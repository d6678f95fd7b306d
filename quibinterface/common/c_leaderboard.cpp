// The leaderboard service: catalogue, download, spreadsheet reads and sort,
// and the list requests of the current leaderboard.
#include "quibinterface/common/c_leaderboard.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

// Shared by the catalogue reads, which all depend on m_pCatalogue being set.
constexpr const char kNoCatalogueMessage[] =
    "This method should not be called if the LeaderboardCategoryDownload failed or was not complete";

// The cast keeps a null manager null, so callers need a single test.
StatsManager* GetStats() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? static_cast<StatsManager*>(facade->GetStatsManager()) : nullptr;
}

// Null for a null list or an index out of range: a list of 3 accepts 0 to 2, while 3 and -1 give
// null. Taking a null list lets lookups be chained without a test at each level.
template <class T>
T* ElementAt(List<T>* list, int32_t index) {
    if (list == nullptr || index < 0 || static_cast<uint32_t>(index) >= list->GetNumberOfElements()) return nullptr;
    return list->GetElementAt(static_cast<uint32_t>(index));
}

// Cancelled operations call nobody back.
void CancelOperation(RefPtr<Operation>& slot) {
    // The slot is emptied before Cancel, so code reached from Cancel finds no running operation
    // there, and the local reference keeps the object alive until Cancel returns.
    if (slot == nullptr) return;
    RefPtr<Operation> operation = slot;
    slot = nullptr;
    operation->Cancel();
}

}  // namespace

CLeaderboard::~CLeaderboard() { Terminate(); }


// m_pDownload is the spreadsheet read. m_pCurrentOperation is shared by the catalogue download and
// the list, online and Cpl requests.
void CLeaderboard::DropOperation() {
    CancelOperation(m_pDownload);
    CancelOperation(m_pCurrentOperation);
}

// Leaves m_pCatalogue alone, so an Initialize whose download fails keeps the earlier catalogue.
// Cancelling comes first, so no running read can fill the fields again after they are cleared.
void CLeaderboard::DropLeaderboardState() {
    DropOperation();
    m_pCurrentLeaderboard = nullptr;
    m_pLeaderboardSpreadSheet = nullptr;
    m_iRowCount = 0;
    m_columnCount = 0;
    m_iSortColumn = 0;
    m_bSortToggle = false;
}

// Returns true only for the setup set, whose catalogue is taken from the statistics manager at
// once. Any other view returns false, and the caller waits for the success or failure event. If
// the download cannot start, the failure event is sent before the return.
bool CLeaderboard::Initialize(const char* viewName) {
    DropLeaderboardState();
    StatsManager* stats = GetStats();
    if (viewName == nullptr || StringCompare(viewName, StatsManagerConcrete::kSetupSetName) != 0) {
        PrintText("Loading Leaderboard of View [%s] ...\n", viewName != nullptr ? viewName : "");
        if (stats != nullptr && viewName != nullptr) m_pCurrentOperation = stats->DownloadLeaderboardInfo(viewName, this);
        // Without a statistics manager or a started download the view cannot come.
        if (m_pCurrentOperation == nullptr) {
            // Set on failure too, and before the event, because Terminate does nothing while the
            // flag is false.
            m_bInitialized = true;
            SendEvent("EVENT_LEADERBOARD_INIT_FAILURE");
            return false;
        }
    } else if (stats != nullptr) {
        m_pCatalogue = stats->GetLeaderboardInfo();
    }
    m_bInitialized = true;
    return m_pCurrentOperation == nullptr;
}

void CLeaderboard::Terminate() {
    if (!m_bInitialized) return;
    DropLeaderboardState();
    m_pCatalogue = nullptr;
    m_bInitialized = false;
}

// The operation is released before the event, so a request that a handler starts in response is
// not wiped out afterwards. The other result callbacks keep this order.
void CLeaderboard::LeaderboardInfoDownloadSuccess(LeaderboardInfo* info) {
    m_pCatalogue = info;
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_LEADERBOARD_INIT_SUCCESS");
}

void CLeaderboard::LeaderboardInfoDownloadFailure(int32_t) {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_LEADERBOARD_INIT_FAILURE");
}

// May return null after the failed check; GetLeaderboards tests for it and ElementAt accepts it.
List<LeaderboardCategory>* CLeaderboard::Leaderboards() {
    List<LeaderboardCategory>* pLeaderboards = m_pCatalogue != nullptr ? m_pCatalogue->GetCategories() : nullptr;
    QUIB_CHECK(pLeaderboards != NULL, kNoCatalogueMessage);
    return pLeaderboards;
}

LeaderboardIndex* CLeaderboard::IndexAt(int32_t leaderboard, int32_t index) {
    LeaderboardCategory* category = ElementAt(Leaderboards(), leaderboard);
    return category != nullptr ? ElementAt(category->GetIndexes(), index) : nullptr;
}

// Walks category, index, then variation, all zero-based: (2, 0, 1) is the second leaderboard in
// the first index of the third category. A miss at any level gives null.
Leaderboard* CLeaderboard::VariationAt(int32_t leaderboard, int32_t index, int32_t variation) {
    LeaderboardIndex* entry = IndexAt(leaderboard, index);
    return entry != nullptr ? ElementAt(entry->GetLeaderboards(), variation) : nullptr;
}

void CLeaderboard::GetLeaderboards(ISetStringVector* out) {
    List<LeaderboardCategory>* list = Leaderboards();
    // The output is left untouched without a catalogue, so the caller sees no entry count of zero.
    if (list == nullptr) return;
    const int32_t count = static_cast<int32_t>(list->GetNumberOfElements());
    out->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) out->SetString(i, list->GetElementAt(static_cast<uint32_t>(i))->GetName());
}

void CLeaderboard::GetIndices(int32_t leaderboard, ISetStringVector* out) {
    LeaderboardCategory* category = ElementAt(Leaderboards(), leaderboard);
    List<LeaderboardIndex>* pCategories = category != nullptr ? category->GetIndexes() : nullptr;
    // The check's result doubles as the guard: an unknown leaderboard number ends here just as a
    // missing catalogue does.
    if (!QUIB_CHECK(pCategories != NULL, kNoCatalogueMessage)) return;
    const int32_t count = static_cast<int32_t>(pCategories->GetNumberOfElements());
    out->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i)
        out->SetString(i, pCategories->GetElementAt(static_cast<uint32_t>(i))->GetName());
}

void CLeaderboard::GetVariations(int32_t leaderboard, int32_t index, ISetDataCollectionVector* out) {
    LeaderboardIndex* entry = IndexAt(leaderboard, index);
    List<Leaderboard>* pCategories = entry != nullptr ? entry->GetLeaderboards() : nullptr;
    if (!QUIB_CHECK(pCategories != NULL, kNoCatalogueMessage)) return;
    const int32_t count = static_cast<int32_t>(pCategories->GetNumberOfElements());
    out->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) {
        Leaderboard* variation = pCategories->GetElementAt(static_cast<uint32_t>(i));
        // Room for two characters and the terminator. Zeroed, so it reads as an empty string if
        // GetParameter writes nothing.
        char country[3] = {};
        variation->GetParameter(country, sizeof country);
        out->SetUTF8String(i, "name", variation->GetName());
        out->SetUTF8String(i, "country", country);
    }
}

// Starts the read that LeaderboardDownloadSuccess or LeaderboardDownloadFailure ends. Any earlier
// read is cancelled even when the new choice turns out to be invalid.
void CLeaderboard::LoadLeaderboard(int32_t leaderboard, int32_t index, int32_t variation) {
    // The rows of a read that began before this ask may predate a result
    // counted since: the read starts anew (the handle reads one at a time).
    CancelOperation(m_pDownload);
    // Testing the catalogue first avoids the failed check in Leaderboards; here a missing
    // catalogue is an ordinary failure event.
    Leaderboard* chosen = m_pCatalogue != nullptr ? VariationAt(leaderboard, index, variation) : nullptr;
    if (chosen == nullptr) {
        SendEvent("EVENT_LEADERBOARD_DOWNLOAD_FAILURE");
        return;
    }
    // Reached only with a valid choice, so a failed lookup keeps the previous leaderboard and
    // spreadsheet. From here on, reads are refused until the new rows arrive.
    m_pLeaderboardSpreadSheet = nullptr;
    m_pCurrentLeaderboard = chosen;
    PrintText("Loading Leaderboard %s (%d)...", chosen->GetName(), chosen->IsBuddyLeaderboard() ? 1 : 0);
    m_pDownload = chosen->Download(this);
    if (m_pDownload == nullptr) SendEvent("EVENT_LEADERBOARD_DOWNLOAD_FAILURE");
}

void CLeaderboard::LeaderboardDownloadSuccess(void*, SpreadsheetLeaderboard* spreadsheet) {
    m_pDownload = nullptr;
    m_pLeaderboardSpreadSheet = spreadsheet;
    m_iRowCount = spreadsheet != nullptr ? spreadsheet->GetRowCount() : 0;
    m_columnCount = spreadsheet != nullptr ? spreadsheet->GetColumnCount() : 0;
    // Sorting starts afresh for the new rows, which stay in the order delivered until SortData is
    // called.
    m_iSortColumn = 0;
    m_bSortToggle = true;
    SendEvent("EVENT_LEADERBOARD_DOWNLOAD_SUCCESS");
}

void CLeaderboard::LeaderboardDownloadFailure(void*, int32_t code) {
    m_pDownload = nullptr;
    // Only the no-friends code gets its own text, so the scripts can tell it from other failures,
    // which send an empty string.
    SendEvent("EVENT_LEADERBOARD_DOWNLOAD_FAILURE", code == kNoFriendsCode ? "NO_FRIENDS" : "");
}

// The reads call this before they touch the spreadsheet or trust m_columnCount, which can keep its
// old value while a new download runs.
bool CLeaderboard::CheckSpreadsheet() {
    return QUIB_CHECK(m_pLeaderboardSpreadSheet != NULL,
                      "This method should not be called if the LoadLeaderboard failed or was not complete");
}

void CLeaderboard::GetMetaData(ISetDataCollectionVector* out) {
    if (!CheckSpreadsheet()) return;
    out->SetNumEntries(m_columnCount);
    for (int32_t i = 0; i < m_columnCount; ++i) {
        SpreadsheetColumnInfo column;
        m_pLeaderboardSpreadSheet->GetColumnInfo(column, i);
        // Any alignment other than right or centre is reported as left, and any data type other
        // than numeric as a string.
        const char* alignment = column.m_eAlignment == SpreadsheetColumnInfo::kRight    ? "right"
                                : column.m_eAlignment == SpreadsheetColumnInfo::kCentre ? "center"
                                                                                        : "left";
        out->SetUTF8String(i, "alignment", alignment);
        out->SetUTF8String(i, "type", column.m_eDataType == SpreadsheetColumnInfo::kNumeric ? "number" : "string");
        out->SetInt32(i, "style", column.m_iWidth);
        out->SetInt32(i, "width", column.m_iWidth);
        out->SetUTF8String(i, "header", m_pLeaderboardSpreadSheet->GetColumnName(i));
        out->SetUTF8String(i, "description", m_pLeaderboardSpreadSheet->GetColumnDescription(i));
    }
}

// Never returns null: a missing spreadsheet, an index out of range and an empty cell all give an
// empty string. With 5 columns, 0 to 4 are accepted.
const char* CLeaderboard::GetCell(int32_t row, int32_t column) {
    if (!CheckSpreadsheet()) return "";
    if (!QUIB_CHECK(column >= 0 && column < m_columnCount,
                    "Attempting to get a row of data with invalid start/endColumn values"))
        return "";
    if (!QUIB_CHECK(row >= 0 && row < GetRowCount(), "Attempting to get a row of data with an invalid row"))
        return "";
    const char* cell = m_pLeaderboardSpreadSheet->GetCell(row, column);
    return cell != nullptr ? cell : "";
}

// Reads the special row kOwnRow, which does not go through the row range check in GetCell. The
// output has one entry per column, with null cells turned into empty strings.
void CLeaderboard::GetUserRow(ISetStringVector* out) {
    if (!CheckSpreadsheet()) return;
    out->SetNumEntries(m_columnCount);
    for (int32_t i = 0; i < m_columnCount; ++i) {
        const char* cell = m_pLeaderboardSpreadSheet->GetCell(SpreadsheetLeaderboard::kOwnRow, i);
        out->SetString(i, cell != nullptr ? cell : "");
    }
}

// The same column again reverses the order; a new column starts with the toggle set. After a
// download, SortData(2) calls Sort(2, false) and a second SortData(2) calls Sort(2, true).
// SortData(0) passes true at once, because column 0 already counts as the current one.
void CLeaderboard::SortData(int32_t column) {
    if (column == m_iSortColumn) {
        m_bSortToggle = !m_bSortToggle;
    } else {
        m_iSortColumn = column;
        m_bSortToggle = true;
    }
    // The toggle has changed by now even without a spreadsheet; the next successful download
    // resets it.
    if (!CheckSpreadsheet()) return;
    m_pLeaderboardSpreadSheet->Sort(m_iSortColumn, !m_bSortToggle);
}

bool CLeaderboard::IsFriendLeaderboard() {
    return m_pCurrentLeaderboard != nullptr && m_pCurrentLeaderboard->IsBuddyLeaderboard();
}

// List requests go through a leaderboard object, so the very first variation stands in when none
// has been loaded. A current choice is kept. An empty catalogue still leaves null, which is why
// the callers test again.
void CLeaderboard::ChooseDefaultLeaderboard() {
    if (m_pCurrentLeaderboard != nullptr || m_pCatalogue == nullptr) return;
    m_pCurrentLeaderboard = VariationAt(0, 0, 0);
}

void CLeaderboard::LoadFriendBlockList(int32_t kind) {
    ChooseDefaultLeaderboard();
    if (m_pCurrentLeaderboard == nullptr) return;
    // Emptied so that text from an earlier request is not left behind. The buffer is a member, so
    // it outlives this call while the request runs.
    m_strList[0] = '\0';
    m_pCurrentOperation = m_pCurrentLeaderboard->LoadList(this, kind, m_strList);
}

// Unlike LoadFriendBlockList, this picks no default: without a current leaderboard it returns and
// sends no event.
void CLeaderboard::ClearFriendBlockList(int32_t kind) {
    if (m_pCurrentLeaderboard == nullptr) return;
    m_strList[0] = '\0';
    m_pCurrentOperation = m_pCurrentLeaderboard->ClearList(this, kind);
}

// Also needs a leaderboard chosen earlier. The answer comes as one of three events: online,
// offline or failure.
void CLeaderboard::UsersOnlineCheck(const char* names) {
    if (m_pCurrentLeaderboard == nullptr) return;
    m_pCurrentOperation = m_pCurrentLeaderboard->CheckUserOnline(this, names);
}

// Falls back to the default leaderboard as LoadFriendBlockList does, and returns silently if there
// is still none.
void CLeaderboard::LoadCPLeaderboard(const char* text) {
    ChooseDefaultLeaderboard();
    if (m_pCurrentLeaderboard == nullptr) return;
    m_pCurrentOperation = m_pCurrentLeaderboard->LoadCpl(this, text);
}

// The event carries no text; the buffer handed to LoadList is m_strList.
void CLeaderboard::LeaderboardLoadListSuccess() {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_LOAD_LIST_SUCCESS");
}

void CLeaderboard::LeaderboardLoadListFailure(int32_t) {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_LOAD_LIST_FAILURE");
}

void CLeaderboard::LeaderboardClearListSuccess() {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_CLEAR_LIST_SUCCESS");
}

void CLeaderboard::LeaderboardClearListFailure(int32_t) {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_CLEAR_LIST_FAILURE");
}

void CLeaderboard::LeaderboardUserOnline() {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_USERS_ONLINE");
}

// Offline is a valid answer to UsersOnlineCheck and has its own event, apart from a check that
// failed.
void CLeaderboard::LeaderboardUserOffline() {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_USERS_OFFLINE");
}

void CLeaderboard::LeaderboardUserOnlineFailure() {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_USERS_FAILURE");
}

void CLeaderboard::LeaderboardCplLoaded(const char* text) {
    m_pCurrentOperation = nullptr;
    // The loaded text travels in the event itself, with null sent as an empty string.
    SendEvent("EVENT_LOAD_CPL_SUCCESS", text != nullptr ? text : "");
}

void CLeaderboard::LeaderboardCplFailure() {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_LOAD_CPL_FAILURE");
}
