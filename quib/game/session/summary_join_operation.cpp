// Joining a game: the request, the reply codes and the two confirmations.
#include "quib/game/session/summary_join_operation.h"

#include "pellnet/lobbyapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/users/user_local.h"

namespace Quib {

namespace {

constexpr uint32_t kUser = MakeFourCharId('u', 's', 'e', 'r');
constexpr uint32_t kGame = MakeFourCharId('g', 'a', 'm', 'e');

GameManagerRefT* GameManagerHandle() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetGameManagerApi() : nullptr;
}

struct JoinError {
    uint32_t code;
    const char* name;
    int32_t failure;
};

// Several codes share one failure: 'ngam', 'ugam', 'ingm', 'lock' and 'asta' all reach the
// callback as JOIN_UNKNOWN_GAME. Codes that have no row end as JOIN_UNKNOWN_ERROR. Give a code one
// row only, since OnReply's loop lets the last match win.
constexpr JoinError kJoinErrors[] = {
    {MakeFourCharId('m', 'a', 'u', 't'), "NotLoggedIn", JOIN_NOT_LOGGED_IN},
    {MakeFourCharId('n', 'g', 'a', 'm'), "UnknownGame", JOIN_UNKNOWN_GAME},
    {MakeFourCharId('u', 'g', 'a', 'm'), "UnknownGame", JOIN_UNKNOWN_GAME},
    {MakeFourCharId('i', 'n', 'g', 'm'), "UnknownGame", JOIN_UNKNOWN_GAME},
    {MakeFourCharId('l', 'o', 'c', 'k'), "UnknownGame", JOIN_UNKNOWN_GAME},
    {MakeFourCharId('a', 's', 't', 'a'), "UnknownGame", JOIN_UNKNOWN_GAME},
    {MakeFourCharId('p', 'a', 's', 's'), "WrongPassword", JOIN_WRONG_PASSWORD},
    {MakeFourCharId('f', 'u', 'l', 'l'), "GameFull", JOIN_GAME_FULL},
    {MakeFourCharId('i', 'n', 'v', 'p'), "UnknownError", JOIN_UNKNOWN_ERROR},
    {MakeFourCharId('r', 'a', 'n', 'g'), "NotQualify", JOIN_NOT_QUALIFIED},
};

}  // namespace

// The request goes out here, in the constructor, and not in Run. A callback id of -1 stands for a
// request that was not sent; OnSendFailed picks its code by m_bNoPermission.
SummaryJoinOperation::SummaryJoinOperation(const char* request, GameSessionJoinCallback* callback, bool guestMode)
    : m_pCallback(this, callback), m_bGuestMode(guestMode) {
    if (GetUserLocal() == nullptr) {
        m_bNoPermission = true;
        SetCallbackId(-1);
        return;
    }
    m_iJoinedGame = pellnet::ReadWireValue(TagFieldFind(request, "IDENT"), -1);
    // Both steps must come before the request: an old refusal of this game is forgotten and the
    // present refusal mark remembered, so OperationProcess reacts only to a refusal that follows
    // this join.
    if (GameSessionManagerConcrete* games = GetGameSessionManagerConcrete()) {
        games->ForgetRecordRefusal(m_iJoinedGame);
        m_uRefusals = games->GetRecordRefusals();
    }
    GameManagerRefT* manager = GameManagerHandle();
    SetCallbackId(manager != nullptr ? GameManagerJoinCb(manager, request, &OnGameManagerMessage, this) : -1);
}

// Sends nothing. The code is reported by the first OperationProcess, so the callback is not called
// from inside the constructor.
SummaryJoinOperation::SummaryJoinOperation(GameSessionJoinCallback* callback, int32_t code)
    : m_pCallback(this, callback), m_bFailNow(true), m_iFailCode(code) {}

// The link holds this object as an observer, so it must be taken off before the memory goes.
SummaryJoinOperation::~SummaryJoinOperation() { Unregister(); }

Operation* SummaryJoinOperation::Run(SummaryJoinOperation* join) {
    RefPtr<SummaryJoinOperation> keep = AutoRelease(join);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(manager != NULL, kNullObjectMessage)) return nullptr;
    return manager->CreateOperation(JOIN_TIMEOUT_MS, join, nullptr);
}

void SummaryJoinOperation::Register(uint32_t type, bool* registered) {
    // The flag keeps the observer from being added twice and records whether adding worked, so
    // Unregister removes just what was added.
    if (*registered) return;
    *registered = GetGameLobbyLink()->AddMessageObserver(type, this);
}

void SummaryJoinOperation::Unregister() {
    if (m_bUserRegistered) GetGameLobbyLink()->RemoveMessageObserver(kUser, this);
    if (m_bGameRegistered) GetGameLobbyLink()->RemoveMessageObserver(kGame, this);
    m_bUserRegistered = m_bGameRegistered = false;
}

// Comes before the callback in OperationProcess, so the operation is already off the link and
// marked done when the callback's code runs.
void SummaryJoinOperation::Finish() {
    Unregister();
    MarkDone();
}

