// The game session manager: summaries of the lobby's games and the current
// session, fed by lobby messages, the game manager and the SDK state.
#include "quib/game/session/game_session_manager.h"

#include <cstdio>
#include <cstring>

#include "pellnet/lobbyapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/util/hash.h"
#include "quib/game/operation/game_manager_operation.h"
#include "quib/game/session/online_tracker.h"
#include "quib/game/session/peer_idle.h"

namespace Quib {

namespace {

// Turns lobby messages and game manager events into a list of game summaries and at most one
// current session. Both sources meet in UpdateGame, which finds or creates the summary; a record
// that did not come from the lobby's game list can also start a session there. Adding, deleting,
// joining and leaving notify observers at once, while changes and match starts are only marked and
// go out from ProcessComplete, which also drops summaries nobody else holds. A record the session
// refuses makes the manager leave that game and remember its identifier.
constexpr uint32_t kAddGame = MakeFourCharId('+', 'a', 'g', 'm');
constexpr uint32_t kGame = MakeFourCharId('+', 'g', 'a', 'm');
constexpr uint32_t kKick = MakeFourCharId('k', 'i', 'c', 'k');
constexpr uint32_t kMessageTypes[3] = {kAddGame, kGame, kKick};
constexpr uint32_t kDefaultMaximumGames = 110;
// What any configuration may make the list hold: the server fills it.
constexpr uint32_t kMaximumGamesCeiling = 10000;

uint32_t MaximumGames() {
    CoreGameParameters* parameters = GetCoreGameParameters();
    // A configured 20000 becomes 10000 and 50 stays 50; without parameters the bound is 110. A
    // configured 0 stays 0, and UpdateGame then leaves out every new game.
    const uint32_t games = parameters != nullptr ? parameters->m_Server.m_uGameParametersMaximumGames : kDefaultMaximumGames;
    return games < kMaximumGamesCeiling ? games : kMaximumGamesCeiling;
}

GameManagerRefT* GameManagerHandle() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetGameManagerApi() : nullptr;
}

}  // namespace

GameSessionManagerConcrete* GetGameSessionManagerConcrete() {
    // The result is null without a facade, before the manager is available, or when the cast below
    // fails, so callers must check it.
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsGameSessionManagerAvailable()) return nullptr;
    // Facades of other builds hold another manager there.
    return dynamic_cast<GameSessionManagerConcrete*>(facade->GetGameSessionManager());
}

int32_t GetCurrentGameSessionId() {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    GameSession* current = manager != nullptr ? manager->GetCurrentGameSession() : nullptr;
    return current != nullptr ? current->GetId() : -1;
}

GameSessionManagerConcrete::GameSessionManagerConcrete(MemoryStrategy* memory)
    : GameSessionManager(memory), m_pMemory(memory), m_Index(memory) {
    // Read once: the bound and the list's capacity stay fixed for this manager's lifetime,
    // whatever the parameters become later.
    m_uMaximumGames = MaximumGames();
    m_pGames = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<GameSessionSummaryConcrete>(m_uMaximumGames, memory));
    Facade* facade = Facade::GetInstance();
    if (facade != nullptr) {
        facade->GetProcessObservers().AddObserver(this);
        facade->AddStateObserver(this);
    }
    // Each result is kept so that the destructor takes back just the registrations that succeeded.
    for (int i = 0; i < 3; ++i) m_bRegistered[i] = GetGameLobbyLink()->AddMessageObserver(kMessageTypes[i], this);
    if (GameManagerRefT* manager = GameManagerHandle()) GameManagerSetCallback(manager, &OnGameManagerEvent, this);
}

GameSessionManagerConcrete::~GameSessionManagerConcrete() {
    Facade* facade = Facade::GetInstance();
    if (facade != nullptr) {
        facade->GetProcessObservers().RemoveObserver(this);
        facade->RemoveStateObserver(this);
    }
    for (int i = 0; i < 3; ++i)
        if (m_bRegistered[i]) GetGameLobbyLink()->RemoveMessageObserver(kMessageTypes[i], this);
    // The callback carries this object as its context, so it has to be cleared before the object
    // goes away.
    if (GameManagerRefT* manager = GameManagerHandle()) GameManagerSetCallback(manager, nullptr, nullptr);
    // The session is handed on rather than left: observers get no GameSessionLeft from here, and
    // the reference is dropped only after the handover.
    if (m_pCurrent != nullptr) {
        HandOverToPersistentSession(m_pCurrent);
        m_pCurrent = nullptr;
    }
}

GameSessionSummaryConcrete* GameSessionManagerConcrete::FindGameSession(int32_t id) { return m_Index.Find(id); }

