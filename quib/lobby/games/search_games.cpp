// Looking one game up ('gget') and searching games ('gsea'): the answers
// become the game session manager's summaries. A search's reply says how
// many games follow as '+gam' messages.
#include <cstdio>

#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/lobby_strategy.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/games/games_common.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_message_observer.h"
#include "quib/lobby/lobby_room.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"

// Ties the public result limit to the one used for reading the server's count. If they drifted
// apart, a search could promise more games than it may keep, or fewer.
static_assert(Quib::LobbyGames::kMaxSearchResults == LOBBYAPI_GAME_MAX_SEARCH_COUNT, "a search keeps what its count reads");

namespace Quib {
namespace {

using namespace GamesDetail;

constexpr uint32_t kGetGame = PELL_FOURCC('g', 'g', 'e', 't');
constexpr uint32_t kSearch = PELL_FOURCC('g', 's', 'e', 'a');
constexpr uint32_t kGameAdded = PELL_FOURCC('+', 'g', 'a', 'm');
constexpr uint32_t kLookupSize = 256;
constexpr uint32_t kSearchSize = 6144;
constexpr uint32_t kSearchParameterSize = 2048;
constexpr uint32_t kMatch = PELL_FOURCC('M', 'T', 'C', 'H');
constexpr uint32_t kCustomMatch = PELL_FOURCC('C', 'M', 'A', 'T');
constexpr uint32_t kRankedFlag = 0x40000;

using SummaryList = List<GameSessionSummary>;

// A capacity of 0 is raised to 1, so an empty result is still a real list. The list is
// auto-released, which is why the callers hold it in a RefPtr.
SummaryList* NewList(uint32_t capacity) {
    MemoryStrategy* memory = LobbyMemory();
    auto* list = new (__FILE__, __LINE__, 0, memory) SummaryList(capacity > 0 ? capacity : 1, memory);
    return list != nullptr ? AutoRelease(list) : nullptr;
}

// Feeds the server's text to the session manager, which yields the summary for that game. The
// result can be null, so callers test it before adding it to a list.
GameSessionSummary* UpdateGame(const char* text) {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    return manager != nullptr ? manager->UpdateGame(text, true) : nullptr;
}

// A lookup is settled by a single reply: it delivers a list with one game or none, or a failure.
// Unlike a search it needs no message handler.
class LobbyGetGameOperation final : public TolmoOperationAbstract {
  public:
    // The callback is linked in the initializer list, before Send, so an error raised during
    // sending already has a receiver.
    LobbyGetGameOperation(const char* request, LobbySearchGameCallback* callback) : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Get game operation requires a callback.");
        Send(kGetGame, request, LobbyMemory());
    }
    void OnError(int32_t) override { Failure(SEARCH_GAME_NOT_SENT); }
    // A cancel is reported here as a failure, unlike in the matchup operation, which drops its
    // callback silently.
    void OnCancel() override { Failure(SEARCH_GAME_UNDEFINED); }
    bool OnReply(const LobbyMsgT* reply) override {
        QUIB_CHECK_AS(reply->uKind == kGetGame, "false", "Get game result Tolmo command mismatch.");
        const uint32_t code = uint32_t(reply->iCode);
        if (code == 0) {
            RefPtr<SummaryList> list = NewList(1);
            // If no summary can be made from the reply, the list stays empty and still goes out as
            // a result, not as a failure.
            if (GameSessionSummary* summary = UpdateGame(reply->pData); summary != nullptr && list != nullptr)
                list->AddElement(summary);
            Result(list);
        } else if (code == PELL_FOURCC('u', 'g', 'a', 'm')) {
            // The 'ugam' answer is a normal outcome: the caller gets an empty list.
            RefPtr<SummaryList> list = NewList(1);
            Result(list);
        } else {
            // A 'miss' answer fails without a debug report; any other unexpected code is reported
            // as well. Both give the caller the same failure code.
            if (code != PELL_FOURCC('m', 'i', 's', 's')) {
                char text[5];
                FourCharText(code, text);
                QUIB_FAIL("false", "Get game result error code %s unexpected.", text);
            }
            Failure(SEARCH_GAME_UNDEFINED);
        }
        return false;
    }

