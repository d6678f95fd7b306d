// The watcher's gamecast service; see gamecast_impl.h.
#include "quibinterface/extensions/gamecast/gamecast_impl.h"

#include "pellnet/pellnet_api.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/gamecast/gamecast_facade_concrete.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using Quib::PrintText;

namespace {

// Turns searches into a table of rows that the scripts address by index, and routes the manager's
// updates to those rows. Initialize registers the observer and publishes the adaptor the rows send
// through. A search empties the table and starts one operation; SearchSuccess fills the rows, and
// subscribing by index then lets updates in, matched by the game's ident. Terminate takes this
// apart again. The update value count, read in the constructor, sizes each row's array.
constexpr uint32_t kGmst = PELL_FOURCC('G', 'M', 'S', 'T');
// Includes the terminator, so a configured text has room for 31 characters.
constexpr uint32_t kSearchTextSize = 32;
// Room for 7 characters and the terminator in each field of the ranking search text.
constexpr uint32_t kFieldSize = 8;

// Null while the core is not available; the helpers below then treat keys as missing.
Quib::Dictionary* Configuration() {
    return Quib::Facade::IsQuibAvailable() ? Quib::Facade::GetInstance()->GetDictionaryCollection() : nullptr;
}

bool HasKey(const char* key) {
    Quib::Dictionary* configuration = Configuration();
    return configuration != nullptr && configuration->KeyExists(key);
}

int32_t ConfiguredInteger(const char* key, const char* warning) {
    if (!HasKey(key)) {
        QUIB_WARN("KeyExists", "%s", warning);
        return 0;
    }
    // The dictionary needs no null test here, because HasKey has just found the key in it.
    return Configuration()->GetInteger(key, 0);
}

// Taking the array by reference keeps `sizeof out` at 32; a plain pointer would give the pointer's
// size. The fallback is copied first so that `out` holds text even without a dictionary.
void ConfiguredString(const char* key, const char* fallback, char (&out)[kSearchTextSize]) {
    Quib::StringnCopyTerminated(out, fallback, sizeof out);
    if (Quib::Dictionary* configuration = Configuration()) configuration->GetString(key, fallback, out, sizeof out);
}

// The custom flags and mask of every search, as the server configuration names them.
struct CustomFilter {
    // Built anew for each search, so a changed configuration applies from the next one. The casts
    // keep the bits: a configured -1 becomes 0xFFFFFFFF.
    CustomFilter()
        : flags(uint32_t(ConfiguredInteger("QUIB_GCAST_CUSTOM_FLAGS",
                                           "QUIB_GCAST_CUSTOM_FLAGS not found.  Using default value of 0 (unused)."))),
          mask(uint32_t(ConfiguredInteger("QUIB_GCAST_CUSTOM_MASK",
                                          "QUIB_GCAST_CUSTOM_MASK not found.  Using default value of 0 (unused)."))) {}
    uint32_t flags;
    uint32_t mask;
};

}  // namespace

CGamecast::CGamecast() {
    // Gives each row its own position; with the default index of 0, every row's events would point
    // the scripts to row 0.
    for (uint32_t i = 0; i < MAX_SEARCH_RESULTS; ++i) m_aEntries[i].SetIndex(int32_t(i));
    Quib::GamecastFacadeConcrete* facade = Quib::GamecastFacadeConcrete::GetInstance();
    // Must be known before the first SetGame, which sizes a row's array by it. Without a facade
    // the static keeps the value it had.
    if (facade != nullptr) s_uNumUpdateValues = facade->GetGamecastGameParameters()->m_uNumBroadcastValues;
}

CGamecast::~CGamecast() {
    Terminate();
    // Cleared only if it is this service's own adaptor, so that one published by another instance
    // survives. The rows are destroyed after this body and find either that one or null, which
    // SendUpdateEvent checks for.
    if (s_pAdaptor != nullptr && s_pAdaptor == GetAdaptor()) s_pAdaptor = nullptr;
}

