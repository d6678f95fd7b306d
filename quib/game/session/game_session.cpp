// The current game session: its record, parameters, users and guests.
#include "quib/game/session/game_session.h"

#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/game/session/play_record_check.h"
#include "quib/users/user_local.h"

namespace Quib {

// Turns the lobby's record text into a session's parameters, users and guests, and rebuilds them
// when a changed record arrives. UpdateGuests has to run before UpdatePlayRecord, which reads the
// summary and builds the users from the guest table. Accepting a record may also make the session
// manager leave or join this session, depending on whether the local user is in it. Several
// getters prefer the summary and fall back to the record or to fixed values without one.
static_assert(GameSession::MAX_SESSIONID_SIZE == LOBBYAPI_SESSIONID_SIZE,
              "the session id buffer matches the network library's");

namespace {

MemoryStrategy* SessionMemory() { return GetStateMemoryStrategy(); }

// False when there is no local user, so UpdatePlayRecord then treats the current session as one
// the local user is missing from.
bool IsLocalName(const char* name) {
    UserLocal* local = GetUserLocal();
    return local != nullptr && local->IsSameName(name);
}

}  // namespace

GameSessionConcrete::GameSessionConcrete(const char* recordText, GameSessionSummaryConcrete* summary)
    : m_Parameters(m_strParameterText, sizeof(m_strParameterText), nullptr) {
    // An empty list comes first, so m_pUsers is set even if the record below is refused;
    // GetHostUser and GetLocalUser walk it without a null test.
    m_pUsers = AutoRelease(new (__FILE__, __LINE__, 0, SessionMemory())
                               List<GameUser>(LOBBYAPI_MAX_PLAYERS, SessionMemory()));
    UpdateGuests(recordText, summary);
    LobbyApiPlayT record;
    LobbyApiExtractPlayRecord(&record, recordText);
    UpdatePlayRecord(record, recordText);
}

void GameSessionConcrete::UpdateGuests(const char* text, GameSessionSummaryConcrete* summary) {
    m_pSummary = summary;
    // Also forces the next UpdatePlayRecord past its comparison, so new guests reach the users
    // even when the record itself is the same.
    if (summary != nullptr) summary->MarkChanged();
    m_bDeleted = false;
    const char* source = text != nullptr ? text : "";
    m_uGuestCount = uint32_t(pellnet::ReadWireCount(source, pellnet::WireCount::kSessionGuests));
    // Both guest arrays hold MAX_GUESTS entries. A negative count would have become a huge
    // unsigned one, so this limit catches it too.
    if (m_uGuestCount > MAX_GUESTS) m_uGuestCount = MAX_GUESTS;
    memset(m_aGuests, 0, sizeof(m_aGuests));
    if (m_uGuestCount == 0) return;
    int32_t parents[MAX_GUESTS] = {};
    // The size covers only the counted guests, 8 bytes for two of them. The array starts zeroed,
    // so a parent that is not filled in is 0.
    TagFieldGetStructure(TagFieldFind(source, "PARENTS"), parents, int32_t(sizeof(int32_t) * m_uGuestCount), "l*");
    for (uint32_t i = 0; i < m_uGuestCount; ++i) {
        char key[16];
        snprintf(key, sizeof(key), "GUEST%u", i);
        TagFieldGetString(TagFieldFind(source, key), m_aGuests[i].strName, sizeof(m_aGuests[i].strName), "");
        m_aGuests[i].iParent = parents[i];
    }
}

// True only when a record was accepted and applied. A refused record sets m_bRecordRefused and
// leaves the earlier record, parameters and users as they were.
bool GameSessionConcrete::UpdatePlayRecord(const LobbyApiPlayT& record, const char* text) {
    const bool summaryChanged = m_pSummary != nullptr && m_pSummary->IsChanged();
    m_bDeleted = false;
    m_bRecordRefused = !PlayRecordAgrees(record, text, "GameSession");
    if (m_bRecordRefused) return false;
    if (!summaryChanged && memcmp(&record, &m_LobbyApiPlay, sizeof(record)) == 0) return false;
    if (m_pSummary != nullptr) m_pSummary->MarkChanged();
    m_LobbyApiPlay = record;
    // The text is read as a C string just below, so it must end inside its buffer.
    m_LobbyApiPlay.strParams[sizeof(m_LobbyApiPlay.strParams) - 1] = '\0';

    // Merging alone would keep keys that the new record no longer has.
    m_Parameters.Clear();
    DictionaryConcrete recordParameters(PARAMETER_SIZE, m_LobbyApiPlay.strParams, SessionMemory());
    m_Parameters.Merge(&recordParameters);
    m_Parameters.GetString("QUIB_PASS", "", m_strPassword, sizeof(m_strPassword));
    DecodeServerGameState(&m_Parameters);
    m_iGameMode = m_Parameters.GetInteger(GetGameSessionGameModeField(), 0);

    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    const bool current = manager != nullptr && manager->GetCurrentGameSessionConcrete() == this;
    // Starts as true for the current session and is cleared when the local user turns up. Current
    // without the local user means leaving as kicked; not current but with the local user means
    // joining; the other two cases do nothing.
    bool missing = current;
    bool foundElsewhere = false;
    RefPtr<List<GameUser>> users = AutoRelease(new (__FILE__, __LINE__, 0, SessionMemory())
                                                   List<GameUser>(LOBBYAPI_MAX_PLAYERS, SessionMemory()));
    // The record agrees with itself: each player it counts has an entry.
    for (int32_t i = 0; i < record.iCount; ++i) {
        const LobbyApiPlayerT& entry = m_LobbyApiPlay.Players[i];
        RefPtr<GameUserConcrete> user = AutoRelease(new (__FILE__, __LINE__, 0, SessionMemory())
                                                        GameUserConcrete(entry, i, m_aGuests, m_uGuestCount, SessionMemory()));
        if (IsLocalName(user->GetName())) {
            if (current) missing = false;
            else foundElsewhere = true;
        }
        users->AddElement(user);
    }
    // What the local players set on users and guests survives the new record.
    for (uint32_t o = 0; m_pUsers != nullptr && o < m_pUsers->GetNumberOfElements(); ++o) {
        auto* old = static_cast<GameUserConcrete*>(m_pUsers->GetElementAt(o));
        for (uint32_t n = 0; n < users->GetNumberOfElements(); ++n) {
            auto* fresh = static_cast<GameUserConcrete*>(users->GetElementAt(n));
            if (!Facade::IsSameUser(old->GetName(), fresh->GetName())) continue;
            fresh->SetUserParameterText(old->GetUserParameterText());
            // Guests are matched by name under the same user only, so the text of a guest now
            // listed under another user is not carried over.
            List<GameGuestUser>* guests = old->GetGuestList();
            for (uint32_t g = 0; guests != nullptr && g < guests->GetNumberOfElements(); ++g) {
                auto* guest = static_cast<GameGuestUserConcrete*>(guests->GetElementAt(g));
                if (GameGuestUserConcrete* match = fresh->FindGuest(guest->GetName()))
                    match->SetParameterText(guest->GetParameterText());
            }
            break;
        }
    }
    // Swapped in after the old texts are copied and before the manager is called, so anything the
    // manager asks of this session sees the new users.
    m_pUsers = users;
    if (manager != nullptr) {
        if (missing) manager->LeaveGameSession(LEAVE_KICKED);
        else if (foundElsewhere) manager->JoinGameSession(this);
    }
    return true;
}

// The record is copied but the user list is shared. It still stays the list of the match start,
// because UpdatePlayRecord builds a new list for each record and leaves the old one's membership
// alone.
void GameSessionConcrete::NoteMatchStart() {
    m_bMatchStarted = true;
    m_MatchRecord = m_LobbyApiPlay;
    m_pMatchUsers = m_pUsers;
}

const char* GameSessionConcrete::GetHostName() {
    return m_pSummary != nullptr ? m_pSummary->GetHostName() : m_LobbyApiPlay.strHost;
}
int32_t GameSessionConcrete::GetMaxDnf() { return m_pSummary != nullptr ? m_pSummary->GetMaxDnf() : 100; }
const int32_t* GameSessionConcrete::GetGameStateValues() {
    // Static, so the returned pointer stays valid and callers can read all NUM_GS_PARAMETERS
    // values without a summary.
    static const int32_t kNone[NUM_GS_PARAMETERS] = {};
    return m_pSummary != nullptr ? m_pSummary->GetGameStateValues() : kNone;
}
int32_t GameSessionConcrete::GetRegionValue() { return m_pSummary != nullptr ? m_pSummary->GetRegionValue() : -1; }

// Joining, like AddGuest, is done by the summary; without one the check reports it and the result
// is null, so the callback is not handed on.
Operation* GameSessionConcrete::Join(const JoinGameParams& params, GameSessionJoinCallback* callback) {
    if (!QUIB_CHECK(m_pSummary != NULL, kNullObjectMessage)) return nullptr;
    return m_pSummary->Join(params, callback);
}

Operation* GameSessionConcrete::AddGuest(const char* name, GameSessionJoinCallback* callback) {
    if (!QUIB_CHECK(m_pSummary != NULL, kNullObjectMessage)) return nullptr;
    return m_pSummary->JoinAsGuest(name, callback);
}

Base* GameSessionConcrete::GetRoom() {
    // Room 0 stands for no room, so the link is not asked. The default link answers null for every
    // other number as well.
    if (m_LobbyApiPlay.iRoom == 0) return nullptr;
    return GetGameLobbyLink()->FindRoom(m_LobbyApiPlay.iRoom);
}

// The host's name can come from the summary while the users come from the record, so the two may
// disagree. That is reported and gives null, which callers must handle, as with GetLocalUser.
GameUser* GameSessionConcrete::GetHostUser() {
    const char* host = GetHostName();
    for (uint32_t i = 0; i < m_pUsers->GetNumberOfElements(); ++i)
        if (Facade::IsSameUser(m_pUsers->GetElementAt(i)->GetName(), host)) return m_pUsers->GetElementAt(i);
    QUIB_FAIL("false", "Host (%s) not found in user list", host);
    return nullptr;
}

GameUser* GameSessionConcrete::GetLocalUser() {
    for (uint32_t i = 0; i < m_pUsers->GetNumberOfElements(); ++i)
        if (IsLocalName(m_pUsers->GetElementAt(i)->GetName())) return m_pUsers->GetElementAt(i);
    QUIB_FAIL("false", "Local User not found in user list?");
    return nullptr;
}

Dictionary* GameSessionConcrete::CopyParameters() {
    return DictionaryConcrete::CreateFromText(PARAMETER_SIZE, m_Parameters.GetData(), SessionMemory());
}

bool GameSessionConcrete::IsLocalUserHost() { return IsLocalName(GetHostName()); }

}  // namespace Quib
