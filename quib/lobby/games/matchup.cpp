// Matchup ('gqwk'): the game manager joins the user to a suitable game or
// makes the user host one; the client waits for its placement until the
// matchup time-out, then ends the search on the server (MODE=3).
#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/lobby_strategy.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/game/operation/game_manager_operation.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/games/games_common.h"
#include "quib/lobby/games/lobby_games.h"

namespace Quib {
namespace {

using namespace GamesDetail;

constexpr uint32_t kQuickJoin = PELL_FOURCC('g', 'q', 'w', 'k');
constexpr uint32_t kMatch = PELL_FOURCC('M', 'T', 'C', 'H');
constexpr uint32_t kQuickMatch = PELL_FOURCC('Q', 'M', 'A', 'T');
constexpr uint32_t kMatchupRequestSize = 2048;
constexpr uint32_t kEndSearchRequestSize = 64;
constexpr int32_t kEndSearchGraceMs = 500;
constexpr int32_t kEndSearchMode = 3;
constexpr uint32_t kRankedFlag = 0x40000;

// The difference is taken in unsigned arithmetic and then read as signed, so the test survives a
// wrap of the clock. With a deadline of 0x7FFFFFF0 and a clock at 0x80000010, the difference is
// 0x20, which is 32 and counts as reached, although the clock now reads negative. It holds while
// the two values lie less than half the counter's range apart.
bool Reached(int32_t deadline) { return int32_t(uint32_t(NetConnElapsed()) - uint32_t(deadline)) >= 0; }

// Null when there is no facade; OnReply then uses its own defaults for the slot count and the
// time-out.
const CoreGameParameters* Parameters() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetCoreGameParameters() : nullptr;
}

GameSession* CurrentSession() {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    return manager != nullptr ? manager->GetCurrentGameSession() : nullptr;
}

// This is not the opposite of GameManagerInGame: each accepts one exact status value, 1 here and 0
// there, and without a game manager both are false. Code that needs "in game" must not test for
// "not idle".
bool GameManagerIdle() {
    GameManagerRefT* manager = GameManager();
    return manager != nullptr && GameManagerStatus(manager, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0) == 1;
}

bool GameManagerInGame() {
    GameManagerRefT* manager = GameManager();
    return manager != nullptr && GameManagerStatus(manager, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0) == 0;
}

// Returns 0 for a missing manager, an unknown identifier and a setting of another type. The type
// test has to come before the static_cast, which checks nothing itself.
int32_t SettingValue(SettingManager* settings, const char* identifier) {
    Setting* setting = settings != nullptr ? settings->GetSetting(identifier) : nullptr;
    if (setting == nullptr || setting->GetType() != SETTING_TYPE_INTEGER) return 0;
    return static_cast<SettingInteger*>(setting)->GetValue();
}

// ---- Ending a search --------------------------------------------------------

class LobbyEndSearchOperation final : public GameManagerOperation {
  public:
    // Ends a search by sending the same 'gqwk' command that starts one, with MODE=3. The search
    // may find a game just as it is being ended, so there are three outcomes: cancelled, matched
    // or failed. OnReply settles the clear answers, and OperationProcess settles those that need
    // more time.
    explicit LobbyEndSearchOperation(LobbyCancelMatchupCallback* callback) : m_pCallback(this, callback) {
        char request[kEndSearchRequestSize] = {};
        TagFieldSetNumber(request, int32_t(sizeof request), "MODE", kEndSearchMode);
        GameManagerRefT* manager = GameManager();
        SetCallbackId(manager != nullptr ? GameManagerQuickJoinCb(manager, request, &OnGameManagerMessage, this) : -1);
    }

    void OnSendFailed() override {
        // A current game session means the search has already succeeded, so there is nothing left
        // to end and the match is reported instead. Otherwise failure code 1 tells the receiver
        // that the request did not go out; LobbyMatchupOperation answers that code by trying
        // again.
        if (HasCurrentGameSession())
            Matched();
        else if (LobbyCancelMatchupCallback* callback = Take())
            callback->LobbyCancelMatchupFailure(1);
    }

