// The gamecast's lobby requests; see gamecast_operations.h.
#include "quib/extensions/gamecast/gamecast_operations.h"

#include "pellnet/gamecastapi.h"
#include "pellnet/pellnet_api.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_counts.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/gamecast/gamecast_game_concrete.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib {
namespace {

// Turns each lobby request into one transaction: the constructor packs and sends the command,
// OnReply maps the server's code to a callback, and OnError and OnCancel report the endings that
// bring no reply. A subscription or its end is settled by its reply alone. A search that finds
// games goes on after the reply, building its list from the game messages that follow until the
// promised number has come or the wait is overdue. Both ends of that wait go through Succeed,
// which clears the callback so that a later cancel stays silent.
constexpr uint32_t kGcse = PELL_FOURCC('g', 'c', 's', 'e');
constexpr uint32_t kGcsu = PELL_FOURCC('g', 'c', 's', 'u');
constexpr uint32_t kGcun = PELL_FOURCC('g', 'c', 'u', 'n');
constexpr uint32_t kGameFound = PELL_FOURCC('+', 'g', 'a', 'm');
constexpr uint32_t kGmst = PELL_FOURCC('G', 'M', 'S', 'T');
// Room for one number tag: the five letters of IDENT and an int32_t of at most 11 characters take
// 16, which leaves space for separators and the terminator.
constexpr uint32_t kParameterSize = 32;

constexpr int32_t Code(char a, char b, char c, char d) { return int32_t(PELL_FOURCC(a, b, c, d)); }

// Holds the four characters of a code and a terminator, so that an unexpected code can be shown
// readably in a debug report.
struct CodeText {
    explicit CodeText(int32_t code) { MemoryUtil::FormatFourCharId(code, text); }
    char text[5];
};

}  // namespace

// A null callback ends construction before Send, so such a search never goes out. The kind is not
// sent from here; it only picks the telemetry prefix in OnReply.
GamecastSearchOperation::GamecastSearchOperation(const char* parameters, int32_t kind, GamecastSearchCallback* callback)
    : m_pCallback(this, callback), m_iKind(kind) {
    if (!QUIB_CHECK(callback != NULL, "Search operation requires a callback.")) return;
    PrintText("[Gamecast][Search] Search started");
    Send(kGcse, parameters, nullptr);
}

// The lobby's dispatch list refers to this object while it listens, so the handler has to go
// before the object does.
GamecastSearchOperation::~GamecastSearchOperation() {
    StopListening();
    m_pResults = nullptr;
}

// The flag makes repeated calls harmless: success, cancel and destructor can all come here, and
// only the first removes the handler. The lobby may already be gone, in which case there is
// nothing to remove it from.
void GamecastSearchOperation::StopListening() {
    if (!m_bListening) return;
    m_bListening = false;
    if (LobbyPersistentConcrete* lobby = GetLobbyPersistent()) lobby->RemoveDispatchHandler(this, kGameFound);
}

// Returns true only when games are still to come, which keeps the search waiting; every other
// outcome has already reported a failure to the callback and returns false.
bool GamecastSearchOperation::OnReply(const LobbyMsgT* reply) {
    QUIB_CHECK_AS(reply->uKind == kGcse, "(pMsg->kind == 'gcse')", "Search result Tolmo command mismatch.");
    PrintText("[Gamecast][Search] Received gcse response");
    const char* kinds[] = {"TOP.%i", "FRI.%i", "OPP.%i"};
    // A kind outside 0 to 2 gets its own prefix instead of reading past the array. Kind 1 with
    // five games gives "FRI.5"; kind 7 would give "UNK.5".
    const char* format = m_iKind >= 0 && m_iKind < 3 ? kinds[m_iKind] : "UNK.%i";
    // The longest text is a four-character prefix and an 11-character number such as -2147483648,
    // which with the terminator makes exactly 16.
    char telemetry[16];
    bool more = false;
    if (reply->iCode == 0) {
        // The count is the server's word: no more are kept than the SDK allows.
        m_uNumGamesFound = uint32_t(pellnet::ReadWireCount(reply->pData, pellnet::WireCount::kGamecastGames));
        PrintText("[Gamecast][Search] Number of incoming games: [%u]", m_uNumGamesFound);
        Snprintf(telemetry, sizeof telemetry, format, int(m_uNumGamesFound));
        if (m_uNumGamesFound > 0) {
            StartAwaiting();
            // The list is made before the handler is added, because LobbyMessageReceived drops a
            // game that finds no list.
            m_pResults = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                         List<GamecastGame>(m_uNumGamesFound, GetDefaultMemoryStrategy()));
            if (LobbyPersistentConcrete* lobby = GetLobbyPersistent()) {
                lobby->AddDispatchHandler(this, kGameFound);
                m_bListening = true;
            }
            more = true;
        } else {
            // An answer without error but with no games counts as a failure, so the caller never
            // gets an empty list from this path.
            m_pCallback->SearchFailure(GAMECAST_FAILURE_NONE_OR_FULL);
        }
    } else if (reply->iCode == Code('m', 'a', 'u', 't')) {
        // Negative numbers keep failures apart from game counts in the telemetry: -1 for an
        // unexpected code, -2 for not authorised, -3 for an unknown user.
        Snprintf(telemetry, sizeof telemetry, format, -2);
        m_pCallback->SearchFailure(GAMECAST_FAILURE_NOT_AUTHORISED);
    } else if (reply->iCode == Code('u', 'u', 's', 'r')) {
        Snprintf(telemetry, sizeof telemetry, format, -3);
        m_pCallback->SearchFailure(GAMECAST_FAILURE_UNKNOWN_USER);
    } else {
        const CodeText code(reply->iCode);
        QUIB_FAIL("false", "Gamecast search error code %c%c%c%c unexpected.", code.text[0], code.text[1], code.text[2],
                  code.text[3]);
        Snprintf(telemetry, sizeof telemetry, format, -1);
        m_pCallback->SearchFailure(GAMECAST_FAILURE_ERROR);
    }
    LogTelemetryEvent(kGmst, PELL_FOURCC('S', 'R', 'C', 'H'), telemetry);
    return more;
}