  private:
    void Result(SummaryList* list) {
        LobbySearchGameCallback* callback = m_pCallback;
        // Cleared before the call, so a cancel or an error that follows reports nothing more.
        m_pCallback = nullptr;
        if (callback != nullptr) callback->LobbySearchGameResult(list);
    }
    void Failure(int32_t code) {
        LobbySearchGameCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        if (callback != nullptr) callback->LobbySearchGameFailure(code);
    }
    OperationTargetLink<LobbySearchGameCallback> m_pCallback{this, nullptr};
};

// A search has two phases. The reply carries only a count; the games follow as separate '+gam'
// messages, which reach LobbyMessageReceived through a dispatch handler. The operation ends when
// the count is used up, when the wait is overdue or on a cancel.
class LobbySearchGamesOperation final : public TolmoOperationAbstract, public LobbyMessageObserver {
  public:
    LobbySearchGamesOperation(const char* request, LobbySearchGameCallback* callback) : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Search games operation requires a callback.");
        // Read back from the request text, since the constructor gets no separate flag. It only
        // keeps the time-out telemetry event from being logged for a cancel request.
        m_bCancelRequest = pellnet::ReadWireValue(TagFieldFind(request, "CANCEL"), 0) == 1;
        if (HasMultiplayerPermission())
            Send(kSearch, request, LobbyMemory());
        else
            Fail(SEARCH_GAME_NO_PERMISSION);
    }
    // The handler is registered with a pointer to this object, so it must be removed before the
    // object is gone.
    ~LobbySearchGamesOperation() override { StopListening(); }

    void OnError(int32_t code) override {
        // Keeps the one code that the constructor passes to Fail itself; all other errors reach
        // the caller as undefined.
        Failure(code == SEARCH_GAME_NO_PERMISSION ? SEARCH_GAME_NO_PERMISSION : SEARCH_GAME_UNDEFINED);
    }
    void OnCancel() override {
        StopListening();
        Failure(SEARCH_GAME_CANCELLED);
    }
    bool OnReply(const LobbyMsgT* reply) override {
        QUIB_CHECK_AS(reply->uKind == kSearch, "false", "Search games result Tolmo command mismatch.");
        const uint32_t code = uint32_t(reply->iCode);
        if (code == 0) {
            // The server's word, bounded: no more are kept than the SDK allows.
            const int32_t count = pellnet::ReadWireCount(reply->pData, pellnet::WireCount::kSearchedGames);
            // Only a positive count opens the second phase. With 0 no message would ever complete
            // the search, so an empty list is delivered at once.
            if (count > 0) {
                // The list and the count are set before the handler is added, because
                // LobbyMessageReceived uses both from its first message on.
                m_pList = NewList(uint32_t(count));
                m_uExpected = uint32_t(count);
                AddDispatchHandler(this, kGameAdded);
                m_bListening = true;
                // Starts the wait that OperationProcess checks with AwaitingOverdue.
                StartAwaiting();
                char text[32];
                // The longest text is "SrchFound." with ten digits, 20 characters and the
                // terminator, which fits into 32.
                snprintf(text, sizeof text, "SrchFound.%u", unsigned(count));
                LogTelemetryEvent(PELL_FOURCC('P', 'E', 'E', 'R'), kCustomMatch, text);
                // Keeps the operation open for the messages; every other path falls through to
                // false and ends it with the reply.
                return true;
            }
            if (!m_bCancelRequest) LogTelemetryEvent(kMatch, kCustomMatch, "SrchEnd.Timeout");
            RefPtr<SummaryList> empty = NewList(1);
            Result(empty);
        } else if (code == PELL_FOURCC('u', 'r', 'o', 'm')) {
            Failure(SEARCH_GAME_UNDEFINED);
            LogTelemetryEvent(PELL_FOURCC('S', 'R', 'C', 'H'), PELL_FOURCC('E', 'R', 'O', 'R'), "UnknownRoom");
        } else {
            char text[5];
            FourCharText(code, text);
            QUIB_FAIL("false", "Search games result error code %s unexpected.", text);
            Failure(SEARCH_GAME_UNDEFINED);
            LogTelemetryEvent(PELL_FOURCC('S', 'R', 'C', 'H'), PELL_FOURCC('E', 'R', 'O', 'R'), "Undefined");
        }
        return false;
    }

