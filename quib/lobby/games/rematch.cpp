// The rematch step of the lobby setup: when the user asked for a rematch,
// the persistent lobby adds this step, which runs the last matchup again and
// hands the game it lands in to the lobby login slot. It always reports
// success to the lobby setup, whatever the matchup's outcome.
#include <initializer_list>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/finished_game.h"
#include "quib/lobby/games/chat_links.h"
#include "quib/lobby/games/game_lobby_link.h"
#include "quib/lobby/games/games_common.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_persistent.h"
#include "quib/login/login_slot_concrete.h"
#include "quib/social/social_links.h"

namespace Quib {
namespace {

using namespace GamesDetail;

constexpr uint32_t kGame = PELL_FOURCC('G', 'A', 'M', 'E');
constexpr uint32_t kRematch = PELL_FOURCC('R', 'M', 'C', 'H');

// Declared ahead because the two classes need each other: the strategy holds a LobbyRematch, and
// LobbyRematch::Start creates the strategy. The strategy's methods are therefore defined below,
// once both types are complete.
class LobbyRematch;

// The rematch's own operation; the rematch does the work.
class RematchStrategy final : public OperationStrategy {
  public:
    explicit RematchStrategy(LobbyRematch* rematch) : m_pRematch(rematch) {}
    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

  private:
    // A counted reference, so the rematch lives at least as long as the strategy that drives it.
    RefPtr<LobbyRematch> m_pRematch;
};

// Two operations are in play. m_pMatchup is the search, whose callbacks only set or clear that
// member; m_pOwn is what the lobby setup sees, and its processing polls Process. A null m_pMatchup
// is the sign that the search is over, whichever way it went.
class LobbyRematch final : public LobbySetupParticipant, public LobbyMatchupCallback {
  public:
    LobbyRematch(MatchupParameters* parameters, void (*done)(void*), void* context)
        : m_pParameters(parameters), m_pDone(done), m_pDoneContext(context) {}

    // Returns the rematch's own operation and not the matchup's, so the lobby setup waits until
    // the session has been handed over too. Null means the operation could not be created.
    Operation* Start(LobbySetupCallback* callback) override {
        if (LobbyApiRefT* lobby = GetLobbyHandle())
            LobbyApiRequestCB(lobby, PELL_FOURCC('s', 'e', 'l', 'e'), "MYGAME=1", nullptr, nullptr);
        // The finished match's game goes first: a search the server places
        // while the game manager still holds it would go unheard.
        LeaveTheFinishedGame();
        // Written into the shared parameters object, so the change is visible to whoever else
        // holds it.
        m_pParameters->iMatchupMode = 1;
        if (Dictionary* game = m_pParameters->pMatchupGameParameters) {
            // Matchup sets the game mode from iGameMode and reports this key, QUIB_PASS and DNF as
            // reserved when they come in the host's dictionary. Left in place from the last run,
            // they would trip that check.
            game->Delete(GameSessionConcrete::GetGameSessionGameModeField());
            for (const char* key : {"QUIB_PASS", "DNF", "MIN_LEVEL", "MAX_LEVEL"}) game->Delete(key);
        }
        m_pMatchup = LobbyGames::Matchup(m_pParameters, this);
        m_pSetupCallback = callback;
        OperationManager* manager = GetOperationManager();
        MemoryStrategy* memory = LobbyMemory();
        auto* strategy = new (__FILE__, __LINE__, 0, memory) RematchStrategy(this);
        if (!QUIB_CHECK(manager != NULL && strategy != NULL, kNullObjectMessage)) return nullptr;
        AutoRelease(strategy);
        m_pOwn = manager->CreateOperation(0, strategy, memory);
        return m_pOwn;
    }

    void LobbyMatchupSent() override {}
    // The session passed in is not used; Process asks the session manager for the current one,
    // because its id may not be there yet.
    void LobbyMatchupSuccess(GameSession*) override {
        LogTelemetryEvent(kGame, kRematch, "RematchSucc");
        m_pMatchup = nullptr;
    }
    void LobbyMatchupFailure(int32_t code) override {
        LogTelemetryEvent(kGame, kRematch, "RematchFail");
        m_pMatchup = nullptr;
        if (code == MATCHUP_UNKNOWN_ROOM) {
            // The room of the last match is gone, so the search is repeated with room 0.
            // m_pMatchup is then set again and Process keeps waiting; after any other failure it
            // stays null and Process moves on.
            m_pParameters->iRoom = 0;
            m_pMatchup = LobbyGames::Matchup(m_pParameters, this);
        }
    }

