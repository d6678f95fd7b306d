// Hosting a game through the game manager ('ghst'); done once the lobby has
// placed the user in the new game and the connection layers are ready.
#include <cstdio>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/lobby_strategy.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/game/operation/game_manager_operation.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/games/games_common.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {
namespace {

using namespace GamesDetail;

// The dictionary that CreateGame fills is made with this capacity, and the settings, custom keys
// and guest names all have to share it.
constexpr uint32_t kCreateRequestSize = 4096;
constexpr uint32_t kMatch = PELL_FOURCC('M', 'T', 'C', 'H');
constexpr uint32_t kCreateGame = PELL_FOURCC('C', 'G', 'A', 'M');
// From the request to the lobby's placing us in the new game: a lobby that
// answers but never places us (or whose word of it came before we listened)
// ends the wait in words.
constexpr uint32_t kCreateTimeoutMs = 20000;

// A plain scan of the replies that OnReply reports as CREATE_GAME_NOT_FOUND. The set is wider than
// 'nfnd' alone; a code left out of it falls through to the 'filt' test and then to the unexpected
// branch.
bool IsNotFoundCode(uint32_t code) {
    static constexpr uint32_t kCodes[] = {
        PELL_FOURCC('a', 'u', 't', 'h'), PELL_FOURCC('b', 'a', 'd', 'c'), PELL_FOURCC('d', 'u', 'p', 'l'),
        PELL_FOURCC('i', 'n', 'g', 'm'), PELL_FOURCC('i', 'n', 'v', 'p'), PELL_FOURCC('m', 'a', 'u', 't'),
        PELL_FOURCC('m', 'i', 's', 's'), PELL_FOURCC('n', 'f', 'n', 'd'), PELL_FOURCC('n', 'l', 'o', 'k'),
        PELL_FOURCC('u', 'r', 'o', 'm'), PELL_FOURCC('u', 'u', 's', 't')};
    for (uint32_t known : kCodes)
        if (known == code) return true;
    return false;
}

// One hosting request from sending to placement. The constructor sends it, OnReply starts the
// placement wait, and OperationProcess polls that wait until the game is refused, gone or ready.
// Each ending takes the callback out of m_pCallback before calling it, so a later ending finds
// null and stays silent.
class LobbyCreateGameOperation final : public GameManagerOperation {
  public:
    LobbyCreateGameOperation(const char* request, LobbyCreateGameCallback* callback) : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Create game operation requires a callback.");
        if (!HasMultiplayerPermission()) {
            // An id of -1 also stands for a missing game manager, so this flag is what lets
            // OnSendFailed choose between CREATE_GAME_NO_PERMISSION and CREATE_GAME_NOT_SENT.
            m_bNoPermission = true;
            SetCallbackId(-1);
            return;
        }
        // The game id and the refusal count are read before the request goes out. Read later, they
        // could already include the new game or the refusal of its record, and the comparisons
        // made against them would miss the change.
        m_iBeforeId = SelfGameId();
        if (GameSessionManagerConcrete* games = GetGameSessionManagerConcrete()) m_uRefusals = games->GetRecordRefusals();
        GameManagerRefT* manager = GameManager();
        SetCallbackId(manager != nullptr ? GameManagerHostCb(manager, request, &OnGameManagerMessage, this) : -1);
    }

    void OnSendFailed() override { Failure(m_bNoPermission ? CREATE_GAME_NO_PERMISSION : CREATE_GAME_NOT_SENT); }