    // The games the answer promised come within the request time-out, or
    // the search ends with those that came: a count is the server's word.
    bool OperationProcess(Operation* operation) override {
        if (m_bListening && AwaitingOverdue()) {
            // The handler goes first, so no further message can change the list while the caller
            // works with it.
            StopListening();
            Result(m_pList);
            Discontinue();
        }
        return TolmoOperationAbstract::OperationProcess(operation);
    }

    void LobbyMessageReceived(uint32_t type, int32_t, const char* text) override {
        // Ignores other message types and anything that arrives outside the second phase. The zero
        // test also keeps the unsigned count from wrapping below.
        if (type != kGameAdded || !m_bListening || m_uExpected == 0) return;
        if (GameSessionSummary* summary = UpdateGame(text); summary != nullptr && m_pList != nullptr)
            m_pList->AddElement(summary);
        // Each message uses up one place, even if no summary came of it; otherwise one unreadable
        // game would hold the search until the time-out. With a count of 3, the third message
        // brings it to 0 and delivers the list, which may then hold fewer than 3.
        if (--m_uExpected > 0) return;
        StopListening();
        Result(m_pList);
        Discontinue();
    }

  private:
    // The flag makes repeated calls harmless, which the destructor needs because it runs after
    // paths that have already stopped.
    void StopListening() {
        if (m_bListening) RemoveDispatchHandler(this, kGameAdded);
        m_bListening = false;
    }
    void Result(SummaryList* list) {
        LobbySearchGameCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        if (callback != nullptr) callback->LobbySearchGameResult(list);
    }
    void Failure(int32_t code) {
        LobbySearchGameCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        if (callback != nullptr) callback->LobbySearchGameFailure(code);
    }

    OperationTargetLink<LobbySearchGameCallback> m_pCallback{this, nullptr};
    // Games still to come, counted down from the server's number.
    uint32_t m_uExpected = 0;
    RefPtr<SummaryList> m_pList;
    bool m_bCancelRequest = false;
    bool m_bListening = false;
};

// Shared by the three lookups, which differ only in the field that fill writes. The dictionary is
// local, so the operation has to send its text from the constructor. Returns null if the strategy
// cannot be allocated.
template <class Fill>
Operation* LookUp(LobbySearchGameCallback* callback, Fill fill) {
    DictionaryConcrete request(kLookupSize, LobbyMemory());
    fill(request);
    auto* strategy = new (__FILE__, __LINE__, 0, LobbyMemory()) LobbyGetGameOperation(request.GetData(), callback);
    if (strategy == nullptr) return nullptr;
    AutoRelease(strategy);
    return strategy->GetOperation();
}

// Gives 0 when no local user is known, so the level window of a search is then centred on 0.
int32_t LocalStat1() {
    UserLocal* local = GetUserLocal();
    User* user = local != nullptr ? local->GetUser() : nullptr;
    return user != nullptr ? user->GetLevel() : 0;
}

