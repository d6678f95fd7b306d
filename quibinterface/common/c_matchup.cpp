/*
 * Connects the match-up screens to the SDK's lobby: settings collected by key become quick-match,
 * search and create records, and the callbacks of those operations go back to the scripts as
 * events. One member holds the running match-up, search, create or join, while leaving, kicking
 * and looking up a user's game have operations of their own. When guests take part, create and
 * join wait for the HUD sign-in, and m_iPendingAction tells HudClosed and the later callbacks how
 * to go on. Initialize creates the dictionaries that many settings are stored in, so it has to
 * come before them.
 */
#include "quibinterface/common/c_matchup.h"

#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/util/safe_string.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_room.h"
#include "quib/login/login_slot_abstract.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"
#include "quib/users/voice_user.h"
#include "quibinterface/common/binding_settings.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

// This platform signs in one player per console; guests would come from
// further login slots.
constexpr uint32_t kLoginSlotCount = 1;
// Holds "GS", a number of up to five characters and the terminator; index 14 gives "GS14".
constexpr uint32_t kSettingKeySize = 8;
constexpr uint32_t kOptiMatchLevelOrDnf = 5;
// These codes have a meaning only within their own callback: 7 is a missing permission for both
// create and join, but 8 is "not found" for a create and "not qualified" for a join.
constexpr int32_t kSearchNoPermission = 4;
constexpr int32_t kSearchCancelled = 2;
constexpr int32_t kMatchupNoPermission = 5;
constexpr int32_t kCreateNoPermission = 7;
constexpr int32_t kCreateNotFound = 8;
constexpr int32_t kJoinNoPermission = 7;
constexpr int32_t kJoinNotQualified = 8;
constexpr int32_t kCancelStatusRetry = 1;

// The helpers below build on this and pass its null on, so the methods need only test the last
// object they ask for.
Facade* Sdk() { return Facade::IsQuibAvailable() ? Facade::GetInstance() : nullptr; }

GameSessionManager* SessionManager() {
    Facade* facade = Sdk();
    if (facade == nullptr || !facade->IsGameSessionManagerAvailable()) return nullptr;
    return static_cast<GameSessionManager*>(facade->GetGameSessionManager());
}

GameSession* CurrentSession() {
    GameSessionManager* sessions = SessionManager();
    return sessions != nullptr ? sessions->GetCurrentGameSession() : nullptr;
}

Hud* GetHudModule() {
    Facade* facade = Sdk();
    return facade != nullptr ? facade->GetHud() : nullptr;
}

VoiceUser* FindVoiceUser(const char* name) {
    Facade* facade = Sdk();
    if (facade == nullptr || name == nullptr) return nullptr;
    auto* peers = static_cast<PeerConnectionManager*>(facade->GetPeerConnectionManager());
    return peers != nullptr ? peers->GetVoiceUser(name) : nullptr;
}

LobbyRoom* CurrentRoom() {
    LobbyConcrete* lobby = Facade::IsQuibAvailable() && Sdk()->IsLobbyAvailable() ? GetLobby() : nullptr;
    return lobby != nullptr ? lobby->GetCurrentRoom() : nullptr;
}

const char* LocalUserName() {
    Facade* facade = Sdk();
    UserLocal* local = facade != nullptr && facade->IsLocalUserAvailable() ? GetUserLocal() : nullptr;
    return local != nullptr ? local->GetLoginName() : "";
}

// The value of a match-up setting: booleans count as 0 or 1.
int32_t ReadValue(IGetDataValue* value) {
    // A missing value counts as 0 and not as -1, so it does not select a default in
    // SetMatchupValue.
    if (value == nullptr) return 0;
    if (value->GetType() == DATA_VALUE_BOOL) return value->GetBool() ? 1 : 0;
    return value->GetInt32();
}

void SettingKey(int32_t index, char (&key)[kSettingKeySize]) {
    Snprintf(key, sizeof key, "GS%d", static_cast<int>(index));
}

}  // namespace

// Multiplies before the xor, which is the FNV-1 order; the reverse is FNV-1a and gives other
// hashes, so peers have to agree on it. The product wraps at 32 bits by design. For "a" the result
// is 0x050C5D7E. The text must not be null.
uint32_t CMatchup::Fnv1(const char* text) {
    uint32_t hash = 0x811C9DC5u;
    for (const char* c = text; *c != '\0'; ++c) {
        hash *= 16777619u;
        hash ^= static_cast<uint8_t>(*c);
    }
    return hash;
}

// The date and time are those of compiling this source file, so recompiling it changes the hash
// even if no code has changed. The value is computed on the first call and then kept.
uint32_t CMatchup::BuildStampHash() {
    // Peers of the same build share the stamp, so only they meet.
    static const uint32_t hash = Fnv1(__DATE__ __TIME__);
    return hash;
}

// Terminate returns at once when the object is not initialized, so operations started in that
// state are cancelled here separately.
CMatchup::~CMatchup() {
    Terminate();
    CancelHeldOperations();
}

// Cancels and releases whatever is still held, skipping empty members, so calling it again does no
// harm. A new operation member that reports to this object belongs in this list too.
void CMatchup::CancelHeldOperations() {
    RefPtr<Operation>* held[] = {&m_pMatchupOperation, &m_pGetGameSessionOperation, &m_pLeaveOperation,
                                 &m_pKickOperation};
    for (RefPtr<Operation>* operation : held) {
        if (*operation != nullptr) (*operation)->Cancel();
        *operation = nullptr;
    }
}