void CGamecast::CancelSearch() {
    if (m_pSearch == nullptr) return;
    // SearchFailure clears m_pSearch, so this extra reference keeps the operation alive if the
    // cancel calls it.
    Quib::RefPtr<Quib::Operation> search = m_pSearch;
    search->Cancel();
    m_pSearch = nullptr;
}

void CGamecast::Initialize() {
    Quib::GamecastManager* manager = GetGamecastCoreManager();
    // Without a manager nothing is registered and m_bInitialized stays false, so a later Terminate
    // has nothing to undo.
    if (!QUIB_CHECK(manager != NULL, "Gamecast core manager not created yet")) return;
    manager->AddObserver(this);
    s_pAdaptor = GetAdaptor();
    m_bInitialized = true;
    Quib::LogTelemetryEvent(kGmst, PELL_FOURCC('V', 'I', 'E', 'W'), "");
}

void CGamecast::Terminate() {
    if (!m_bInitialized) return;
    Quib::GamecastManager* manager = GetGamecastCoreManager();
    // The observer goes first, so that no update reaches a row while the loop below takes it
    // apart.
    if (QUIB_CHECK(manager != NULL, "Gamecast core manager already destroyed")) manager->RemoveObserver(this);
    CancelSearch();
    for (uint32_t i = 0; i < m_uGameCount && i < MAX_SEARCH_RESULTS; ++i) {
        // Unsubscribe needs the game's ident, so it runs before ReleaseGame. The row count is
        // kept: the scripts can still ask for these rows afterwards.
        m_aEntries[i].Unsubscribe();
        m_aEntries[i].CancelOperations();
        m_aEntries[i].ReleaseGame();
        m_aEntries[i].FreeValues();
    }
    // Makes a repeated Terminate, such as the destructor's, return at once.
    m_bInitialized = false;
    Quib::LogTelemetryEvent(kGmst, PELL_FOURCC('E', 'X', 'I', 'T'), "");
}

// Ends the requests but keeps the observer, the found games and their values, so the table stays
// readable.
void CGamecast::CancelOperations() {
    PrintText("[Gamecast][Impl] CancelOperations");
    CancelSearch();
    for (uint32_t i = 0; i < m_uGameCount && i < MAX_SEARCH_RESULTS; ++i) {
        m_aEntries[i].Unsubscribe();
        m_aEntries[i].CancelOperations();
    }
}

void CGamecast::ResetGames() {
    for (uint32_t i = 0; i < m_uGameCount && i < MAX_SEARCH_RESULTS; ++i) {
        // Has to come before SetGame(nullptr), which drops the game whose ident the request needs.
        m_aEntries[i].Unsubscribe();
        m_aEntries[i].SetGame(nullptr);
    }
}

void CGamecast::SearchFriends() {
    PrintText("[Gamecast][Impl] SearchFriends");
    ResetGames();
    // A pending search of any kind is left to finish and will fill the table just emptied; the new
    // request is dropped.
    if (m_pSearch != nullptr) return;
    char tag[kSearchTextSize];
    ConfiguredString("QUIB_GCAST_FRIEND_SEARCH", "FRIENDS", tag);
    PrintText("[Gamecast][Impl] QUIB_GCAST_FRIEND_SEARCH = [%s]", tag);
    // Only a warning: the search goes ahead with the fallback already in `tag`.
    if (!HasKey("QUIB_GCAST_FRIEND_SEARCH"))
        QUIB_WARN("KeyExists", "QUIB_GCAST_FRIEND_SEARCH not found.  Using default user record tag \"FRIENDS\".");
    const CustomFilter filter;
    if (Quib::GamecastManager* manager = GetGamecastCoreManager())
        m_pSearch = manager->SearchUserRecord(tag, filter.flags, filter.mask, this);
}