    // Returns true only once the placement wait has begun. The other paths return false, with the
    // failure already reported or with no callback left to tell.
    bool OnReply(const LobbyMsgT* message) override {
        // Our server answers hosting as 'ghst'; 'gcre' and 'gpsc' are the
        // other names of the same reply.
        QUIB_CHECK_AS(message->uKind == PELL_FOURCC('g', 'h', 's', 't') || message->uKind == PELL_FOURCC('g', 'c', 'r', 'e') ||
                          message->uKind == PELL_FOURCC('g', 'p', 's', 'c'),
                      "false", "Create game result Tolmo command mismatch.");
        if (m_pCallback == nullptr) return false;
        const uint32_t code = uint32_t(message->iCode);
        if (code == 0) {
            const char* text = message->pData != nullptr ? message->pData : "";
            // A reply without IDENT falls back to -1, which the test below turns down together
            // with 0 and negative ids.
            m_iNewId = pellnet::ReadWireValue(TagFieldFind(text, "IDENT"), -1);
            // A success that names no game is none: nothing would ever place
            // us in it.
            if (m_iNewId <= 0) {
                Failure(CREATE_GAME_UNDEFINED);
                LogTelemetryEvent(kCreateGame, PELL_FOURCC('C', 'E', 'R', 'R'), "No game");
                return false;
            }
            // Begin needs both ids: with new game 50 and earlier game 7, a user still shown in 7
            // has not been moved yet.
            m_Placement.Begin(m_iNewId, m_iBeforeId);
            LogTelemetryEvent(kCreateGame, PELL_FOURCC('C', 'G', 'O', 'K'), "Success");
            return true;
        }
        if (IsNotFoundCode(code)) {
            Failure(CREATE_GAME_NOT_FOUND);
            LogTelemetryEvent(kCreateGame, PELL_FOURCC('C', 'E', 'R', 'R'), "Not Found");
        } else if (code == PELL_FOURCC('f', 'i', 'l', 't')) {
            // 'filt' gives the caller the same code as an unexpected error; only the telemetry
            // text tells the two apart.
            Failure(CREATE_GAME_UNDEFINED);
            LogTelemetryEvent(kCreateGame, PELL_FOURCC('C', 'E', 'R', 'R'), "Undefined1");
        } else {
            // Four characters and the terminator.
            char text[5];
            FourCharText(code, text);
            QUIB_FAIL("false", "Create game result error code %s unexpected.", text);
            Failure(CREATE_GAME_UNDEFINED);
            LogTelemetryEvent(kCreateGame, PELL_FOURCC('C', 'E', 'R', 'R'), "Undefined2");
        }
        return false;
    }

    // Polls the placement wait. Refusal and loss of the game are tested before success, so a game
    // that is placed but already gone ends as a failure. The base class's step runs last in every
    // case.
    bool OperationProcess(Operation* operation) override {
        if (GetState() == STATE_WAITING) {
            GameSessionManagerConcrete* games = GetGameSessionManagerConcrete();
            // Compares with the count taken in the constructor, so refusals from earlier games do
            // not end this request.
            if (games != nullptr && games->WasRecordRefusedSince(m_uRefusals, m_iNewId)) {
                m_Placement.StopListening();
                MarkDone();
                Failure(CREATE_GAME_BAD_RECORD);
                LogTelemetryEvent(kCreateGame, PELL_FOURCC('C', 'E', 'R', 'R'), "Bad record");
            } else if (m_Placement.IsGameGone()) {
                m_Placement.StopListening();
                MarkDone();
                // The gone code is 0, which the callback reads as CREATE_GAME_UNDEFINED.
                Failure(m_Placement.GetGoneCode());
            } else if (m_Placement.IsPlaced() && ConnectionsReady()) {
                // No StopListening is needed here: IsPlaced needs both flags, and GamePlacement
                // sets each one either without having listened or while removing that handler. If
                // only the connections lag behind, the test is repeated on the next pass until the
                // deadline.
                MarkDone();
                LobbyCreateGameCallback* callback = m_pCallback;
                m_pCallback = nullptr;
                GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
                if (callback != nullptr)
                    callback->LobbyCreateGameSuccess(sessions != nullptr ? sessions->GetCurrentGameSession() : nullptr);
            }
        }
        return GameManagerOperation::OperationProcess(operation);
    }

    // A cancelled request tells its callback nothing, neither success nor failure.
    void OnCancel() override {
        m_Placement.StopListening();
        m_pCallback = nullptr;
    }

    void OnTimeout() override {
        m_Placement.StopListening();
        // The lobby made the game but never placed us in it where we could
        // see: we leave it, so that nobody joins a game without its host.
        if (GetState() == STATE_WAITING) LeaveTheGameManagersGame(GameManager());
        LogTelemetryEvent(kCreateGame, PELL_FOURCC('C', 'E', 'R', 'R'), "Timed out");
        Failure(CREATE_GAME_TIMED_OUT);
    }

  private:
    // Clearing the member before the call makes a second Failure do nothing, even when it comes
    // from inside the callback.
    void Failure(int32_t code) {
        LobbyCreateGameCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        if (callback != nullptr) callback->LobbyCreateGameFailure(code);
    }