// Without core game parameters both limits fall back to 2, so the defaults and checks built on
// them still have a usable number.
uint32_t CMatchup::CoreMinimumPlayers() const {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    return parameters != nullptr ? parameters->m_Server.m_uGameParametersMinPlayers : 2u;
}

uint32_t CMatchup::CoreMaximumPlayers() const {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    return parameters != nullptr ? parameters->m_Server.m_uGameParametersMaxPlayers : 2u;
}

void CMatchup::Initialize() {
    if (m_bInitialized) return;
    if (GameSessionManager* sessions = SessionManager()) {
        sessions->AddObserver(this);
        // Remembers whether the registration took place, since the session manager may not be
        // available yet; Terminate removes the observer only if it was added.
        m_bSessionObserverAdded = true;
    }
    m_pCustomValues = DictionaryConcrete::Create(kDictionarySize, nullptr);
    m_pSearchValues = DictionaryConcrete::Create(kDictionarySize, nullptr);
    m_bMatchupPending = false;
    m_bCustomMatchPending = false;
    m_bPrivate = false;
    m_bSecondPrivate = false;
    m_bRebroadcaster = false;
    m_bFlag108 = false;
    m_bStandby = false;
    m_iGameMode = 0;
    m_uNumberGuests = 0;
    m_uPublicSlots = 0;
    m_uSortColumn = MatchupResults::kNameColumn;
    m_bSortAscending = true;
    m_bInitialized = true;
}

void CMatchup::Terminate() {
    if (!m_bInitialized) return;
    // Cleared first, because CancelMatchupOperation would otherwise start an EndSearch operation
    // that reports back to an object being shut down.
    m_bMatchupPending = false;
    CancelMatchupOperation();
    CancelHeldOperations();
    m_pCustomValues = nullptr;
    m_pSearchValues = nullptr;
    m_SearchResults.Clear();
    if (m_bSessionObserverAdded) {
        if (GameSessionManager* sessions = SessionManager()) sessions->RemoveObserver(this);
        m_bSessionObserverAdded = false;
    }
    if (m_bHudObserverAdded) {
        // The module may be gone by now, so the removal is conditional while the flag is cleared
        // in either case.
        if (Hud* hud = GetHudModule()) hud->RemoveHudObserver(this);
        m_bHudObserverAdded = false;
    }
    m_bInitialized = false;
}

void CMatchup::SetMatchupValue(int32_t key, IGetDataValue* value) {
    int32_t v = ReadValue(value);
    // A value of -1 asks for the default: "any" for level range and DNF, the core limits for the
    // opponents, and 0 for public slots, which QuickMatch and StartCreate later replace by the
    // maximum. The switches that test for non-zero take -1 as true.
    const bool useDefault = v == -1;
    switch (key) {
        case KEY_GAME_MODE: m_iGameMode = v; break;
        case KEY_LEVEL_RANGE: m_uLevelRange = useDefault ? LobbyGames::LEVEL_ANY : uint32_t(v); break;
        case KEY_MAXIMUM_DNF: m_uMaximumDnf = useDefault ? LobbyGames::DNF_ANY : uint32_t(v); break;
        case KEY_PRIVATE: m_bPrivate = v != 0; break;
        case KEY_MAXIMUM_OPPONENTS: m_uMaximumOpponents = useDefault ? CoreMaximumPlayers() : uint32_t(v); break;
        case KEY_MINIMUM_OPPONENTS: m_uMinimumOpponents = useDefault ? CoreMinimumPlayers() : uint32_t(v); break;
        case KEY_SECOND_PRIVATE: m_bSecondPrivate = v != 0; break;
        // The request counts only if the binding settings allow a rebroadcaster; otherwise false
        // is stored, and GetMatchupValue reports false as well.
        case KEY_REBROADCASTER: m_bRebroadcaster = v != 0 && BindingSettings::GetUseRebroadcaster(); break;
        case KEY_FLAG_108: m_bFlag108 = v != 0; break;
        case KEY_PUBLIC_SLOTS: m_uPublicSlots = useDefault ? 0u : uint32_t(v); break;
        // Kept twice: the member decides whether create and join ask for guest sign-ins, while the
        // dictionary entry travels with the game parameters.
        case KEY_GUESTS:
            m_uNumberGuests = uint32_t(v);
            if (m_pCustomValues != nullptr) m_pCustomValues->SetInteger("GUESTS", v);
            break;
        case KEY_STANDBY: m_bStandby = v != 0; break;
        case KEY_SETTING_14:
            if (m_pCustomValues != nullptr) m_pCustomValues->SetInteger("GS14", v != 0 ? 1 : 0);
            break;
        default: {
            // Every key without a case of its own becomes a dictionary entry named after its
            // number, so key 3 is stored as "GS3". The special value kHashRequest is replaced by
            // the build hash, or by 0 when the settings turn hashing off.
            if (v == kHashRequest)
                v = BindingSettings::GetUseHashForGameSession() ? static_cast<int32_t>(BuildStampHash()) : 0;
            char name[kSettingKeySize];
            SettingKey(key, name);
            if (m_pCustomValues != nullptr) m_pCustomValues->SetInteger(name, v);
            break;
        }
    }
}