bool GameSessionManagerConcrete::IsCurrentGameSession(GameSessionSummary* summary) {
    // Compared by identifier, because the session and the summary are different objects for the
    // same game.
    return m_pCurrent != nullptr && summary != nullptr && m_pCurrent->GetId() == summary->GetId();
}

GameSessionSummaryConcrete* GameSessionManagerConcrete::UpdateGame(const char* text, bool fromLobby) {
    const char* source = text != nullptr ? text : "";
    const int32_t id = pellnet::ReadWireValue(TagFieldFind(source, "IDENT"), -1);
    // This reference keeps the summary alive while the observers called below run.
    RefPtr<GameSessionSummaryConcrete> summary = FindGameSession(id);
    if (summary != nullptr) {
        if (summary->UpdateFromText(source)) {
            if (IsCurrentGameSession(summary)) m_pCurrent->UpdateGuests(source, summary);
            summary->MarkChanged();
        }
        // Lobby text carries the play record itself. For game manager text, OnGameManagerEvent
        // fetches the record separately and applies it after this call.
        if (fromLobby) {
            LobbyApiPlayT record;
            LobbyApiExtractPlayRecord(&record, source);
            if (summary->UpdateFromRecord(record, true)) summary->MarkChanged();
        }
        // The record may name the game otherwise ('GID' without 'IDENT').
        if (summary->GetId() != id) {
            m_Index.Remove(id, summary);
            m_Index.Set(summary->GetId(), summary);
        }
    } else {
        // The bound stops new games only; a game already in the list took the branch above and
        // goes on being updated.
        if (m_pGames == nullptr || m_pGames->GetNumberOfElements() >= m_uMaximumGames) {
            // The server may name any number of games: past the bound they
            // are left out, and said so once until the list has room again.
            if (!m_bFullReported)
                QUIB_WARN("false", "The lobby names more than %u games; the ones past them are left out.",
                          m_uMaximumGames);
            m_bFullReported = true;
            return nullptr;
        }
        summary = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) GameSessionSummaryConcrete(source));
        if (summary == nullptr) return nullptr;
        // The list holds the summary past this call; one it could not take
        // (its storage was never allocated) would be gone when we return.
        const uint32_t count = m_pGames->GetNumberOfElements();
        if (m_pGames->AddElement(summary) == count) return nullptr;
        if (!m_Index.Set(summary->GetId(), summary)) {
            // The summary just added sits at index count. Left there without an index entry it
            // would not be found by identifier, and the next record of the game would add a second
            // summary.
            m_pGames->RemoveElementAt(count);
            return nullptr;
        }
        GameSessionSummary* added = summary;
        Observable::TraceEvent("GameSessionObserver", "GameSessionAdded");
        // Observers hear of the game here before any GameSessionJoined for it. One that wants the
        // summary to last must take a reference, since ProcessComplete removes those held by the
        // list alone.
        m_Observers.Notify([&](GameSessionObserver* o) { o->GameSessionAdded(added); });
    }
    if (!fromLobby) {
        // With a session in place only its guests are updated here; its play record is replaced by
        // UpdatePlayRecord in OnGameManagerEvent.
        if (m_pCurrent != nullptr) {
            m_pCurrent->UpdateGuests(source, summary);
        } else if (WasRecordRefused(summary->GetId())) {
            // We are leaving that game: what the lobby still says of it until
            // our leave is done is no game to be in.
        } else {
            RefPtr<GameSessionConcrete> session =
                AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) GameSessionConcrete(source, summary));
            if (session->IsRecordRefused())
                RefuseGame(summary->GetId());
            else
                JoinGameSession(session);
        }
    }
    return summary;
}

GameSessionSummaryConcrete* GameSessionManagerConcrete::UpdateGameFromMessage(const LobbyMsgT* message) {
    return message != nullptr ? UpdateGame(message->pData, false) : nullptr;
}

void GameSessionManagerConcrete::ReplaceCurrentFromMessage(const LobbyMsgT* message) {
    if (message == nullptr) return;
    // The session must be left first when it is the same game: UpdateGame builds a new session
    // only while there is no current one, and would otherwise just update the guests of the old.
    if (m_pCurrent != nullptr && pellnet::ReadWireValue(TagFieldFind(message->pData, "IDENT"), -1) == m_pCurrent->GetId())
        LeaveGameSession(LEAVE_REPLACED);
    UpdateGame(message->pData, false);
}