    // Returns true while there is something to wait for. No session at all after the search means
    // that it failed, and the step finishes without handing anything over.
    bool Process() {
        if (m_pMatchup != nullptr) return true;
        GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
        GameSession* session = sessions != nullptr ? sessions->GetCurrentGameSession() : nullptr;
        if (session != nullptr) {
            const char* id = session->GetSessionId();
            // The session exists but has no id yet. Finishing now would leave the login slot
            // without the game, so another pass is made.
            if (id == nullptr || id[0] == '\0') return true;
            HandInviteSession(id);
        }
        Finish();
        return false;
    }

    // The members are cleared before the matchup is cancelled, so code reached from there finds no
    // operation. Neither the setup callback nor m_pDone is called on this path.
    void Cancel() {
        RefPtr<Operation> own = m_pOwn;
        RefPtr<Operation> matchup = m_pMatchup;
        m_pOwn = nullptr;
        m_pMatchup = nullptr;
        if (matchup != nullptr) matchup->Cancel();
        (void)own;  // the operation manager is already cancelling it
    }

  private:
    void Finish() {
        // The local reference keeps the operation valid while the setup callback uses it, whatever
        // that callback releases.
        RefPtr<Operation> own = m_pOwn;
        LobbySetupCallback* callback = m_pSetupCallback;
        m_pSetupCallback = nullptr;
        if (callback != nullptr) callback->LobbySetupStrategyComplete(own, true);
        m_pOwn = nullptr;
        void (*done)(void*) = m_pDone;
        // Cleared before the call, so the function runs at most once.
        m_pDone = nullptr;
        if (done != nullptr) done(m_pDoneContext);
    }

    RefPtr<MatchupParameters> m_pParameters;
    RefPtr<Operation> m_pMatchup;
    RefPtr<Operation> m_pOwn;
    OperationTargetLink<LobbySetupCallback> m_pSetupCallback{nullptr, nullptr};
    void (*m_pDone)(void*);
    void* m_pDoneContext;
};

bool RematchStrategy::OperationProcess(Operation*) { return m_pRematch->Process(); }

void RematchStrategy::OperationCancel(Operation*) { m_pRematch->Cancel(); }

// Adapts CreateLobbyRematch to the factory's signature. The cast is unchecked, so the Base passed
// in must really be a MatchupParameters.
LobbySetupParticipant* CreateRematch(Base* parameters, void (*done)(void*), void* context) {
    return CreateLobbyRematch(static_cast<MatchupParameters*>(parameters), done, context);
}

// The id is written only when the result is true; on false the caller's variable keeps its old
// value.
bool CurrentGameForInvitations(int32_t* id) {
    if (!HasCurrentGameSession()) return false;
    *id = CurrentGameSessionId();
    return true;
}

void SetLobbyLoginSession(const char* sessionId) {
    Facade* facade = Facade::GetInstance();
    // This platform's only login slot.
    if (LoginSlot* slot = facade != nullptr ? facade->GetLobbyLoginSlot() : nullptr)
        static_cast<LoginSlotConcrete*>(slot)->SetInviteSessionId(sessionId);
}

// The match the peer connections keep while the SDK is suspended for it.
bool KeepsPersistentSession() {
    PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
    return peers != nullptr && peers->GetPersistentSession() != nullptr;
}

}  // namespace

LobbySetupParticipant* CreateLobbyRematch(MatchupParameters* last, void (*done)(void* context), void* context) {
    // Without an earlier matchup there is nothing to repeat, so no step is created.
    if (last == nullptr) return nullptr;
    MemoryStrategy* memory = LobbyMemory();
    auto* rematch = new (__FILE__, __LINE__, 0, memory) LobbyRematch(last, done, context);
    return rematch != nullptr ? AutoRelease(rematch) : nullptr;
}

// Registers this module's functions as hooks, so that the code calling them needs no direct
// dependency on the lobby games. It has to run before a rematch or an invitation can use them.
void InstallLobbyGames() {
    SetGameLobbyLink(GetLobbyGameLink());
    SetRematchStrategyFactory(&CreateRematch);
    SetPersistentSessionTest(&KeepsPersistentSession);
    SetCurrentGameSessionQuery(&CurrentGameForInvitations);
    SetInviteSessionSink(&SetLobbyLoginSession);
    InstallChatStreamLinks();
}

}  // namespace Quib