// Switches are returned as booleans even if they were set as integers. Keys without a case are
// read from the dictionary under their "GS" name and give 0 when the entry or the dictionary is
// missing.
void CMatchup::GetMatchupValue(int32_t key, ISetDataValue* out) {
    if (out == nullptr) return;
    switch (key) {
        case KEY_GAME_MODE: out->SetInt32(m_iGameMode); break;
        case KEY_LEVEL_RANGE: out->SetInt32(int32_t(m_uLevelRange)); break;
        case KEY_MAXIMUM_DNF: out->SetInt32(int32_t(m_uMaximumDnf)); break;
        case KEY_PRIVATE: out->SetBool(m_bPrivate); break;
        case KEY_MAXIMUM_OPPONENTS: out->SetInt32(int32_t(m_uMaximumOpponents)); break;
        case KEY_MINIMUM_OPPONENTS: out->SetInt32(int32_t(m_uMinimumOpponents)); break;
        case KEY_SECOND_PRIVATE: out->SetBool(m_bSecondPrivate); break;
        case KEY_REBROADCASTER: out->SetBool(m_bRebroadcaster); break;
        case KEY_FLAG_108: out->SetBool(m_bFlag108); break;
        case KEY_PUBLIC_SLOTS: out->SetInt32(int32_t(m_uPublicSlots)); break;
        case KEY_GUESTS: out->SetInt32(int32_t(m_uNumberGuests)); break;
        case KEY_STANDBY: out->SetBool(m_bStandby); break;
        default: {
            char name[kSettingKeySize];
            SettingKey(key, name);
            out->SetInt32(m_pCustomValues != nullptr ? m_pCustomValues->GetInteger(name, 0) : 0);
            break;
        }
    }
}

// Empties the dictionary and restores the limits for opponents, level and DNF. Game mode, privacy
// switches, public slots and guest count keep their values. Before Initialize it changes nothing.
void CMatchup::ClearMatchupValues() {
    if (m_pCustomValues == nullptr) return;
    m_pCustomValues->Clear();
    m_uMaximumDnf = LobbyGames::DNF_ANY;
    m_uLevelRange = LobbyGames::LEVEL_ANY;
    m_uMaximumOpponents = CoreMaximumPlayers();
    m_uMinimumOpponents = CoreMinimumPlayers();
}

void CMatchup::QuickMatch() {
    // The order matters: the maximum is settled first because unset public slots take their value
    // from it. Both are written to the members, so they also hold for later calls.
    if (m_uMaximumOpponents == 0) m_uMaximumOpponents = CoreMaximumPlayers();
    if (m_uPublicSlots == 0) m_uPublicSlots = m_uMaximumOpponents;
    if (m_bStandby && m_pCustomValues != nullptr) m_pCustomValues->SetString("STANDBY", "1");

    RefPtr<MatchupParameters> record =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) MatchupParameters());
    if (record == nullptr) return;
    record->iGameMode = 0;
    record->strType = nullptr;
    // The script's game mode travels in the ranked filter, here and in OptiMatch, while the
    // record's own iGameMode stays 0.
    record->iRankedFilter = m_iGameMode;
    record->uMinimumUsers = m_uMinimumOpponents;
    record->uMaximumUsers = m_uMaximumOpponents;
    record->uMaximumPrimaryUsers = m_uPublicSlots;
    // With a maximum of 8 and 6 public slots, 2 are private. The subtraction is unsigned, so the
    // public slots must not exceed the maximum.
    record->uPrivateSlots = m_uMaximumOpponents - m_uPublicSlots;
    record->uCustomFlags = 0;
    record->uCustomMask = 0;
    // The DNF and level limits are fixed for a quick match; what the scripts set under those two
    // keys takes effect in OptiMatch and StartCreate.
    record->uMaximumDnf = LobbyGames::DNF_ANY;
    record->uLevelRange = kOptiMatchLevelOrDnf;
    record->bGameServer = m_bRebroadcaster;
    record->bHostMigration = m_bFlag108;
    // The same dictionary describes both the game to look for and the game to create, so the two
    // cannot drift apart.
    record->pMatchupGameParameters = m_pCustomValues;
    record->pCreateGameParameters = m_pCustomValues;
    m_pMatchupOperation = LobbyGames::Matchup(record, this);
    // Tells CancelMatchupOperation that cancelling the local operation is not enough and that
    // EndSearch has to follow.
    m_bMatchupPending = true;
}

void CMatchup::LobbyMatchupSent() { SendEvent("EVENT_MATCHUP_SENT"); }

void CMatchup::LobbyMatchupSuccess(GameSession*) {
    m_pMatchupOperation = nullptr;
    // Once the match-up is over, a later cancel must not send EndSearch for it.
    m_bMatchupPending = false;
    SendEvent("EVENT_MATCHUP_SUCCESS");
}

void CMatchup::LobbyMatchupFailure(int32_t code) {
    m_pMatchupOperation = nullptr;
    m_bMatchupPending = false;
    SendEvent(code == kMatchupNoPermission ? "EVENT_MATCHUP_FAILURE_NO_PERMISSIONS" : "EVENT_MATCHUP_FAILURE");
}