    // Returning true leaves the operation waiting, so that OperationProcess can finish it later;
    // false ends it with this reply.
    bool OnReply(const LobbyMsgT* message) override {
        QUIB_CHECK_AS(message->uKind == kQuickJoin, "false", "Matchup game result Tolmo command mismatch.");
        // OnCancel clears the link, so a reply that comes after a cancel has nobody to inform.
        if (m_pCallback == nullptr) return false;
        const uint32_t code = uint32_t(message->iCode);
        if (code == 0) {
            if (LobbyCancelMatchupCallback* callback = Take()) callback->LobbyMatchupCancelled();
            return false;
        }
        if (code == PELL_FOURCC('i', 'n', 'g', 'm')) {
            // The server says the user is in a game, but this client has no session and its game
            // manager is still idle. Reporting a match now would hand out a game that does not
            // exist locally yet, so the operation waits until OperationProcess sees the manager
            // leave idle.
            if (!HasCurrentGameSession() && GameManagerIdle()) return true;
            Matched();
            return false;
        }
        if (code == PELL_FOURCC('n', 'f', 'n', 'd')) {
            // An 'nfnd' answer does not count as cancelled at once. For 500 ms a game that is
            // still on its way can turn the outcome into a match.
            m_iDeadline = NetConnElapsed() + kEndSearchGraceMs;
            // Zero means that no grace period is running, so a sum that lands on it is moved by
            // one. With the clock at -500, adding 500 gives 0, and the deadline becomes 1.
            if (m_iDeadline == 0) m_iDeadline = 1;
            return true;
        }
        // Any other answer gives code 0, which LobbyMatchupOperation treats as an ended search and
        // does not retry.
        if (LobbyCancelMatchupCallback* callback = Take()) callback->LobbyCancelMatchupFailure(0);
        return false;
    }

    bool OperationProcess(Operation* operation) override {
        if (GetState() == STATE_WAITING) {
            // The game is looked for before the deadline, so one that arrives in the same pass in
            // which the grace period runs out still counts as a match.
            if (GameManagerInGame()) {
                // The operation is marked done before the callback runs, so the receiver already
                // sees it finished and can drop its reference or start another.
                MarkDone();
                Matched();
            } else if (m_iDeadline != 0 && Reached(m_iDeadline)) {
                MarkDone();
                if (LobbyCancelMatchupCallback* callback = Take()) callback->LobbyMatchupCancelled();
            }
        }
        return GameManagerOperation::OperationProcess(operation);
    }

    // A cancel is silent: the link is cleared without a call. LobbyMatchupOperation relies on this
    // when it cancels its end-search request from its own destructor.
    void OnCancel() override { m_pCallback = nullptr; }

  private:
    // Hands the callback out once and clears the link before the caller uses it. A second outcome,
    // or one reached from inside the callback, finds null and reports nothing.
    LobbyCancelMatchupCallback* Take() {
        LobbyCancelMatchupCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        return callback;
    }
    void Matched() {
        if (LobbyCancelMatchupCallback* callback = Take()) callback->LobbyMatchupMatched();
    }

    OperationTargetLink<LobbyCancelMatchupCallback> m_pCallback{this, nullptr};
    // Zero until an 'nfnd' answer starts the grace period.
    int32_t m_iDeadline = 0;
};

// ---- The matchup operation --------------------------------------------------

class LobbyMatchupOperation final : public GameManagerOperation, public LobbyCancelMatchupCallback {
  public:
    // The stages of one matchup: SENT until the server replies, WAITING until the user is placed
    // or time runs out, ENDING while the end-search request is open, then DONE. Every path to an
    // end has to set DONE, because the destructor checks for it.
    enum MatchupState : int32_t { MATCHUP_SENT = 0, MATCHUP_WAITING = 1, MATCHUP_ENDING = 3, MATCHUP_DONE = 4 };

    LobbyMatchupOperation(const char* request, LobbyMatchupCallback* callback) : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Matchup game operation requires a callback.");
        if (HasMultiplayerPermission()) {
            // Read before the request goes out, since the join may change it. Taken after the
            // reply, it could already be the new game's id and would be no use as the "before"
            // value for m_Placement.
            m_iBeforeId = SelfGameId();
            GameManagerRefT* manager = GameManager();
            SetCallbackId(manager != nullptr ? GameManagerQuickJoinCb(manager, request, &OnGameManagerMessage, this) : -1);
        } else {
            // The flag lets OnSendFailed tell a missing permission from a request that could not
            // be sent; the callback id is -1 in both cases.
            m_bNoPermission = true;
            SetCallbackId(-1);
        }
    }

    ~LobbyMatchupOperation() override {
        QUIB_CHECK_AS(m_eMatchup == MATCHUP_DONE, "false", "Destroying operation with incorrect state.");
        // The end-search request has this object as its callback, so it must be cancelled before
        // the object goes away. The same holds for the placement, which must stop listening.
        DropEndSearch(true);
        m_Placement.StopListening();
    }