// Counts down the games still owed. With a promised count of 3, the messages take it to 2, 1 and
// 0, and the third one completes the search.
void GamecastSearchOperation::LobbyMessageReceived(uint32_t type, int32_t, const char* text) {
    if (type != kGameFound) return;
    PrintText("[Gamecast][Search] Received +gam");
    // At zero nothing is owed, and going on would wrap the unsigned counter below.
    if (!QUIB_CHECK(m_uNumGamesFound != 0, "Gamecast search received unexpected +gam.")) return;
    RefPtr<GamecastGame> game =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) GamecastGameConcrete(text));
    if (game != nullptr && m_pResults != nullptr) m_pResults->AddElement(game);
    // The message counts even if its game was not added, otherwise the search would wait for one
    // that never comes.
    if (--m_uNumGamesFound != 0) return;
    Succeed();
}

// The overdue test comes before the base class has its turn, so a partial list ends as a success.
// If two of three games came, the caller gets those two. Succeed clears the listening flag, so
// this fires once.
bool GamecastSearchOperation::OperationProcess(Operation* operation) {
    if (m_bListening && AwaitingOverdue()) Succeed();
    return TolmoOperationAbstract::OperationProcess(operation);
}

void GamecastSearchOperation::Succeed() {
    StopListening();
    m_uNumGamesFound = 0;
    // The callback may cancel this search; the list stays alive meanwhile.
    RefPtr<List<GamecastGame>> results = m_pResults;
    // A search answers once: a cancel after the success (the manager going
    // away) must not report a failure to a caller that has moved on.
    GamecastSearchCallback* callback = m_pCallback;
    m_pCallback = nullptr;
    if (callback != nullptr) callback->SearchSuccess(results);
    // The callback may have cancelled the search already, so it is discontinued only if it is
    // still running.
    if (GetState() == ASYNC) Discontinue();
}

void GamecastSearchOperation::OnError(int32_t) {
    PrintText("[Gamecast][Search] Search failed");
    if (m_pCallback != nullptr) m_pCallback->SearchFailure(GAMECAST_FAILURE_ERROR);
}

// Listening stops before the callback runs, so no further game can arrive. A cancel is reported
// with the general error code, and not at all once Succeed has cleared the callback.
void GamecastSearchOperation::OnCancel() {
    StopListening();
    if (m_pCallback != nullptr) m_pCallback->SearchFailure(GAMECAST_FAILURE_ERROR);
}

// The ident is kept because each callback gets it back, and OnReply does not read it from the
// reply.
GamecastSubscribeOperation::GamecastSubscribeOperation(int32_t ident, GamecastSubscribeCallback* callback)
    : m_pCallback(this, callback), m_iIdent(ident) {
    if (!QUIB_CHECK(callback != NULL, "Subscribe operation requires a callback.")) return;
    char parameters[kParameterSize] = "";
    TagFieldSetNumber(parameters, sizeof parameters, "IDENT", ident);
    Send(kGcsu, parameters, nullptr);
}