// Asks for one window of the result list, count entries beginning at start. The checks on the
// player limits only report; the search is sent all the same.
void CMatchup::OptiMatch(int32_t start, int32_t count) {
    const uint32_t minimum = CoreMinimumPlayers();
    QUIB_CHECK_AS(m_uMinimumOpponents >= minimum, "m_uMinimumOpponents >= minimum",
                  "Trying to CustomMatch with m_uMinimumOpponents<%u", minimum);
    QUIB_CHECK_AS(m_uMaximumOpponents >= m_uMinimumOpponents, "m_uMaximumOpponents >= m_uMinimumOpponents",
                  "Trying to CustomMatch with m_uMaximumOpponents<m_uMinimumOpponents");
    // Changes the shared dictionary and not just this record, so it replaces what KEY_SETTING_14
    // stored there.
    if (m_pCustomValues != nullptr) m_pCustomValues->SetInteger("GS14", -1);

    SearchGameParameters record;
    record.iGameMode = 0;
    record.strName = nullptr;
    record.iRankedFilter = m_iGameMode;
    record.uStartIndex = uint32_t(start);
    record.uResultCount = uint32_t(count);
    record.uMinimumSize = m_uMinimumOpponents;
    record.uMaximumSize = m_uMaximumOpponents;
    record.uCustomFlags = 0;
    record.uCustomMask = 0;
    record.pRoom = CurrentRoom();
    record.uMaximumDnf = m_uMaximumDnf;
    record.uLevelRange = m_uLevelRange;
    record.pSearchParameters = m_pCustomValues;
    record.bPrivate = m_bRebroadcaster;
    record.bGameServer = m_bFlag108;
    m_pMatchupOperation = LobbyGames::SearchGames(&record, true, this);
    m_bCustomMatchPending = true;
    if (m_pSearchValues != nullptr) {
        // Records the criteria of this search apart from m_pCustomValues, which the scripts go on
        // changing. Clearing first keeps entries of an earlier search from lingering.
        m_pSearchValues->Clear();
        if (m_pCustomValues != nullptr) m_pSearchValues->Merge(m_pCustomValues);
    }
}

void CMatchup::LobbySearchGameResult(List<GameSessionSummary>* games) {
    m_pMatchupOperation = nullptr;
    if (games == nullptr || games->GetNumberOfElements() == 0) {
        SendEvent("EVENT_SEARCHGAME_NO_GAME_FOUND");
        return;
    }
    m_SearchResults.Set(games);
    // Sorted before the event is sent, so the row numbers the scripts read and pass back already
    // refer to the final order.
    m_SearchResults.Sort(m_uSortColumn, m_bSortAscending);
    SendEvent("EVENT_SEARCHGAME_SUCCESS");
}

// Second half of JoinUsersSession: the lookup has ended, and the first game in the list is joined.
// The join reports to this object, so its outcome comes through GameSessionJoinSucceeded or
// GameSessionJoinFailed.
void CMatchup::UserGameFound(List<GameSessionSummary>* games) {
    m_pGetGameSessionOperation = nullptr;
    // The user's game is gone (or the lobby could not say): the join ends.
    if (games == nullptr || games->GetNumberOfElements() == 0) {
        SendEvent("EVENT_JOIN_GAME_FAILURE");
        return;
    }
    JoinGameParams join;
    join.bPrivate = false;
    join.strPassword = "";
    join.pUserParameters = nullptr;
    join.bCheckParameters = true;
    m_pMatchupOperation = games->GetElementAt(0)->Join(join, this);
    if (m_pMatchupOperation == nullptr) SendEvent("EVENT_JOIN_GAME_FAILURE");
}

void CMatchup::LobbySearchGameFailure(int32_t code) {
    m_pMatchupOperation = nullptr;
    m_bCustomMatchPending = false;
    if (code == kSearchNoPermission)
        SendEvent("EVENT_SEARCHGAME_NO_PERMISSIONS");
    else if (code == kSearchCancelled)
        SendEvent("EVENT_SEARCHGAME_CANCELLED");
    else
        SendEvent("EVENT_SEARCHGAME_FAILURE");
}

// Choosing the current column again reverses the direction, and choosing another starts ascending:
// picking column 2 twice, after another column, sorts it up and then down. The choice is kept even
// without results and applies to the next search.
void CMatchup::Sort(int32_t column) {
    const uint32_t c = uint32_t(column);
    if (c == m_uSortColumn) {
        m_bSortAscending = !m_bSortAscending;
    } else {
        m_uSortColumn = c;
        m_bSortAscending = true;
    }
    if (m_SearchResults.HasResults()) m_SearchResults.Sort(m_uSortColumn, m_bSortAscending);
}

int32_t CMatchup::GetNumberOfSearchResults() { return int32_t(m_SearchResults.GetCount()); }

GameSessionSummary* CMatchup::GetSearchResultSession(int32_t row) { return m_SearchResults.GetAt(row); }