constexpr const char* kSearchReservedByQuib[] = {"LEVEL", "DNF"};
// The fields SearchGames writes itself or leaves to dedicated parameters. The length of this list
// is computed at the call, but that of the two-key list above is passed as a plain 2.
constexpr const char* kSearchReservedByPellnet[] = {"NAME", "MINSIZE", "MAXSIZE", "SYSFLAGS", "SYSMASK", "START",
                                                    "COUNT", "ROOM", "CUSTFLAGS", "CUSTMASK", "PARAMS", "ASYNC"};

}  // namespace

// Despite the name, this only looks the game up by its number and delivers its summary; nothing
// here enters the game. The same is true of the two variants below.
Operation* LobbyGames::JoinGameById(int32_t id, LobbySearchGameCallback* callback) {
    return LookUp(callback, [&](Dictionary& request) { request.SetInteger("IDENT", id); });
}

Operation* LobbyGames::JoinGameByName(const char* name, LobbySearchGameCallback* callback) {
    // A null name becomes an empty one, so the field is present in either case.
    return LookUp(callback, [&](Dictionary& request) { request.SetString("NAME", name != nullptr ? name : ""); });
}

Operation* LobbyGames::JoinGameBySession(const char* session, LobbySearchGameCallback* callback) {
    return LookUp(callback, [&](Dictionary& request) { request.SetString("SESS", session != nullptr ? session : ""); });
}