// A stored failure is reported first, then a refused record, and success only after both, so a
// join that has failed is not reported as succeeded because of confirmations that also came.
bool SummaryJoinOperation::OperationProcess(Operation* operation) {
    if (m_bFailNow) {
        Finish();
        if (m_pCallback != nullptr) m_pCallback->GameSessionJoinFailed(m_iFailCode);
        return false;
    }
    GameSessionManagerConcrete* games = GetGameSessionManagerConcrete();
    if (GetState() == STATE_WAITING && !m_bGuestMode && games != nullptr &&
        games->WasRecordRefusedSince(m_uRefusals, m_iJoinedGame)) {
        // The manager refused the game's record and left the game.
        Finish();
        if (m_pCallback != nullptr) m_pCallback->GameSessionJoinFailed(JOIN_BAD_RECORD);
        return false;
    }
    if (GetState() == STATE_WAITING && m_bUserConfirmed && m_bGameConfirmed) {
        ConnApiRefT* connApi = GetGameConnApi();
        // The two 'idle' answers are read in opposite ways: nonzero from the connection API means
        // the links have settled, while 0 from the game manager means it is in a game. Without a
        // manager the join is not reported as succeeded.
        const bool linksSettled = connApi == nullptr || ConnApiStatus(connApi, MakeFourCharId('i', 'd', 'l', 'e'), nullptr, 0) != 0;
        GameManagerRefT* manager = GameManagerHandle();
        const bool inGame = manager != nullptr && GameManagerStatus(manager, MakeFourCharId('i', 'd', 'l', 'e'), nullptr, 0) == 0;
        if (linksSettled && inGame) {
            Finish();
            if (m_pCallback != nullptr) m_pCallback->GameSessionJoinSucceeded();
            return false;
        }
    }
    return GameManagerOperation::OperationProcess(operation);
}

void SummaryJoinOperation::OnSendFailed() {
    if (m_pCallback != nullptr) m_pCallback->GameSessionJoinFailed(m_bNoPermission ? JOIN_NO_PERMISSION : JOIN_UNKNOWN_ERROR);
}

bool SummaryJoinOperation::OnReply(const LobbyMsgT* message) {
    if (message->iCode != 0) {
        const JoinError* error = nullptr;
        for (const JoinError& e : kJoinErrors)
            if (uint32_t(message->iCode) == e.code) error = &e;
        if (error == nullptr)
            QUIB_FAIL("false", "Received unknown error code for set game Join: %d\n", message->iCode);
        LogTelemetryEvent(MakeFourCharId('P', 'E', 'E', 'R'), MakeFourCharId('E', 'R', 'R', 'R'),
                          error != nullptr ? error->name : "UnknownError");
        if (m_pCallback != nullptr) m_pCallback->GameSessionJoinFailed(error != nullptr ? error->failure : JOIN_UNKNOWN_ERROR);
        return false;
    }
    LobbyUserT self{};
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (lobby != nullptr) LobbyApiStatus(lobby, MakeFourCharId('s', 'e', 'l', 'f'), &self, sizeof(self));
    // The messages may have arrived before this reply, so the present state is asked first and
    // only what is lacking is observed. If the lobby already has the user in joined game 57 but
    // the current session is another, only 'game' is observed. Guest mode counts both as
    // confirmed.
    m_bUserConfirmed = m_bGuestMode || self.iGameId == m_iJoinedGame;
    if (!m_bUserConfirmed) Register(kUser, &m_bUserRegistered);
    m_bGameConfirmed = m_bGuestMode || GetCurrentGameSessionId() == m_iJoinedGame;
    if (!m_bGameConfirmed) Register(kGame, &m_bGameRegistered);
    return true;
}

void SummaryJoinOperation::OnCancel() {
    Unregister();
    m_pCallback = nullptr;
}

void SummaryJoinOperation::OnTimeout() {
    // Done before leaving, so messages about the leave do not reach this operation.
    Unregister();
    // The server answered the join, but the game never confirmed it in
    // time: the player may be in it on the server. Asked to leave, so the
    // host's set-up and ours agree that the join failed.
    if (GetState() == STATE_WAITING && !m_bGuestMode) LeaveTheGameManagersGame(GameManagerHandle());
    if (m_pCallback != nullptr) m_pCallback->GameSessionJoinFailed(JOIN_TIMED_OUT);
    m_pCallback = nullptr;
}

// Only sets flags; the callback is called by a later OperationProcess. Messages about other games
// leave the observer in place.
void SummaryJoinOperation::LobbyMessageReceived(uint32_t type, const char* text) {
    if (type == kUser) {
        const int32_t game = pellnet::ReadWireValue(TagFieldFind(text, "G"), -1);
        QUIB_CHECK(game != -1, "Game session not found in 'user' data");
        if (game == m_iJoinedGame) {
            m_bUserConfirmed = true;
            GetGameLobbyLink()->RemoveMessageObserver(kUser, this);
            m_bUserRegistered = false;
        }
    } else if (type == kGame) {
        const int32_t game = pellnet::ReadWireValue(TagFieldFind(text, "IDENT"), -1);
        QUIB_CHECK(game != -1, "Game session not found in 'game' data");
        if (game == m_iJoinedGame) {
            // A 'game' message with the joined IDENT but no NAME counts as a failed join: with
            // IDENT 57 and no NAME, the next pass reports JOIN_UNKNOWN_ERROR for a join of game
            // 57.
            if (TagFieldFind(text, "NAME") != nullptr) {
                m_bGameConfirmed = true;
            } else {
                m_bFailNow = true;
                m_iFailCode = JOIN_UNKNOWN_ERROR;
            }
            GetGameLobbyLink()->RemoveMessageObserver(kGame, this);
            m_bGameRegistered = false;
        }
    }
}

}  // namespace Quib