    void OnSendFailed() override {
        Failure(m_bNoPermission ? MATCHUP_NO_PERMISSION : MATCHUP_NOT_SENT);
        m_eMatchup = MATCHUP_DONE;
    }

    bool OnReply(const LobbyMsgT* message) override {
        QUIB_CHECK_AS(message->uKind == kQuickJoin, "false", "Matchup game result Tolmo command mismatch.");
        // Only the first reply is expected, while the state is SENT; later news comes through
        // m_Placement or the end-search request.
        if (m_eMatchup != MATCHUP_SENT) {
            QUIB_FAIL("false", "Why are we getting to this?");
            return false;
        }
        const uint32_t code = uint32_t(message->iCode);
        if (code != 0) {
            // An unknown room has a code of its own because the caller can act on it: the rematch
            // runs the matchup again with room 0.
            Failure(code == PELL_FOURCC('u', 'r', 'o', 'm') ? MATCHUP_UNKNOWN_ROOM : MATCHUP_UNDEFINED);
            LogTelemetryEvent(kMatch, kQuickMatch, "SrchEnd.Err");
            QUIB_FAIL("false", "Failure to send GQWK command?");
            m_eMatchup = MATCHUP_DONE;
            return false;
        }
        // A reply without data is read as an empty record, so MAXSIZE is not found and the
        // fallback size applies.
        const char* text = message->pData != nullptr ? message->pData : "";
        const CoreGameParameters* parameters = Parameters();
        // Used when the reply names no MAXSIZE: the configured maximum, or 2 players when there
        // are no game parameters.
        const int32_t fallback = parameters != nullptr ? int32_t(parameters->m_Server.m_uGameParametersMaxPlayers) : 2;
        const int32_t maximum = TagFieldFind(text, "MAXSIZE") != nullptr
                                    ? pellnet::ReadWireCount(text, pellnet::WireCount::kMatchupSize)
                                    : fallback;
        int32_t reserved = pellnet::ReadWireCount(text, pellnet::WireCount::kMatchupPrivate);
        // Keeps the open slots from going negative. A maximum of 4 with 6 reserved becomes 0 open
        // and 4 reserved, not -2 and 6; a maximum of 10 with 2 reserved gives 8 and 2.
        if (reserved > maximum) reserved = maximum;
        SetPlayerSlots(maximum - reserved, reserved);
        if (m_pCallback != nullptr) m_pCallback->LobbyMatchupSent();
        // Placement is watched only once the server has accepted the request. The id from before
        // the request goes along, so that the earlier game can be told from the new one.
        m_Placement.Begin(-1, m_iBeforeId);
        m_eMatchup = MATCHUP_WAITING;
        const uint32_t timeout = parameters != nullptr ? parameters->m_Server.m_uLobbyMatchupTimeout : 20000;
        // The time-out runs from the server's reply, not from the moment of sending; without game
        // parameters it is 20000.
        m_iDeadline = NetConnElapsed() + int32_t(timeout);
        return true;
    }

    // The order of the branches matters. A lost game is handled first, and a placement comes
    // before the deadline. Once the user is placed, the time-out no longer applies and the matchup
    // waits for its connections instead.
    bool OperationProcess(Operation* operation) override {
        if (m_Placement.IsGameGone() && m_eMatchup != MATCHUP_DONE) {
            m_Placement.StopListening();
            if (GetState() == STATE_WAITING) MarkDone();
            Failure(m_Placement.GetGoneCode());
            m_eMatchup = MATCHUP_DONE;
        } else if (m_eMatchup == MATCHUP_WAITING && m_Placement.IsPlaced()) {
            if (ConnectionsReady()) Succeed();
        } else if (m_eMatchup == MATCHUP_WAITING && Reached(m_iDeadline)) {
            // Listening stops before the end-search request starts, so from here the outcome comes
            // from that request alone. The caller hears nothing yet: it gets MATCHUP_ENDED if the
            // search ends, or success if a game turned up in the meantime.
            m_Placement.StopListening();
            LogTelemetryEvent(kMatch, kQuickMatch, "SrchEnd.Timeout");
            m_pEndSearch = LobbyGames::EndSearch(this);
            m_eMatchup = MATCHUP_ENDING;
        }
        return GameManagerOperation::OperationProcess(operation);
    }

    // The caller asked for the cancel, so it gets no callback. DONE is still set, for the check in
    // the destructor.
    void OnCancel() override {
        if (m_eMatchup == MATCHUP_ENDING) DropEndSearch(true);
        m_Placement.StopListening();
        m_pCallback = nullptr;
        m_eMatchup = MATCHUP_DONE;
    }

