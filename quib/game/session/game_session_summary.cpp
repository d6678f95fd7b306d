// Game summaries: filled from lobby texts and play records, and the start
// of every join.
#include "quib/game/session/game_session_summary.h"

#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "pellnet/wire_counts.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/lobby_strategy.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/game/session/summary_join_operation.h"
#include "quib/users/user_local.h"

namespace Quib {

// Keeps a game's listing data in step with what the lobby sends, and turns it into join requests.
// Lobby text supplies the host override and region, the play record supplies the rest, and the
// override flag set from the text decides whether the record may change the host name. Join and
// JoinAsGuest then build a tagged request from the stored values and run it as a
// SummaryJoinOperation. These assertions tie the summary's limits to the lobby's, since the state
// array is filled straight from lobby data.
static_assert(GameSessionSummary::NUM_GS_PARAMETERS == LOBBYAPI_NUM_GS_PARAMETERS);
static_assert(GameSessionSummary::MAX_PLAYERS_PER_SESSION == LOBBYAPI_MAX_PLAYERS);

namespace {

constexpr uint32_t kRequestSize = 2048;

// Cuts a name that is too long, always terminates it, and turns null into an empty name.
template <size_t N>
void CopyName(char (&dest)[N], const char* source) {
    snprintf(dest, N, "%s", source != nullptr ? source : "");
}

// A record count that must fit the summary's eight bits.
uint8_t Count8(int32_t value, const char* message) {
    QUIB_CHECK_AS(value >= 0 && value <= 256, "false", "%s", message);
    return uint8_t(value);
}

}  // namespace

// Decides whether UpdateFromRecord reports a change, so a field missing from this list could
// change unnoticed. Names are compared as strings, which keeps leftover bytes after the terminator
// from counting.
bool GameSessionSummaryConcrete::SummaryInfo::operator==(const SummaryInfo& other) const {
    return iIdent == other.iIdent && uSysflags == other.uSysflags && uMinsize == other.uMinsize &&
           uMaxsize == other.uMaxsize && uCount == other.uCount && uPrivSlots == other.uPrivSlots &&
           memcmp(aGameState, other.aGameState, sizeof(aGameState)) == 0 &&
           strncmp(strHost, other.strHost, sizeof(strHost)) == 0 && uGuests == other.uGuests &&
           iMaxDnf == other.iMaxDnf && iRegion == other.iRegion;
}

// The order matters: the text sets the host override that the record update then respects. The
// other way round, the record's host would be in place before the override was known.
GameSessionSummaryConcrete::GameSessionSummaryConcrete(const char* lobbyText) {
    UpdateFromText(lobbyText);
    LobbyApiPlayT record;
    LobbyApiExtractPlayRecord(&record, lobbyText);
    UpdateFromRecord(record, false);
}

// The result tells only whether the deleted or override flag changed. A new region or a different
// override name alone gives false.
bool GameSessionSummaryConcrete::UpdateFromText(const char* lobbyText) {
    const bool wasDeleted = m_bDeleted;
    const bool wasOverride = m_bHostOverride;
    char host[HOST_NAME_SIZE] = {};
    TagFieldGetString(TagFieldFind(lobbyText, "GPSHOST"), host, sizeof(host), "");
    if (host[0] != '\0') {
        // Saved only when an override begins. If host A is overridden by B and later by C, the
        // saved name stays A; saving each time would lose it to B.
        if (!m_bHostOverride) CopyName(m_strSavedHost, m_Info.strHost);
        CopyName(m_Info.strHost, host);
        m_bHostOverride = true;
    } else {
        // The overriding name stays in place for now; the next record update replaces it, as the
        // flag no longer blocks that.
        m_bHostOverride = false;
    }
    m_Info.iRegion = int8_t(pellnet::ReadWireValue(TagFieldFind(lobbyText, "GPSREGION"), -1));
    m_bDeleted = false;
    return wasDeleted != m_bDeleted || wasOverride != m_bHostOverride;
}

// Changes are made to a copy that starts from the current values, so the region, and the host
// where no rule applies, carry over. Only a copy that differs is stored, and the result says
// whether it was.
bool GameSessionSummaryConcrete::UpdateFromRecord(const LobbyApiPlayT& record, bool restoreHost) {
    SummaryInfo info = m_Info;
    info.iIdent = record.iIdent;
    // The saved host returns only if the caller asks for it, host and owner are the same user and
    // one player is left. Otherwise the record's host is taken, unless an override is active.
    if (Facade::IsSameUser(record.strHost, record.strOwner) && record.iCount == 1 && restoreHost) {
        CopyName(info.strHost, m_strSavedHost);
    } else if (!m_bHostOverride) {
        CopyName(info.strHost, record.strHost);
    }
    info.uSysflags = record.uSysflags;
    info.uMaxsize = Count8(record.iMaxsize,
                           "Maximum number of players for this game session exceeds the size alloted in GameSessionSummary!");
    info.uMinsize = Count8(record.iMinsize,
                           "Minimum number of players for this game session exceeds the size alloted in GameSessionSummary!");
    info.uCount = Count8(record.iCount, "Player count for this game session exceeds the size alloted in GameSessionSummary!");
    info.uPrivSlots = Count8(record.iPrivSlots,
                             "Private slots for this game session exceeds the size alloted in GameSessionSummary!");
    info.uGuests = uint8_t(pellnet::ReadWireCount(record.strParams, pellnet::WireCount::kSummaryGuests));
    // A game without a DNF field gets a limit of 100.
    const int32_t dnf = pellnet::ReadWireValue(TagFieldFind(record.strParams, "DNF"), 100);
    QUIB_CHECK_AS(dnf >= 0 && dnf <= 255, "false", "DNF for this game session exceeds the size alloted in GameSessionSummary!");
    info.iMaxDnf = uint8_t(dnf);
    TagFieldGetStructure(TagFieldFind(record.strParams, "GS"), info.aGameState, sizeof(info.aGameState), "l*");
    // A record proves that the game exists. Clearing this flag isn't part of the returned result.
    m_bDeleted = false;
    if (info == m_Info) return false;
    m_Info = info;
    return true;
}

// The stored region is a position in the link's comma-separated region text, not the value itself.
// No region, an empty entry or one too long for the buffer all give -1.
int32_t GameSessionSummaryConcrete::GetRegionValue() {
    if (m_Info.iRegion == -1) return -1;
    char entry[8];
    const int32_t length = TagFieldGetDelim(GetGameLobbyLink()->GetRegionText(), entry, sizeof(entry), "-1",
                                            m_Info.iRegion, ',');
    if (!QUIB_CHECK(length >= 0, "String buffer too small.")) return -1;
    return length > 0 ? pellnet::ReadWireValue(entry, -1) : -1;
}

bool GameSessionSummaryConcrete::IsQualified() {
    UserLocal* local = GetUserLocal();
    StatsStrategy* stats = GetStatsStrategy();
    User* user = local != nullptr ? local->GetUser() : nullptr;
    // Without stats or a local user there is nothing to judge by, and the player is let through.
    if (stats == nullptr || user == nullptr) return true;
    // The limit is inclusive: a stat of 20 passes a limit of 20, 21 does not.
    return stats->ExtractIntegerStat(user, 0) <= m_Info.iMaxDnf;
}

bool GameSessionSummaryConcrete::IsLocalUserHost() {
    UserLocal* local = GetUserLocal();
    return local != nullptr && local->IsSameName(m_Info.strHost);
}

// An unqualified player gets the failure callback before this returns, and the result is null.
// Callers must be ready for both, as other outcomes come through the returned operation.
Operation* GameSessionSummaryConcrete::Join(const JoinGameParams& params, GameSessionJoinCallback* callback) {
    if (!IsQualified()) {
        if (callback != nullptr) callback->GameSessionJoinFailed(JOIN_NOT_QUALIFIED);
        return nullptr;
    }
    char request[kRequestSize] = {};
    TagFieldSetNumber(request, sizeof(request), "IDENT", m_Info.iIdent);
    // The sense is inverted: checking parameters sends 0, skipping the check sends 1.
    TagFieldSetNumber(request, sizeof(request), "IGNOREPARAMS", params.bCheckParameters ? 0 : 1);
    if (params.uNumGuests > 0 && params.pGuestNames != nullptr) {
        TagFieldSetNumber(request, sizeof(request), "GUESTS", int32_t(params.uNumGuests));
        // Names are numbered from zero, so two guests go as GUEST0 and GUEST1 beside GUESTS 2.
        // Each pointer up to the count must be valid.
        for (uint32_t i = 0; i < params.uNumGuests; ++i) {
            char key[16];
            char name[JoinGameParams::GUEST_NAME_SIZE];
            snprintf(key, sizeof(key), "GUEST%u", i);
            // A name may fill its 13 bytes without a terminator.
            const size_t length = strnlen(params.pGuestNames[i], sizeof(name) - 1);
            memcpy(name, params.pGuestNames[i], length);
            name[length] = '\0';
            TagFieldSetString(request, sizeof(request), key, name);
        }
    }
    if (params.strPassword != nullptr && params.strPassword[0] != '\0')
        TagFieldSetString(request, sizeof(request), "PASS", params.strPassword);
    if (params.pUserParameters != nullptr)
        TagFieldSetString(request, sizeof(request), "USERPARAMS", params.pUserParameters->GetData());
    // The id is -1 when there is no current session. In any other case the request asks to leave
    // that one as part of the join.
    if (GetCurrentGameSessionId() != -1) TagFieldSetNumber(request, sizeof(request), "FORCE_LEAVE", 1);
    // A private seat is requested only if the game has private slots; otherwise the wish is
    // dropped and the join goes on as public.
    if (params.bPrivate && m_Info.uPrivSlots > 0) TagFieldSetNumber(request, sizeof(request), "PRIV", 1);
    // Tells the connection layer the public and private seats before the join is sent: 10 seats
    // with 2 private give 8 and 2.
    if (ConnApiRefT* connApi = GetGameConnApi())
        ConnApiControl(connApi, MakeFourCharId('s', 'l', 'o', 't'), m_Info.uMaxsize - m_Info.uPrivSlots,
                       m_Info.uPrivSlots, nullptr);
    if (LobbyStrategy* host = GetLobbyStrategy()) {
        // The host edits a copy of the same size, so what it adds always fits back.
        DictionaryConcrete custom(sizeof(request), request, GetDefaultMemoryStrategy());
        // Comes after all the other fields, so the host can see and change the whole request, and
        // nothing written here later overrides its edits.
        host->SetCustomJoinParams(&custom);
        if (const char* edited = custom.GetData()) snprintf(request, sizeof(request), "%s", edited);
    }
    LogTelemetryEvent(MakeFourCharId('P', 'E', 'E', 'R'), MakeFourCharId('S', 'T', 'R', 'T'), "Start");
    return SummaryJoinOperation::Run(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                         SummaryJoinOperation(request, callback, false));
}

Operation* GameSessionSummaryConcrete::JoinAsGuest(const char* name, GameSessionJoinCallback* callback) {
    // A guest joins through a private slot only. With none left, the operation is created with
    // JOIN_GAME_FULL and no request text, so the caller still gets an operation, unlike the early
    // failure in Join.
    if (m_Info.uPrivSlots == 0)
        return SummaryJoinOperation::Run(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                             SummaryJoinOperation(callback, JOIN_GAME_FULL));
    char request[kRequestSize] = {};
    TagFieldSetNumber(request, sizeof(request), "IDENT", m_Info.iIdent);
    TagFieldSetNumber(request, sizeof(request), "GUESTS", 1);
    TagFieldSetString(request, sizeof(request), "GUEST0", name != nullptr ? name : "");
    TagFieldSetNumber(request, sizeof(request), "PRIV", 1);
    // The last argument is true for a guest's join and false for the player's own.
    return SummaryJoinOperation::Run(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                         SummaryJoinOperation(request, callback, true));
}

}  // namespace Quib