void CMatchup::WriteColumns(GameSessionSummary* game, const char* name, ISetStringVector* out) {
    if (out == nullptr || game == nullptr) return;
    char cell[MatchupResults::kColumnSize];
    uint32_t column = 0;
    // FormatColumn ends the loop by returning false for the first column that does not exist, so
    // the number of columns is decided there and not here.
    while (MatchupResults::FormatColumn(game, name, column, cell)) {
        out->SetString(int32_t(column), cell);
        ++column;
    }
}

// Shows the session under its own name, whereas GetSearchResult shows a row under the name of its
// host; WriteColumns takes the name separately for that reason.
void CMatchup::GetJoinedResult(ISetStringVector* out) {
    GameSession* session = CurrentSession();
    if (session != nullptr) WriteColumns(session, session->GetName(), out);
}

void CMatchup::GetSearchResult(int32_t row, ISetStringVector* out) {
    GameSessionSummary* game = m_SearchResults.GetAt(row);
    if (game != nullptr) WriteColumns(game, game->GetHostName(), out);
}

void CMatchup::GetMatchPopulations(int32_t row, ISetDataCollection* out) {
    // A negative row stands for the session the player is in, any other for a row of the search
    // results.
    GameSessionSummary* game = row < 0 ? CurrentSession() : m_SearchResults.GetAt(row);
    if (game == nullptr || out == nullptr) return;
    out->SetInt32("current", int32_t(game->GetNumPlayers()));
    out->SetInt32("max", game->GetMaxPlayers());
}

bool CMatchup::IsRowEnabled(int32_t row) { return MatchupResults::IsJoinable(m_SearchResults.GetAt(row)); }

// Walks the login slots and copies each name that is neither blank nor that of the local user, up
// to capacity. Returns how many names were written, which can be fewer than m_uNumberGuests.
uint32_t CMatchup::CollectGuestNames(char (*names)[kGuestNameSize], uint32_t capacity) {
    Facade* facade = Sdk();
    if (facade == nullptr) return 0;
    const char* local = LocalUserName();
    uint32_t count = 0;
    for (uint32_t i = 0; i < kLoginSlotCount && count < capacity; ++i) {
        LoginSlot* slot = facade->GetLoginSlot(i);
        const char* name = slot != nullptr ? slot->GetLoginName() : "";
        if (name[0] == '\0' || Facade::IsSameUser(name, local)) continue;
        StringnCopyTerminated(names[count++], name, kGuestNameSize);
    }
    return count;
}

void CMatchup::SignInGuests(int32_t action) {
    // Stored before the HUD opens, because HudClosed reads it to know which create or join to
    // carry on with.
    m_iPendingAction = action;
    Hud* hud = GetHudModule();
    if (hud == nullptr) return;
    // The flag prevents a second registration when sign-in is requested again before the HUD has
    // closed.
    if (!m_bHudObserverAdded) {
        hud->AddHudObserver(this);
        m_bHudObserverAdded = true;
    }
    // The local player counts as well, so one guest asks for two sign-ins.
    hud->ShowLogin(int32_t(m_uNumberGuests + 1), 0);
}

void CMatchup::CreateSession(const char* password) {
    // Copied into the member because the create may start only after the HUD has closed, when the
    // caller's string may no longer exist.
    StringnCopyTerminated(m_strPassword, password != nullptr ? password : "", sizeof m_strPassword);
    if (m_uNumberGuests == 0) {
        m_iPendingAction = PENDING_CREATE;
        StartCreate(true);
        return;
    }
    QUIB_CHECK_AS(m_uNumberGuests <= kMaxGuests && m_uNumberGuests != 2, "m_uNumberGuests is valid",
                  "CMatchup::CreateSession: m_uNumberGuests [%u] is invalid", m_uNumberGuests);
    // A single guest is added by AddGuests once the session exists; with more guests, their names
    // go along in the create record. JoinSession makes the same distinction.
    SignInGuests(m_uNumberGuests == 1 ? PENDING_CREATE_THEN_GUESTS : PENDING_CREATE);
}

// Sends the create request from the current settings. withGuestNames is false when the guest is to
// be added afterwards, so that the same guest is not named twice.
void CMatchup::StartCreate(bool withGuestNames) {
    const uint32_t minimum = CoreMinimumPlayers();
    QUIB_CHECK_AS(m_uMinimumOpponents >= minimum, "m_uMinimumOpponents >= minimum",
                  "Trying to CreateSession with m_uMinimumOpponents<%u", minimum);
    QUIB_CHECK_AS(m_uMaximumOpponents >= m_uMinimumOpponents, "m_uMaximumOpponents >= m_uMinimumOpponents",
                  "Trying to CreateSession with m_uMaximumOpponents<m_uMinimumOpponents");
    if (m_uPublicSlots == 0) m_uPublicSlots = m_uMaximumOpponents;
    // Either privacy switch makes every slot private. Otherwise the private slots are what the
    // public ones leave: a maximum of 4 with 3 public slots gives 1.
    const uint32_t privateSlots =
        m_bPrivate || m_bSecondPrivate ? m_uMaximumOpponents : m_uMaximumOpponents - m_uPublicSlots;

    char name[kGameNameSize];
    // The tick count tells apart games that the same player creates one after the other.
    Snprintf(name, sizeof name, "%s-%u", LocalUserName(), NetTick());
    char guests[kMaxGuests][kGuestNameSize] = {};

    LobbyCreateGameParams record;
    record.iGameMode = 0;
    record.uMinimumUsers = m_uMinimumOpponents;
    record.uMaximumUsers = m_uMaximumOpponents;
    record.uMaximumPrimaryUsers = m_uPublicSlots;
    record.uPrivateSlots = privateSlots;
    record.uCustomFlags = 0;
    record.uMaximumDnf = m_uMaximumDnf;
    record.uLevelRange = m_uLevelRange;
    // The record only points to name and guests, both local to this function, so CreateGame must
    // have taken what it needs from them by the time it returns.
    record.strName = name;
    record.strPassword = m_strPassword;
    record.pGameStateParameters = m_pCustomValues;
    LobbyRoom* room = CurrentRoom();
    record.iRoomId = room != nullptr ? room->GetId() : 0;
    record.bFlag0x40000 = m_iGameMode == 0;
    record.bFlag0x8 = m_bSecondPrivate;
    record.bFlag0x100 = false;
    record.bFlag0x2 = false;
    record.bFlag0x8000 = m_bRebroadcaster;
    record.bFlag0x200 = m_bFlag108;
    if (withGuestNames && m_uNumberGuests > 0) {
        record.uGuestCount = CollectGuestNames(guests, kMaxGuests);
        record.pGuestNames = guests;
    }
    m_pMatchupOperation = LobbyGames::CreateGame(&record, this);
}