    // The end-search request this matchup started.
    void LobbyMatchupCancelled() override {
        Failure(MATCHUP_ENDED);
        // The end-search request is reporting its own result here, so it is released and not
        // cancelled.
        DropEndSearch(false);
        Finish();
    }
    void LobbyMatchupMatched() override {
        DropEndSearch(false);
        Succeed();
    }
    void LobbyCancelMatchupFailure(int32_t code) override {
        // Code 1 means the end-search request was not sent, so the search may still be running on
        // the server and the request is made anew. The state stays ENDING meanwhile.
        if (code == 1) {
            m_pEndSearch = LobbyGames::EndSearch(this);
            return;
        }
        QUIB_FAIL("false", "Not sure why this would happen.  Investigate and fix.");
        LobbyMatchupCancelled();
    }

  private:
    void Succeed() {
        LobbyMatchupCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        // The session may be null if there is no session manager or no current session; the
        // receiver has to allow for that.
        if (callback != nullptr) callback->LobbyMatchupSuccess(CurrentSession());
        LogTelemetryEvent(kMatch, kQuickMatch, "SrchFound");
        Finish();
    }
    // MarkDone is called only from the waiting state; in any other state just the matchup's own
    // stage changes.
    void Finish() {
        m_eMatchup = MATCHUP_DONE;
        if (GetState() == STATE_WAITING) MarkDone();
    }
    // Reports once and leaves m_eMatchup alone; each caller moves to DONE itself or through
    // Finish.
    void Failure(int32_t code) {
        LobbyMatchupCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        if (callback != nullptr) callback->LobbyMatchupFailure(code);
    }
    void DropEndSearch(bool cancel) {
        // The local reference keeps the operation alive during Cancel, while the member is already
        // null for any code that runs from inside it.
        RefPtr<Operation> endSearch = m_pEndSearch;
        m_pEndSearch = nullptr;
        if (cancel && endSearch != nullptr) endSearch->Cancel();
    }

    OperationTargetLink<LobbyMatchupCallback> m_pCallback{this, nullptr};
    MatchupState m_eMatchup = MATCHUP_SENT;
    RefPtr<Operation> m_pEndSearch;
    int32_t m_iDeadline = 0;
    int32_t m_iBeforeId = 0;
    bool m_bNoPermission = false;
    GamePlacement m_Placement;
};

// Keys a host may not put into its own dictionaries, because the request uses them itself. Matchup
// passes the lengths 4, 12, 1 and 2 as plain numbers, so a key added here needs its count changed
// there as well.
constexpr const char* kMatchupReservedByQuib[] = {"QUIB_PASS", "TYPE", "DNF", "LEVEL"};
constexpr const char* kMatchupReservedByPellnet[] = {"MODE",     "SESSION", "NAME", "MINSIZE",  "MAXSIZE",   "USERPARAMS",
                                                     "PASS",     "PRIV",    "SYSFLAGS", "ROOM", "CUSTFLAGS", "PARAMS"};
constexpr const char* kCreateReservedByQuib[] = {"TYPE"};
constexpr const char* kCreateReservedByPellnet[] = {"MODE", "SESSION"};

Quib::Operation* Start(GameManagerOperation* strategy, MemoryStrategy* memory) {
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(strategy != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    // Holds the strategy across CreateOperation, on top of the release that AutoRelease has put
    // off.
    RefPtr<GameManagerOperation> held = AutoRelease(strategy);
    return manager->CreateOperation(0, strategy, memory);
}

}  // namespace