void GameSessionManagerConcrete::JoinGameSession(GameSessionConcrete* session) {
    if (!QUIB_CHECK_AS(session != NULL, "pJoinedGame != NULL", kNullObjectMessage)) return;
    // A repeated join of the same game stops here, so it sends no second room request and no
    // second notification.
    if (m_pCurrent != nullptr && m_pCurrent->GetId() == session->GetId()) return;
    if (m_iRefusedGame == session->GetId()) m_iRefusedGame = 0;
    // Set before the observers run, so that one asking for the current session already gets this
    // one.
    m_pCurrent = session;
    if (!GetGameLobbyLink()->HasCurrentRoom()) {
        char request[128] = {};
        TagFieldSetString(request, sizeof(request), "CAT", "$GAM");
        TagFieldSetString(request, sizeof(request), "NAME", session->GetName());
        TagFieldSetString(request, sizeof(request), "PASS", session->GetName());
        TagFieldSetNumber(request, sizeof(request), "IGNEXIST", 1);
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, MakeFourCharId('r', 'o', 'o', 'm'), request, nullptr, nullptr);
    }
    Observable::TraceEvent("GameSessionObserver", "GameSessionJoined");
    m_Observers.Notify([&](GameSessionObserver* o) { o->GameSessionJoined(session); });
    char text[48];
    // The tracker's identifier is a hash of the record's uWhen followed by the name: 12 and "abc"
    // give "12abc". The buffer holds 47 characters, so after a ten-digit number at most 37 of the
    // name count.
    snprintf(text, sizeof(text), "%u%s", session->GetPlayRecord().uWhen, session->GetName());
    const int32_t gameId = int32_t(HashString(text, 0x811C9DC5u));
    const int32_t gameType = session->HasSystemFlag18() ? 1 : 2;
    OnlineTracker* tracker = OnlineTracker::Get();
    tracker->OnlineGameStarted(gameId, gameType);
    if (tracker->IsLevelEnabled(3, 0, 0))
        tracker->Printf("\n::: OnlineGame Started :::\nGameID: %d, GameType: %d\n", gameId, gameType);
}

void GameSessionManagerConcrete::LeaveGameSession(int32_t reason) {
    if (m_pCurrent == nullptr) return;
    // Clearing m_pCurrent below may drop the last other reference, and the observers still receive
    // this session.
    RefPtr<GameSessionConcrete> session = m_pCurrent;
    if (!GetGameLobbyLink()->HasCurrentRoom()) {
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, MakeFourCharId('m', 'o', 'v', 'e'), "", nullptr, nullptr);
    }
    // Cleared before the observers run: they see no current session, and a nested LeaveGameSession
    // returns at once.
    m_pCurrent = nullptr;
    GameSession* left = session;
    Observable::TraceEvent("GameSessionObserver", "GameSessionLeft");
    m_Observers.Notify([&](GameSessionObserver* o) { o->GameSessionLeft(left, reason); });
}

void GameSessionManagerConcrete::RefuseGame(int32_t id) {
    // The server holds us in a game we cannot read: we leave it there too.
    m_iRefusedGame = id;
    ++m_uRefusals;
    Facade* facade = Facade::GetInstance();
    if (facade != nullptr) LeaveTheGameManagersGame(facade->GetGameManagerApi());
}

void GameSessionManagerConcrete::OnGameManagerEvent(GameManagerRefT* gameManager, const GameManagerEventT* event,
                                                    void* context) {
    auto* self = static_cast<GameSessionManagerConcrete*>(context);
    if (self == nullptr || event == nullptr) return;
    if (event->iKind == GAMEMANAGER_EVENT_LEAVE) {
        self->LeaveGameSession(LEAVE_GAME_MANAGER);
    } else if (event->iKind == GAMEMANAGER_EVENT_UPDATE) {
        RefPtr<GameSessionSummaryConcrete> summary = self->UpdateGame(event->pText, false);
        // Zeroed first, so a status call that writes nothing leaves an empty record and not stray
        // stack contents.
        LobbyApiPlayT record{};
        GameManagerStatus(gameManager, MakeFourCharId('g', 'n', 'f', 'o'), &record, sizeof(record));
        // The server tags the update of each start of the game "play".
        const bool start = strncmp(event->strTag, "play", sizeof(event->strTag)) == 0;
        if (summary != nullptr) {
            summary->UpdateFromRecord(record, false);
            if (self->IsCurrentGameSession(summary)) {
                // LeaveGameSession clears m_pCurrent, but the session is still needed afterwards
                // for its identifier.
                RefPtr<GameSessionConcrete> current = self->m_pCurrent;
                current->UpdatePlayRecord(record, event->pText);
                if (current->IsRecordRefused()) {
                    // The local session ends before the server is asked to let go. A leave event
                    // that follows then finds no current session, and observers hear
                    // LEAVE_RECORD_REFUSED as the only reason.
                    self->LeaveGameSession(LEAVE_RECORD_REFUSED);
                    self->RefuseGame(current->GetId());
                    return;
                }
                // Must come after UpdatePlayRecord, so that the match keeps the record and players
                // of this very start and not those before it.
                if (start) current->NoteMatchStart();
            }
        }
        // Only noted here; ProcessComplete announces the start once the peer links are idle. A
        // refused record returned above, so it leaves no start pending.
        if (start) self->m_bStartPending = true;
    }
}