void CMatchup::LobbyCreateGameSuccess(GameSession*) {
    m_pMatchupOperation = nullptr;
    // With a guest still to be added, success is not announced yet; it follows from
    // GameSessionJoinSucceeded once AddGuest has gone through.
    if (m_iPendingAction == PENDING_CREATE_THEN_GUESTS)
        AddGuests(false);
    else
        SendEvent("EVENT_CREATEGAME_SUCCESS");
}

void CMatchup::LobbyCreateGameFailure(int32_t code) {
    m_pMatchupOperation = nullptr;
    if (code == kCreateNoPermission)
        SendEvent("EVENT_CREATEGAME_FAILURE_NO_PERMISSIONS");
    else if (code == kCreateNotFound)
        SendEvent("EVENT_CREATEGAME_FAILURE_NOT_FOUND");
    else if (code == CREATE_GAME_TIMED_OUT)
        SendEvent("EVENT_CREATEGAME_FAILURE_TIMEOUT");
    else if (code == CREATE_GAME_BAD_RECORD)
        SendEvent("EVENT_CREATEGAME_FAILURE_BAD_RECORD");
    else
        SendEvent("EVENT_CREATEGAME_FAILURE");
}

// Resumes what SignInGuests put on hold. The observer is removed first and added again at the next
// sign-in, so closing the HUD at other times does not restart a create or join.
void CMatchup::HudClosed() {
    if (m_bHudObserverAdded) {
        if (Hud* hud = GetHudModule()) hud->RemoveHudObserver(this);
        m_bHudObserverAdded = false;
    }
    Facade* facade = Sdk();
    uint32_t signedInGuests = 0;
    for (uint32_t i = 0; facade != nullptr && i < kLoginSlotCount; ++i) {
        LoginSlot* slot = facade->GetLoginSlot(i);
        const char* name = slot != nullptr ? slot->GetLoginName() : "";
        const uint32_t length = uint32_t(StringLength(name));
        // A guest is recognised by a login name ending in a closing parenthesis, such as
        // "Name(1)". The length test comes first because length - 1 would wrap around for a blank
        // name.
        if (length > 0 && name[length - 1] == ')') ++signedInGuests;
    }
    // With too few guests signed in, neither create nor join is started, and the scripts are told
    // why.
    if (signedInGuests < m_uNumberGuests) {
        SendEvent("EVENT_GAME_FAILURE_INSUFFICIENT_GUESTS");
        return;
    }
    switch (m_iPendingAction) {
        case PENDING_CREATE: StartCreate(true); break;
        case PENDING_JOIN: StartJoin(true); break;
        case PENDING_CREATE_THEN_GUESTS: StartCreate(false); break;
        case PENDING_JOIN_THEN_GUESTS: StartJoin(false); break;
        default: break;
    }
}

void CMatchup::JoinSession(int32_t row, const char* password) {
    StringnCopyTerminated(m_strPassword, password != nullptr ? password : "", sizeof m_strPassword);
    // Row and password are both kept, since with guests the join begins only when HudClosed calls
    // StartJoin.
    m_iJoinRow = row;
    if (m_uNumberGuests == 0) {
        m_iPendingAction = PENDING_JOIN;
        StartJoin(true);
        return;
    }
    SignInGuests(m_uNumberGuests == 1 ? PENDING_JOIN_THEN_GUESTS : PENDING_JOIN);
}

void CMatchup::StartJoin(bool withGuestNames) {
    QUIB_CHECK_AS(m_pMatchupOperation == NULL, "m_pMatchupOperation == NULL",
                  "Trying to start joining when another operation is pending");
    // The row is looked up only now, so a row that is not in the results ends in a failure event
    // and not in a join.
    GameSessionSummary* game = m_SearchResults.GetAt(m_iJoinRow);
    if (game == nullptr) {
        SendEvent("EVENT_JOIN_GAME_FAILURE");
        return;
    }
    char guests[kMaxGuests][kGuestNameSize] = {};
    JoinGameParams join;
    join.bPrivate = false;
    join.strPassword = m_strPassword;
    join.pUserParameters = m_pCustomValues;
    join.bCheckParameters = false;
    if (withGuestNames && m_uNumberGuests > 0) {
        join.uNumGuests = CollectGuestNames(guests, kMaxGuests);
        join.pGuestNames = guests;
    }
    m_pMatchupOperation = game->Join(join, this);
}