void CGamecast::SearchRecentOpponents() {
    PrintText("[Gamecast][Impl] SearchRecentOpponents");
    ResetGames();
    if (m_pSearch != nullptr) return;
    const CustomFilter filter;
    if (Quib::GamecastManager* manager = GetGamecastCoreManager())
        m_pSearch = manager->SearchRecentOpponents(filter.flags, filter.mask, this);
}

void CGamecast::SearchTopPlayers() {
    PrintText("[Gamecast][Impl] SearchTopPlayers");
    ResetGames();
    if (m_pSearch != nullptr) return;
    char text[kSearchTextSize];
    // The fallback's five commas mean six empty fields, each replaced by its default below. A text
    // of "PS2,7,,,20,50" gives category 7, index 0, variation 0, start 20 and range 50.
    ConfiguredString("QUIB_GCAST_RANK_SEARCH", ",,,,,", text);
    QUIB_CHECK(HasKey("QUIB_GCAST_RANK_SEARCH"),
               "QUIB_GCAST_RANK_SEARCH not found.  Top players search will not work until this server configuration "
               "exists.");
    const CustomFilter filter;
    struct Field {
        const char* fallback;
        const char* format;
    };
    // The order is that of the fields in the text and of SearchRankingList's arguments. The first
    // format takes a string and the other five an integer, matching the branch in the loop.
    constexpr Field kFields[6] = {{"PS2", "[Gamecast][Impl] View = [%s]"},   {"4", "[Gamecast][Impl] Category = [%i]"},
                                  {"0", "[Gamecast][Impl] Index = [%i]"},    {"0", "[Gamecast][Impl] Variation = [%i]"},
                                  {"0", "[Gamecast][Impl] Start = [%i]"},    {"100", "[Gamecast][Impl] Range = [%i]"}};
    char view[kFieldSize] = "";
    // Indexed by field number, so entry 0 stays unused: field 0 is the view, kept as text.
    int32_t numbers[6] = {};
    for (int32_t i = 0; i < 6; ++i) {
        char field[kFieldSize] = "";
        const int32_t result = TagFieldGetDelim(text, field, int32_t(sizeof field), kFields[i].fallback, i, ',');
        QUIB_CHECK(result >= 0, "Gamecast search parameters buffer too small");
        // An empty field between commas means the default.
        if (field[0] == '\0') Quib::StringnCopyTerminated(field, kFields[i].fallback, sizeof field);
        if (i == 0) {
            Quib::StringnCopyTerminated(view, field, sizeof view);
            PrintText(kFields[i].format, view);
        } else {
            numbers[i] = Quib::ConvertAToI(field);
            PrintText(kFields[i].format, int(numbers[i]));
        }
    }
    if (Quib::GamecastManager* manager = GetGamecastCoreManager())
        m_pSearch = manager->SearchRankingList(view, numbers[1], numbers[2], numbers[3], numbers[4], numbers[5],
                                               filter.flags, filter.mask, this);
}

void CGamecast::SearchSuccess(Quib::List<Quib::GamecastGame>* games) {
    m_pSearch = nullptr;
    m_uGameCount = games->GetNumberOfElements();
    // The check reports the excess and the next step cuts it: 130 results become 100 rows.
    QUIB_CHECK(m_uGameCount <= MAX_SEARCH_RESULTS, "Received more gamecast search results than the client can handle");
    // The table keeps the first hundred.
    if (m_uGameCount > MAX_SEARCH_RESULTS) m_uGameCount = MAX_SEARCH_RESULTS;
    PrintText("[Gamecast][Impl] Search success; # results = [%u]", m_uGameCount);
    // Rows past the new count were emptied by ResetGames when the search began. The event follows
    // the loop so that the scripts find the table complete.
    for (uint32_t i = 0; i < m_uGameCount; ++i) m_aEntries[i].SetGame(games->GetElementAt(i));
    if (BaseOnlineAdaptor* adaptor = GetAdaptor()) adaptor->SendEvent("EVENT_GAMECAST_SEARCH_SUCCESS", "", -1);
}