// Builds the request field by field and hands it to LobbySearchGamesOperation, whose constructor
// sends it. Missing parameters or a missing callback end the call with null, so no callback will
// follow.
Operation* LobbyGames::SearchGames(SearchGameParameters* parameters, bool async, LobbySearchGameCallback* callback) {
    if (!QUIB_CHECK_AS(parameters != nullptr && callback != nullptr, "false", "Search games parameter missing."))
        return nullptr;
    QUIB_CHECK_AS(parameters->uMaximumDnf <= DNF_ANY, "false", "DNF Must be between 0 and DNF_ANY");
    QUIB_CHECK_AS(parameters->uLevelRange <= LEVEL_ANY, "false", "LevelRange must be between 0 and LEVEL_ANY");
    if (Dictionary* extra = parameters->pSearchParameters) {
        const char* modeKey = GameSessionConcrete::GetGameSessionGameModeField();
        CheckReservedKeys(extra, &modeKey, 1, "QUIB");
        CheckReservedKeys(extra, kSearchReservedByQuib, 2, "QUIB");
        CheckReservedKeys(extra, kSearchReservedByPellnet, sizeof kSearchReservedByPellnet / sizeof *kSearchReservedByPellnet,
                          "Pellnet");
    }
    MemoryStrategy* memory = LobbyMemory();
    DictionaryConcrete request(kSearchSize, memory);
    request.SetInteger("START", int32_t(parameters->uStartIndex));
    request.SetInteger("COUNT", int32_t(parameters->uResultCount));
    request.SetInteger("DNF", int32_t(parameters->uMaximumDnf));
    const int32_t stat = LocalStat1();
    // The window is the user's level plus and minus the range, without clamping. Level 10 with a
    // range of 15 asks for -5 to 25.
    request.SetInteger("MIN_LEVEL", stat - int32_t(parameters->uLevelRange));
    request.SetInteger("MAX_LEVEL", stat + int32_t(parameters->uLevelRange));
    if (async) request.SetInteger("ASYNC", 1);

    uint32_t flags = parameters->bPrivate ? 0x10000 : 0;
    // The private mask is the public one plus 0x10000. A private search thus requires that bit,
    // while a public search leaves it out of the mask and does not ask about it.
    uint32_t mask = parameters->bPrivate ? 0x290000 : 0x280000;
    if (parameters->bHostMigration && GameManager() != nullptr) ControlGameManager(PELL_FOURCC('m', 'g', 'r', 't'), 1);
    // The same three-way filter as in Matchup: 0 asks for the ranked bit set, 1 for it clear, and
    // anything else does not ask. A private search with filter 0 ends with flags 0x50000 and mask
    // 0x2D0000; with filter 1 it has flags 0x10000 and the same mask.
    if (parameters->iRankedFilter == 0) {
        flags |= kRankedFlag;
        mask |= kRankedFlag;
    } else if (parameters->iRankedFilter == 1) {
        flags &= ~kRankedFlag;
        mask |= kRankedFlag;
    } else {
        mask &= ~kRankedFlag;
    }
    request.SetFlags("SYSFLAGS", flags);
    request.SetFlags("SYSMASK", mask);
    if (parameters->strName != nullptr) request.SetString("NAME", parameters->strName);
    // Custom flags mean something only together with a mask, so without one neither field is sent.
    if (parameters->uCustomMask != 0) {
        request.SetInteger("CUSTFLAGS", int32_t(parameters->uCustomFlags));
        request.SetInteger("CUSTMASK", int32_t(parameters->uCustomMask));
    }
    if (parameters->bGameServer) {
        // The game server takes a seat of its own.
        ++parameters->uMinimumSize;
        ++parameters->uMaximumSize;
        if (const char* regions = RegionTimes()) request.SetString("REGIONS", regions);
    }
    if (parameters->uMinimumSize != 0) request.SetInteger("MINSIZE", int32_t(parameters->uMinimumSize));
    if (parameters->uMaximumSize != 0) request.SetInteger("MAXSIZE", int32_t(parameters->uMaximumSize));
    if (parameters->pRoom != nullptr) request.SetInteger("ROOM", parameters->pRoom->GetId());
    if (Dictionary* extra = parameters->pSearchParameters) {
        // The host's parameters are encoded in a dictionary of their own, so that the encoding
        // step does not see the standard fields; only its result is merged into the request.
        DictionaryConcrete encoded(kSearchParameterSize, memory);
        encoded.Merge(extra);
        GameSessionConcrete::EncodeServerGameState(&encoded);
        request.Merge(&encoded);
    }
    // Called once the request is complete, so the host can adjust any field before it is sent.
    if (LobbyStrategy* host = GetLobbyStrategy()) host->SetCustomSearchParams(&request);

    LogTelemetryEvent(kMatch, kCustomMatch, parameters->iRankedFilter == 0 ? "SrchStart.Rank" : "SrchStart.Unrnk");
    if (Dictionary* extra = parameters->pSearchParameters) {
        bool any = false;
        // Logs the attributes GS0 to GS15 that are not zero, read from the host's dictionary
        // before encoding. The key has no padding but the logged text has: GS3 with value 7 is
        // logged as "GS03.7".
        for (unsigned i = 0; i < 16; ++i) {
            char key[8];
            snprintf(key, sizeof key, "GS%u", i);
            const int32_t value = extra->GetInteger(key, 0);
            if (value == 0) continue;
            any = true;
            char text[32];
            snprintf(text, sizeof text, "GS%02u.%d", i, value);
            LogTelemetryEvent(PELL_FOURCC('P', 'A', 'R', 'A'), kCustomMatch, text);
        }
        // A search with no attribute set still leaves one event, so it can be told from a search
        // that had no parameters at all.
        if (!any) LogTelemetryEvent(PELL_FOURCC('P', 'A', 'R', 'A'), kCustomMatch, "AllZeroGSValues");
    }

    auto* strategy = new (__FILE__, __LINE__, 0, memory) LobbySearchGamesOperation(request.GetData(), callback);
    if (strategy == nullptr) return nullptr;
    AutoRelease(strategy);
    return strategy->GetOperation();
}

// Sends the cancel without a callback and does not touch a running search operation, which still
// ends through its own reply, messages or time-out. Without a lobby handle only the telemetry
// event is logged.
void LobbyGames::CancelGameSearch() {
    DictionaryConcrete request(kLookupSize, LobbyMemory());
    request.SetInteger("CANCEL", 1);
    LogTelemetryEvent(kMatch, kCustomMatch, "SrchEnd");
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, kSearch, request.GetData(), nullptr, nullptr);
}

}  // namespace Quib