// Uses an operation member of its own, so leaving does not overwrite a match-up operation. Without
// a current session it does nothing.
void CMatchup::LeaveCurrentSession() {
    if (GameSession* session = CurrentSession()) m_pLeaveOperation = session->LeaveGame(this);
}

// Adds the one guest of the "then guests" actions to the session just created or joined. afterJoin
// selects the failure event and whether to leave again when no guest name is found.
void CMatchup::AddGuests(bool afterJoin) {
    const char* failure = afterJoin ? "EVENT_JOIN_GAME_FAILURE" : "EVENT_CREATEGAME_FAILURE";
    GameSession* session = CurrentSession();
    if (session == nullptr) {
        SendEvent(failure);
        return;
    }
    char guests[1][kGuestNameSize] = {};
    if (CollectGuestNames(guests, 1) == 0) {
        if (afterJoin) LeaveCurrentSession();
        SendEvent(failure);
        return;
    }
    // Without this change the success of AddGuest would reach GameSessionJoinSucceeded with
    // PENDING_JOIN_THEN_GUESTS still set and add the guest again, without end. A create needs no
    // change, as its branch there already sends the final event.
    if (afterJoin) m_iPendingAction = PENDING_ADDING_GUESTS;
    m_pMatchupOperation = session->AddGuest(guests[0], this);
}

// Reached after a join and also after AddGuest, both of which report to this object;
// m_iPendingAction tells them apart.
void CMatchup::GameSessionJoinSucceeded() {
    Facade* facade = Sdk();
    GameSession* session = CurrentSession();
    LoginSlot* slot = facade != nullptr && facade->GetQuibState() >= QUIB_STATE_CONNECTED_TO_LOBBY
                          ? facade->GetLobbyLoginSlot()
                          : nullptr;
    const char* invited = slot != nullptr ? slot->GetInviteSessionId() : nullptr;
    // The invitation is used up once the session it names has been joined; an invitation to
    // another session stays.
    if (session != nullptr && invited != nullptr && StringCompare(invited, session->GetSessionId()) == 0)
        static_cast<LoginSlotAbstract*>(slot)->ClearInviteSessionId();
    m_pMatchupOperation = nullptr;
    if (m_iPendingAction == PENDING_CREATE_THEN_GUESTS)
        SendEvent("EVENT_CREATEGAME_SUCCESS");
    else if (m_iPendingAction == PENDING_JOIN_THEN_GUESTS)
        AddGuests(true);
    else
        SendEvent("EVENT_JOIN_GAME_SUCCESS");
}

void CMatchup::GameSessionJoinFailed(int32_t code) {
    m_pMatchupOperation = nullptr;
    // If the guest could not be added, the session is left again, so the player does not stay in
    // it without the guest. When the join itself failed there may be no session, and leaving then
    // does nothing.
    if (m_iPendingAction == PENDING_CREATE_THEN_GUESTS) {
        LeaveCurrentSession();
        SendEvent("EVENT_CREATEGAME_FAILURE");
    } else if (m_iPendingAction == PENDING_JOIN_THEN_GUESTS || m_iPendingAction == PENDING_ADDING_GUESTS) {
        LeaveCurrentSession();
        SendEvent("EVENT_JOIN_GAME_FAILURE");
    } else if (code == kJoinNoPermission) {
        SendEvent("EVENT_JOIN_GAME_FAILURE_NO_PERMISSIONS");
    } else if (code == kJoinNotQualified) {
        SendEvent("EVENT_JOIN_GAME_FAILURE_NOT_QUALIFY");
    } else if (code == JOIN_TIMED_OUT) {
        SendEvent("EVENT_JOIN_GAME_FAILURE_TIMEOUT");
    } else if (code == JOIN_BAD_RECORD) {
        SendEvent("EVENT_JOIN_GAME_FAILURE_BAD_RECORD");
    } else {
        SendEvent("EVENT_JOIN_GAME_FAILURE");
    }
}

void CMatchup::JoinUsersSession(const char* name) {
    QUIB_CHECK_AS(m_pGetGameSessionOperation == NULL, "m_pGetGameSessionOperation == NULL",
                  "Trying to start joining a users session when another operation is pending");
    Facade* facade = Sdk();
    UserManager* users = facade != nullptr && name != nullptr && facade->IsUserManagerAvailable() ? GetUserManager()
                                                                                               : nullptr;
    User* user = users != nullptr ? users->GetUser(name) : nullptr;
    // A join that cannot start ends at once, in words: a user unknown or in
    // no game has no game to join.
    if (user == nullptr || user->GetGame() <= 0) {
        SendEvent("EVENT_JOIN_GAME_FAILURE");
        return;
    }
    // Overwrites a leftover guest action, so that the join callbacks send the plain join events
    // and do not try to add a guest.
    m_iPendingAction = PENDING_JOIN;
    // Runs apart from the screens' search, with its own operation and observer, so the rows in
    // m_SearchResults stay as they are.
    m_pGetGameSessionOperation = LobbyGames::JoinGameById(user->GetGame(), &m_UserGameLookup);
    if (m_pGetGameSessionOperation == nullptr) SendEvent("EVENT_JOIN_GAME_FAILURE");
}