Operation* LobbyGames::Matchup(const MatchupParameters* parameters, LobbyMatchupCallback* callback) {
    QUIB_CHECK_AS(parameters != nullptr && callback != nullptr, "false", "Matchup game parameter missing.");
    if (parameters == nullptr) return nullptr;
    QUIB_CHECK_AS(parameters->iGameMode != GAME_MODE_ANY, "false",
                  "You can't call matchup with a game mode of \"ANY\" use this value for searches only.");
    const char* modeKey = GameSessionConcrete::GetGameSessionGameModeField();
    if (Dictionary* matchup = parameters->pMatchupGameParameters) {
        CheckReservedKeys(matchup, &modeKey, 1, "QUIB");
        CheckReservedKeys(matchup, kMatchupReservedByQuib, 4, "QUIB");
        CheckReservedKeys(matchup, kMatchupReservedByPellnet, 12, "Pellnet");
    }
    if (Dictionary* create = parameters->pCreateGameParameters) {
        CheckReservedKeys(create, &modeKey, 1, "QUIB");
        CheckReservedKeys(create, kCreateReservedByQuib, 1, "QUIB");
        CheckReservedKeys(create, kCreateReservedByPellnet, 2, "Pellnet");
    }
    MemoryStrategy* memory = LobbyMemory();
    // This dictionary lives only until Matchup returns. The operation sends the text from its
    // constructor and must not keep the pointer.
    DictionaryConcrete request(kMatchupRequestSize, memory);

    // The request also describes the game to create, since the user may end up as the host; that
    // is why the parameters pass through the same filler as a plain game creation.
    CreateGameParams game;
    game.iGameMode = parameters->iGameMode;
    game.uMinimumUsers = parameters->uMinimumUsers;
    game.uMaximumUsers = parameters->uMaximumUsers;
    game.uMaximumPrimaryUsers = parameters->uMaximumPrimaryUsers;
    game.uPrivateSlots = parameters->uPrivateSlots;
    game.uCustomFlags = parameters->uCustomFlags;
    game.uMaximumDnf = parameters->uMaximumDnf;
    game.uLevelRange = parameters->uLevelRange;
    game.bExtraSeat = parameters->bGameServer;
    game.bFlag0x2000 = parameters->bHostMigration;
    game.bFlag0x40000 = parameters->iRankedFilter == 0;
    game.pGameStateParameters = parameters->pCreateGameParameters;
    GameSessionConcrete::FillCreateGameRequest(&request, game, nullptr);

    request.SetInteger("ROOM", parameters->iRoom);
    // Starts from the bits FillCreateGameRequest has set and changes only the ranked one. The mask
    // says whether that bit matters. From flags 0x50000 and mask 0, filter 0 gives 0x50000 and
    // 0x40000, filter 1 gives 0x10000 and 0x40000, and any other value leaves the flags and keeps
    // the bit out of the mask.
    uint32_t flags = request.GetFlags("SYSFLAGS", 0);
    uint32_t mask = request.GetFlags("SYSMASK", 0);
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
    if (parameters->strType != nullptr) request.SetString("TYPE", parameters->strType);
    if (parameters->uCustomMask != 0) request.SetInteger("CUSTMASK", int32_t(parameters->uCustomMask));
    request.SetInteger("MODE", parameters->iMatchupMode);
    request.SetInteger("LEVEL", int32_t(parameters->uLevelRange));
    request.SetInteger("SESSION", 1);
    // Merged before the encoding step, so the host's own keys are encoded together with the rest.
    if (Dictionary* matchup = parameters->pMatchupGameParameters) request.Merge(matchup);
    GameSessionConcrete::EncodeServerGameState(&request);

    Facade* facade = Facade::GetInstance();
    SettingManager* settings = facade != nullptr ? facade->GetSettingManager() : nullptr;
    QUIB_CHECK_AS(settings != nullptr, "false", "SettingManager not available");
    const bool ranked = parameters->iRankedFilter == 0;
    request.SetInteger("QS1", SettingValue(settings, ranked ? "QMS_R1" : "QMS_UR1"));
    request.SetInteger("QS2", SettingValue(settings, ranked ? "QMS_R2" : "QMS_UR2"));
    // The host's hook runs after the standard fields are in, so it can see and change them; only
    // GPS and REGIONS come later.
    if (LobbyStrategy* host = GetLobbyStrategy()) host->SetCustomQuickMatchParams(&request);

    LogTelemetryEvent(kMatch, kQuickMatch, ranked ? "SrchStart.Rank" : "SrchNew.Unrnk");
    // Sent with 0 as well as 1, so a choice made for an earlier matchup does not carry over. It
    // has to come before the operation is created, because its constructor sends the request.
    ControlGameManager(PELL_FOURCC('g', 's', 'r', 'v'), parameters->bGameServer ? 1 : 0);
    if (parameters->bGameServer) {
        request.SetInteger("GPS", 1);
        if (const char* regions = RegionTimes()) request.SetString("REGIONS", regions);
    }
    return Start(new (__FILE__, __LINE__, 0, memory) LobbyMatchupOperation(request.GetData(), callback), memory);
}

// Needs no matchup operation to be passed in: the request carries only the mode.
// LobbyMatchupOperation calls this with itself as the callback when its time runs out.
Operation* LobbyGames::EndSearch(LobbyCancelMatchupCallback* callback) {
    LogTelemetryEvent(kMatch, kQuickMatch, "search.End");
    MemoryStrategy* memory = LobbyMemory();
    return Start(new (__FILE__, __LINE__, 0, memory) LobbyEndSearchOperation(callback), memory);
}

}  // namespace Quib