void GameSessionManagerConcrete::LobbyMessageReceived(uint32_t type, const char* text) {
    if (type == kKick) {
        // A kick names its game in GAME, not IDENT, and one for any other game than the current
        // one is ignored.
        if (m_pCurrent != nullptr && pellnet::ReadWireValue(TagFieldFind(text, "GAME"), -1) == m_pCurrent->GetId())
            LeaveGameSession(LEAVE_KICKED);
        return;
    }
    if (type != kGame && type != kAddGame) return;
    const int32_t id = pellnet::ReadWireValue(TagFieldFind(text, "IDENT"), -1);
    // NAME tells the two uses of these messages apart: with it the text describes a game, without
    // it the game is gone.
    if (TagFieldFind(text, "NAME") != nullptr) {
        // The game manager keeps the current game up to date.
        if (m_pCurrent != nullptr && m_pCurrent->GetId() == id) return;
        UpdateGame(text, true);
        return;
    }
    RefPtr<GameSessionSummaryConcrete> summary = FindGameSession(id);
    if (summary == nullptr) return;
    summary->MarkDeleted();
    // Without NAME, '+gam' only marks the summary deleted, while '+agm' also ends the current
    // session if it is that game and tells the observers. In both cases the summary stays listed
    // until ProcessComplete finds nobody else holding it.
    if (type == kAddGame) {
        if (IsCurrentGameSession(summary)) LeaveGameSession(LEAVE_LOBBY_DELETED);
        GameSessionSummary* deleted = summary;
        Observable::TraceEvent("GameSessionObserver", "GameSessionDeleted");
        m_Observers.Notify([&](GameSessionObserver* o) { o->GameSessionDeleted(deleted); });
    }
}

void GameSessionManagerConcrete::ProcessComplete() {
    bool announce = false;
    if (m_bStartPending) {
        // The game was left before its start could be announced, so the pending start is dropped.
        // Otherwise it waits, pass after pass, until the links are idle.
        if (m_pCurrent == nullptr) {
            m_bStartPending = false;
        } else if (ArePeerLinksIdle()) {
            m_bStartPending = false;
            announce = true;
        }
    }
    // Runs from the end so that removing element i does not shift one still to be visited: three
    // games are taken as 2, 1, 0, and an empty list ends at once.
    for (uint32_t i = GetGameCount(); i-- > 0;) {
        GameSessionSummaryConcrete* summary = m_pGames->GetElementAt(i);
        // A count of one means that only m_pGames holds the summary. It leaves the index first,
        // while the list's reference still keeps it alive, because the index holds none of its
        // own.
        if (summary->GetReferenceCount() == 1) {
            m_Index.Remove(summary->GetId(), summary);
            m_pGames->RemoveElementAt(i);
            m_bFullReported = false;
        } else if (summary->IsChanged()) {
            // Cleared before notifying, so that a change made by an observer during the call is
            // kept for the next pass.
            summary->ClearChanged();
            GameSessionSummary* changed = summary;
            Observable::TraceEvent("GameSessionObserver", "GameSessionChanged");
            m_Observers.Notify([&](GameSessionObserver* o) { o->GameSessionChanged(changed); });
        }
    }
    // The start goes out after the pending changes, so observers know the game's latest state
    // first. The current session is checked again because one of them may have left it meanwhile.
    if (announce && m_pCurrent != nullptr) {
        RefPtr<GameSessionConcrete> started = m_pCurrent;
        GameSession* session = started;
        Observable::TraceEvent("GameSessionObserver", "GameSessionStarted");
        m_Observers.Notify([&](GameSessionObserver* o) { o->GameSessionStarted(session); });
    }
}

// Drops the session silently, unlike LeaveGameSession: no lobby request is sent and observers get
// no GameSessionLeft.
void GameSessionManagerConcrete::DropCurrent() { m_pCurrent = nullptr; }

void GameSessionManagerConcrete::StateChanging(int32_t oldState, int32_t newState) {
    // Relies on the numeric order of the states: only a fall from connected to the lobby, or
    // above, to below it drops the session. Moves within either side keep it.
    if (newState < QUIB_STATE_CONNECTED_TO_LOBBY && oldState >= QUIB_STATE_CONNECTED_TO_LOBBY) DropCurrent();
}

void GameSessionManagerConcrete::StateChanged(int32_t oldState, int32_t newState) {
    // Coming out of suspension drops the session whatever the new state is, even one at or above
    // the lobby connection, which StateChanging would let pass.
    if (oldState == QUIB_STATE_SUSPENDED && newState != QUIB_STATE_SUSPENDED) DropCurrent();
}

}  // namespace Quib