void CMatchup::CancelMatchupOperation() {
    if (m_pMatchupOperation != nullptr) {
        m_pMatchupOperation->Cancel();
        m_pMatchupOperation = nullptr;
        // The settings go with the cancelled operation, so the scripts have to set their custom
        // values again before the next one.
        if (m_pCustomValues != nullptr) m_pCustomValues->Clear();
        if (m_bMatchupPending) {
            // The cancelled match-up is followed by EndSearch, held in the same member;
            // LobbyMatchupCancelled or LobbyCancelMatchupFailure reports how it ended.
            m_pMatchupOperation = LobbyGames::EndSearch(this);
            m_bMatchupPending = false;
        }
    }
    if (m_pGetGameSessionOperation != nullptr) m_pGetGameSessionOperation->Cancel();
    m_pGetGameSessionOperation = nullptr;
    if (m_bCustomMatchPending) {
        LobbyGames::CancelGameSearch();
        m_bCustomMatchPending = false;
    }
    // The results are dropped even if nothing was running, so row numbers from before the call are
    // no longer valid.
    m_SearchResults.Clear();
}

void CMatchup::LobbyMatchupCancelled() {
    m_pMatchupOperation = nullptr;
    m_bMatchupPending = false;
    SendEvent("EVENT_CANCEL_MATCHUP_SUCCESS");
}

// Code 1 sends the request again and the scripts hear nothing yet. Any other code is still
// announced as a successful cancel, because no match-up is held here any more.
void CMatchup::LobbyCancelMatchupFailure(int32_t code) {
    if (code == kCancelStatusRetry) {
        m_pMatchupOperation = LobbyGames::EndSearch(this);
        return;
    }
    m_pMatchupOperation = nullptr;
    SendEvent("EVENT_CANCEL_MATCHUP_SUCCESS");
}

void CMatchup::LobbyMatchupMatched() {
    m_pMatchupOperation = nullptr;
    SendEvent("EVENT_MATCHUP_SUCCESS");
}

// Only announces the change; the stored results are neither fetched again nor re-sorted here.
void CMatchup::GameSessionChanged(GameSessionSummary*) { SendEvent("EVENT_RESULTS_DIRTY"); }
void CMatchup::GameSessionDeleted(GameSessionSummary*) { SendEvent("EVENT_RESULTS_DIRTY"); }

// Finds the user by name in the current session and kicks the first match. A name that is not in
// the session is ignored without an event.
void CMatchup::Kick(const char* name) {
    GameSession* session = CurrentSession();
    List<GameUser>* users = session != nullptr ? session->GetUserList() : nullptr;
    if (users == nullptr || name == nullptr) return;
    for (uint32_t i = 0; i < users->GetNumberOfElements(); ++i) {
        GameUser* user = users->GetElementAt(i);
        if (user != nullptr && Facade::IsSameUser(user->GetName(), name)) {
            m_pKickOperation = user->Kick(this);
            return;
        }
    }
}

void CMatchup::Mute(const char* name) {
    if (VoiceUser* voice = FindVoiceUser(name)) voice->Mute(0);
}

void CMatchup::Unmute(const char* name) {
    if (VoiceUser* voice = FindVoiceUser(name)) voice->Unmute(0);
}

// A name without a voice user counts as not muted; Mute and Unmute ignore such a name.
bool CMatchup::IsMuted(const char* name) {
    VoiceUser* voice = FindVoiceUser(name);
    return voice != nullptr && voice->IsMuted(0);
}

void CMatchup::SetCustomValue(const char* name, IGetDataValue* value) {
    if (m_pCustomValues == nullptr || name == nullptr || value == nullptr) return;
    // Only integers and strings are stored; a value of another type leaves the dictionary as it
    // was.
    switch (value->GetType()) {
        case DATA_VALUE_INT32:
            m_pCustomValues->SetInteger(name, value->GetInt32());
            break;
        case DATA_VALUE_STRING: {
            char text[kCustomTextSize] = {};
            value->GetUTF8String(text, sizeof text);
            m_pCustomValues->SetString(name, text);
            break;
        }
        default:
            break;
    }
}

// Reads the parameters of the current session and not m_pCustomValues, so a value set with
// SetCustomValue does not show up here merely because it was set. Without a session or a name, the
// join failure event is sent as well.
void CMatchup::GetCustomValue(const char* name, ISetDataValue* out) {
    if (out == nullptr) return;
    GameSession* session = CurrentSession();
    Dictionary* parameters = session != nullptr ? session->GetParameters() : nullptr;
    if (parameters == nullptr || name == nullptr) {
        out->SetUTF8String("");
        SendEvent("EVENT_JOIN_GAME_FAILURE");
        return;
    }
    char text[kCustomTextSize] = {};
    parameters->GetString(name, "", text, int32_t(sizeof text));
    out->SetUTF8String(text);
}