    OperationTargetLink<LobbyCreateGameCallback> m_pCallback{this, nullptr};
    // Stays -1 until a successful reply carries IDENT.
    int32_t m_iNewId = -1;
    int32_t m_iBeforeId = 0;
    uint32_t m_uRefusals = 0;  // the session manager's refused records when the request began
    bool m_bNoPermission = false;
    GamePlacement m_Placement;
};

}  // namespace

// Checks the parameters, builds the request text, sets up the connection layers and starts the
// operation. Returns null for null parameters or when the operation cannot be set up; the other
// parameter checks report and let the call go on.
Operation* LobbyGames::CreateGame(const LobbyCreateGameParams* parameters, LobbyCreateGameCallback* callback) {
    if (!QUIB_CHECK_AS(parameters != nullptr, "pParams != NULL", "Create Game game parameters missing.")) return nullptr;
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Create Game game callback missing.");
    QUIB_CHECK_AS(parameters->uPrivateSlots <= parameters->uMaximumUsers, "false",
                  "You can't reserve more slots than there are allowed users.");
    QUIB_CHECK_AS(parameters->iGameMode != GAME_MODE_ANY, "false",
                  "You can't create a game with mode \"ANY\". Use this value for searches only.");
    MemoryStrategy* memory = LobbyMemory();
    DictionaryConcrete request(kCreateRequestSize, memory);
    GameSessionConcrete::FillCreateGameRequest(&request, *parameters, nullptr);
    request.SetInteger("IGNPROFNAME", 1);

    // With 8 users, all 8 primary, and 2 private slots, this sets 6 public and 2 private. When the
    // two maxima differ, say 4 primary of 8, the primary count goes whole to one side: (0, 4) with
    // bFlag0x8, otherwise (4, 0).
    if (parameters->uMaximumUsers == parameters->uMaximumPrimaryUsers)
        SetPlayerSlots(int32_t(parameters->uMaximumUsers - parameters->uPrivateSlots), int32_t(parameters->uPrivateSlots));
    else if (parameters->bFlag0x8)
        SetPlayerSlots(0, int32_t(parameters->uMaximumPrimaryUsers));
    else
        SetPlayerSlots(int32_t(parameters->uMaximumPrimaryUsers), 0);

    // Both controls are written on every call, 0 included, so the request does not depend on what
    // an earlier one set. They come before the operation is built because its constructor already
    // sends the request.
    ControlGameManager(PELL_FOURCC('g', 's', 'r', 'v'), parameters->bExtraSeat ? 1 : 0);
    if (parameters->bExtraSeat)
        if (const char* regions = RegionTimes()) request.SetString("REGIONS", regions);
    ControlGameManager(PELL_FOURCC('m', 'g', 'r', 't'), parameters->bFlag0x2000 ? 1 : 0);
    // The strategy sees the request with the game's settings in it; the guest keys are written
    // afterwards.
    if (LobbyStrategy* host = GetLobbyStrategy()) host->SetCustomCreateGameParams(&request);

    LogTelemetryEvent(kMatch, parameters->bFlag0x8 ? PELL_FOURCC('C', 'H', 'A', 'L') : PELL_FOURCC('S', 'E', 'S', 'S'),
                      parameters->bFlag0x40000 ? "Create.Rank" : "Create.Unrnk");
    if (parameters->uGuestCount > 0 && parameters->pGuestNames != nullptr) {
        request.SetInteger("GUESTS", int32_t(parameters->uGuestCount));
        for (uint32_t i = 0; i < parameters->uGuestCount; ++i) {
            char key[16];
            // The longest key, GUEST4294967295, has 15 characters and just fits with its
            // terminator.
            snprintf(key, sizeof key, "GUEST%u", i);
            char name[LobbyCreateGameParams::kGuestNameSize + 1] = {};
            // A guest name may fill all 13 bytes without a terminator, so the precision stops the
            // read there and the buffer has one byte more.
            snprintf(name, sizeof name, "%.*s", int(LobbyCreateGameParams::kGuestNameSize), parameters->pGuestNames[i]);
            request.SetString(key, name);
        }
    }
    if (RefPtr<Dictionary> state = request.GetDictionary("PARAMS")) GameSessionConcrete::LogGameState(state);

    // The constructor hands the text to the game manager, so every key must be in the request by
    // now.
    auto* strategy = new (__FILE__, __LINE__, 0, memory) LobbyCreateGameOperation(request.GetData(), callback);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(strategy != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(strategy);
    return manager->CreateOperation(kCreateTimeoutMs, strategy, memory);
}

}  // namespace Quib