void CGamecast::SearchFailure(int32_t code) {
    PrintText("[Gamecast][Impl] Search failure: [%i]", int(code));
    // Cleared before the event, so that a script answering it with a new search passes the pending
    // test.
    m_pSearch = nullptr;
    if (BaseOnlineAdaptor* adaptor = GetAdaptor()) adaptor->SendEvent("EVENT_GAMECAST_SEARCH_FAILURE", "", -1);
}

void CGamecast::GamecastIncomingEvent(int32_t ident, bool bFinal, const int32_t* values, uint32_t count) {
    PrintText("[Gamecast][Impl] GamecastIncomingEvent");
    for (uint32_t i = 0; i < m_uGameCount && i < MAX_SEARCH_RESULTS; ++i) {
        Quib::GamecastGame* game = m_aEntries[i].GetGame();
        // The manager knows games by ident, the scripts by row, so the table is scanned for the
        // first match. Rows emptied by ResetGames have no game and are passed over.
        if (game == nullptr || game->GetIdent() != ident) continue;
        m_aEntries[i].Update(values, count, bFinal);
        return;
    }
    // Can happen when a new search has replaced the rows while an update was still on its way.
    QUIB_WARN("false", "Received gamecast for unknown game.  Likely caused by a valid networking race condition.");
}

GamecastGameEntry* CGamecast::Entry(int32_t iGameIndex, const char* operation) {
    PrintText("[Gamecast][Impl] %s", operation);
    // The sign is tested first, since -1 cast to unsigned would be a huge number. With no results
    // every index is refused.
    if (!QUIB_CHECK(iGameIndex >= 0 && uint32_t(iGameIndex) < m_uGameCount,
                    "Gamecast game index out of search result range"))
        return nullptr;
    return &m_aEntries[iGameIndex];
}

void CGamecast::Subscribe(int32_t iGameIndex) {
    if (GamecastGameEntry* entry = Entry(iGameIndex, "Subscribe")) entry->Subscribe();
}

void CGamecast::Unsubscribe(int32_t iGameIndex) {
    if (GamecastGameEntry* entry = Entry(iGameIndex, "Unsubscribe")) entry->Unsubscribe();
}

int32_t CGamecast::GetGameState(int32_t iGameIndex) {
    GamecastGameEntry* entry = Entry(iGameIndex, "GetGameState");
    // 0 lies outside the row states, which run from 1 to 8, so it marks a bad index.
    return entry != nullptr ? entry->GetState() : 0;
}

void CGamecast::GetGamePlayers(int32_t iGameIndex, ISetStringVector* players) {
    GamecastGameEntry* entry = Entry(iGameIndex, "GetGamePlayers");
    if (entry == nullptr) return;
    Quib::GamecastGame* game = entry->GetGame();
    // A row emptied by ResetGames or Terminate still passes the range check but has no game.
    if (!QUIB_CHECK(game != NULL, "Gamecast game summary does not exist for search result.")) return;
    players->SetNumEntries(int32_t(game->GetNumPlayers()));
    for (uint32_t i = 0; i < game->GetNumPlayers(); ++i) players->SetString(int32_t(i), game->GetPlayerName(i));
}

void CGamecast::GetGameStats(int32_t iGameIndex, ISetInt32Vector* stats) {
    GamecastGameEntry* entry = Entry(iGameIndex, "GetGameStats");
    if (entry == nullptr) return;
    const int32_t* values = entry->GetValues();
    // The list has the full value count even before the first update; HasData tells such zeros
    // from delivered ones.
    stats->SetNumEntries(int32_t(s_uNumUpdateValues));
    // Values freed by a termination read as zeros.
    for (uint32_t i = 0; i < s_uNumUpdateValues; ++i) stats->SetInt32(int32_t(i), values != nullptr ? values[i] : 0);
}

bool CGamecast::HasData(int32_t iGameIndex) {
    GamecastGameEntry* entry = Entry(iGameIndex, "HasData");
    return entry != nullptr && entry->HasData();
}