// One reply settles the request, so this returns false whatever the code was.
bool GamecastSubscribeOperation::OnReply(const LobbyMsgT* reply) {
    QUIB_CHECK_AS(reply->uKind == kGcsu, "(pMsg->kind == 'gcsu')", "Subscription result Tolmo command mismatch.");
    const int32_t code = reply->iCode;
    if (code == 0) {
        m_pCallback->SubscribeSuccess(m_iIdent);
    } else if (code == Code('a', 's', 'u', 'b')) {
        QUIB_FAIL("false", "Already subscribed to game with IDENT=[%i]", int(m_iIdent));
        // The caller already has what it asked for, so this is a success, although it is reported
        // for debugging.
        m_pCallback->SubscribeSuccess(m_iIdent);
    } else if (code == Code('i', 'g', 'a', 'm')) {
        m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_NO_GAME);
    } else if (code == Code('m', 'a', 'u', 't')) {
        m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_NOT_AUTHORISED);
    } else if (code == Code('m', 'x', 's', 'u')) {
        QUIB_FAIL("false",
                  "Servers says we have reached the maximum number of subscriptions we are allowed.  Are you trying to "
                  "show more gamecasts than the server can handle?");
        // This limit on our own subscriptions and the viewer limit below give the caller the same
        // failure code; only the debug report and the telemetry tell them apart.
        m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_NONE_OR_FULL);
    } else if (code == Code('m', 'x', 'v', 'w')) {
        LogTelemetryEvent(kGmst, PELL_FOURCC('E', 'R', 'O', 'R'), "GamecastFull");
        m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_NONE_OR_FULL);
    } else if (code == Code('u', 'u', 's', 'r')) {
        m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_UNKNOWN_USER);
    } else {
        const CodeText text(code);
        QUIB_FAIL("false", "Gamecast subscription error code %c%c%c%c unexpected.", text.text[0], text.text[1],
                  text.text[2], text.text[3]);
        m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_ERROR);
    }
    return false;
}

void GamecastSubscribeOperation::OnError(int32_t) {
    if (m_pCallback != nullptr) m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_ERROR);
}

void GamecastSubscribeOperation::OnCancel() {
    if (m_pCallback != nullptr) m_pCallback->SubscribeFailure(m_iIdent, GAMECAST_FAILURE_ERROR);
}

GamecastUnsubscribeOperation::GamecastUnsubscribeOperation(int32_t ident, GamecastUnsubscribeCallback* callback)
    : m_pCallback(this, callback), m_iIdent(ident) {
    if (!QUIB_CHECK(callback != NULL, "Unsubscribe operation requires a callback.")) return;
    char parameters[kParameterSize] = "";
    TagFieldSetNumber(parameters, sizeof parameters, "IDENT", ident);
    Send(kGcun, parameters, nullptr);
}

// Works like the subscribe reply, with one reply and one callback, and returns false in every
// case.
bool GamecastUnsubscribeOperation::OnReply(const LobbyMsgT* reply) {
    QUIB_CHECK_AS(reply->uKind == kGcun, "(pMsg->kind == 'gcun')", "Unsubscription result Tolmo command mismatch.");
    const int32_t code = reply->iCode;
    if (code == 0) {
        m_pCallback->UnsubscribeSuccess(m_iIdent);
    } else if (code == Code('i', 'g', 'a', 'm')) {
        m_pCallback->UnsubscribeFailure(m_iIdent, GAMECAST_FAILURE_NO_GAME);
    } else if (code == Code('m', 'a', 'u', 't')) {
        m_pCallback->UnsubscribeFailure(m_iIdent, GAMECAST_FAILURE_NOT_AUTHORISED);
    } else if (code == Code('n', 's', 'u', 'b')) {
        QUIB_FAIL("false", "Trying to unsubscribe but not subscribed to game with IDENT=[%i]", int(m_iIdent));
        // Unlike a repeated subscription, ending one that does not exist is a failure, and the
        // caller sees the same code as for an unknown game.
        m_pCallback->UnsubscribeFailure(m_iIdent, GAMECAST_FAILURE_NO_GAME);
    } else if (code == Code('u', 'u', 's', 'r')) {
        m_pCallback->UnsubscribeFailure(m_iIdent, GAMECAST_FAILURE_UNKNOWN_USER);
    } else {
        const CodeText text(code);
        QUIB_FAIL("false", "Gamecast unsubscription error code %c%c%c%c unexpected.", text.text[0], text.text[1],
                  text.text[2], text.text[3]);
        m_pCallback->UnsubscribeFailure(m_iIdent, GAMECAST_FAILURE_ERROR);
    }
    return false;
}

void GamecastUnsubscribeOperation::OnError(int32_t) {
    if (m_pCallback != nullptr) m_pCallback->UnsubscribeFailure(m_iIdent, GAMECAST_FAILURE_ERROR);
}

void GamecastUnsubscribeOperation::OnCancel() {
    if (m_pCallback != nullptr) m_pCallback->UnsubscribeFailure(m_iIdent, GAMECAST_FAILURE_ERROR);
}

}  // namespace Quib
