// The game setup module. Every entry comes from the frame's processing
// (observer calls of the session manager, the peer connection manager, the
// streamed connections and the lobby) or from the scripts, on the game's
// thread.
#include "quib/game/setup/game_setup.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/activity/action.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/social/invitation_manager.h"
#include "quib/users/user_local.h"

namespace Quib {

namespace {

// The type under which the module listens on the lobby link. Startup registers it and Shutdown
// removes the same registration, so both must use this one constant.
constexpr uint32_t kPlusMsg = uint32_t(MakeFourCharId('+', 'm', 's', 'g'));
// Used at both ends: SendReadyRequests passes it as the message type, and LobbyMessageReceived
// accepts only a body whose TYPE equals it.
constexpr int32_t kReadyRequest = MakeFourCharId('r', 'r', 't', 'p');
constexpr uint32_t kRebroadcasterStatus = uint32_t(MakeFourCharId('g', 's', 'm', 'd'));
constexpr uint32_t kMesg = uint32_t(MakeFourCharId('m', 'e', 's', 'g'));
constexpr uint32_t kIgnoredMessageFlag = 0x80;
constexpr uint32_t kOneOnOneFlag = 0x8;

void LogPeerExit() {
    LogTelemetryEvent(uint32_t(MakeFourCharId('P', 'E', 'E', 'R')), uint32_t(MakeFourCharId('T', 'E', 'R', 'M')),
                      "PeerExit");
}

// A missing connection or user gives the text "NULL", not a null pointer, so the result can go
// straight into the debug prints and name comparisons. PeerConnectGameSuccess also hands it to the
// observers.
const char* NameOf(PeerConnection* connection) {
    GameUser* user = connection != nullptr ? connection->GetGameUser() : nullptr;
    return user != nullptr ? user->GetName() : "NULL";
}

// Sizes the streamed list and the user lists with their pools, and is the limit in
// AddStreamedPeerConnection. Without a facade or parameters, or with a configured value of 0, it
// falls back to 2, so the capacity is never zero.
uint32_t MaximumPlayers() {
    Facade* facade = Facade::GetInstance();
    CoreGameParameters* parameters = facade != nullptr ? facade->GetCoreGameParameters() : nullptr;
    const uint32_t players = parameters != nullptr ? parameters->m_Server.m_uGameParametersMaxPlayers : 2;
    return players > 0 ? players : 2;
}

}  // namespace

// A lobby chat message of the setup: its result goes to the setup's chat
// send handling, unless the setup cancelled it first or went.
class GameSetupConcrete::ChatSendRequest final : public TolmoOperationAbstract {
  public:
    explicit ChatSendRequest(GameSetupConcrete* owner) : m_pOwner(this, owner) {}
    void Start(const char* text) { Send(kMesg, text, nullptr); }
    // The error code is dropped: the chat callback can only hear sent or failed. A reply is a
    // success only with code 0.
    void OnError(int32_t) override { Finish(false); }
    bool OnReply(const LobbyMsgT* reply) override {
        Finish(reply->iCode == 0);
        return false;
    }
    // Cutting the link first means that a cancelled request reports nothing through Finish.
    // Shutdown relies on this, as it tells the chat callback itself.
    void OnCancel() override { m_pOwner = nullptr; }

  private:
    void Finish(bool success) {
        // The owner is copied out and the link cleared before the call, so a second result does
        // nothing. ChatSendFinished drops m_pChatRequest, which may hold this very object, so no
        // member may be touched after it.
        GameSetupConcrete* owner = m_pOwner;
        m_pOwner = nullptr;
        if (owner != nullptr) owner->ChatSendFinished(success);
    }
    OperationTargetLink<GameSetupConcrete> m_pOwner;
};

// The one button of a leave-game alert: either the acknowledgement or, for
// a kick or a lost opponent, the exit.
class GameSetupConcrete::AlertButton final : public ActionAbstract {
  public:
    explicit AlertButton(bool exit) : ActionAbstract("OK"), m_bExit(exit) {}
    void PerformAction() override {
        // The setup is looked up when the button is pressed, not stored when the alert is made. A
        // button that outlives the module therefore does nothing.
        GameSetupConcrete* setup = GetGameSetupConcrete();
        if (setup == nullptr) return;
        if (m_bExit)
            setup->Notify(nullptr, [](GameSetupObserver* o) { o->GameSetupExit(); });
        else
            setup->Notify(nullptr, [](GameSetupObserver* o) { o->GameSetupAlertAcknowledged(); });
    }

  private:
    bool m_bExit;
};

// The pool has one block for each list entry, each big enough for a GameSetupUserConcrete.
// FillUserList takes its entries from this pool, so the pool must outlive them.
GameSetupUserList::GameSetupUserList(uint32_t capacity, MemoryStrategy* memory)
    : m_Pool(MemoryPool::BlockSizeFor(sizeof(GameSetupUserConcrete)), capacity, memory) {
    m_pList = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<GameSetupUser>(capacity, memory));
}

GameSetupUserList::~GameSetupUserList() {
    // The users go back to the pool before the pool goes.
    if (m_pList != nullptr) m_pList->RemoveAllElements();
    m_pList = nullptr;
}

// Gives null while the facade is missing or its state is below QUIB_STATE_SUSPENDED, so callers
// must check. The casts are unchecked: the facade's setup module has to be a GameSetupConcrete.
GameSetupConcrete* GetGameSetupConcrete() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || facade->GetQuibState() < QUIB_STATE_SUSPENDED) return nullptr;
    Module* module = facade->GetGameSetup();
    return module != nullptr ? static_cast<GameSetupConcrete*>(static_cast<GameSetup*>(module)) : nullptr;
}

GameSetupConcrete::GameSetupConcrete(MemoryStrategy* memory) : GameSetup(memory), m_pMemory(memory) {
    const uint32_t players = MaximumPlayers();
    m_pStreamed = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<PeerConnectionStreamed>(players, memory));
    m_pUserList = AutoRelease(new (__FILE__, __LINE__, 0, memory) GameSetupUserList(players, memory));
    m_DebugClient.Print(2, "GameSetupConcrete::GameSetupConcrete");
    // The manager is remembered, not just used, so that the destructor can tell whether the one it
    // registered with is still the current one.
    m_pObservedSessions = GetGameSessionManagerConcrete();
    if (m_pObservedSessions != nullptr) m_pObservedSessions->AddObserver(this);
}

GameSetupConcrete::~GameSetupConcrete() {
    m_DebugClient.Print(2, "GameSetupConcrete::~GameSetupConcrete");
    // The stored pointer is only compared here. If the manager has gone or been replaced, the test
    // fails and the old pointer is never followed.
    if (m_pObservedSessions != nullptr && m_pObservedSessions == GetGameSessionManagerConcrete())
        m_pObservedSessions->RemoveObserver(this);
    m_pObservedSessions = nullptr;
    // Shutdown leaves the streamed list alone, so the streams and their observer links to this
    // object have to be taken down here.
    ClearStreamedPeerConnectionList();
    m_pCallback = nullptr;  // the module group goes: nobody is told
    Shutdown();
    QUIB_CHECK_AS(m_pSendPrivateMessageOperation == NULL, "m_pSendPrivateMessageOperation == NULL", kNullObjectMessage);
    QUIB_CHECK_AS(m_pKickUserOperation == NULL, "m_pKickUserOperation == NULL", kNullObjectMessage);
}

GameSessionConcrete* GameSetupConcrete::CurrentSession() {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    return manager != nullptr ? manager->GetCurrentGameSessionConcrete() : nullptr;
}

GameSetupUser* GameSetupConcrete::LocalSetupUser() {
    return m_pLocalUser != nullptr ? m_pLocalUser->GetGameSetupUser() : nullptr;
}

// True only when the connection layer reports 1 for this status; no manager or no ConnApi counts
// as false. The mode takes one seat off in CheckOpponent and makes SendMessageToPeer send to every
// stream.
bool GameSetupConcrete::IsRebroadcasterMode() {
    PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
    ConnApiRefT* connApi = peers != nullptr ? peers->GetConnApi() : nullptr;
    return connApi != nullptr && ConnApiStatus(connApi, kRebroadcasterStatus, nullptr, 0) == 1;
}

GameSetupUserList* GameSetupConcrete::CreateUserList(MemoryStrategy* memory) {
    return AutoRelease(new (__FILE__, __LINE__, 0, memory) GameSetupUserList(MaximumPlayers(), memory));
}

// Rebuilds the list from the current session's players. Without a session the list keeps its old
// entries; with a session that has no player list it ends up empty.
void GameSetupConcrete::FillUserList(GameSetupUserList* list) {
    GameSessionConcrete* session = CurrentSession();
    if (session == nullptr || list == nullptr) return;
    List<GameSetupUser>* users = list->GetList();
    // The old entries must go before new ones are made: the pool has only as many blocks as the
    // list has places, and a refill needs them back.
    users->RemoveAllElements();
    List<GameUser>* players = session->GetUserList();
    for (uint32_t i = 0; players != nullptr && i < players->GetNumberOfElements(); ++i) {
        RefPtr<GameSetupUserConcrete> user =
            AutoRelease(new (__FILE__, __LINE__, 0, list->GetPool()) GameSetupUserConcrete(players->GetElementAt(i)));
        if (user != nullptr) users->AddElement(user);
    }
}

GameSetupHostUser* GameSetupConcrete::CreateHostUser() {
    return AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) GameSetupHostUserConcrete());
}

// Answers through m_pLocalUser, which exists only between Startup and Shutdown. Outside that span
// the result is false, even for a player who hosts the session.
bool GameSetupConcrete::IsLocalUserHost() {
    GameSetupUser* user = LocalSetupUser();
    return user != nullptr && user->IsHost();
}

bool GameSetupConcrete::AreAllPeersConnected() {
    PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
    return peers != nullptr && peers->AreAllPeersConnected();
}

// May be called again while started: the observers are not registered twice, but the local user is
// made anew and the checks run again. Without a session it raises one alert and returns false.
bool GameSetupConcrete::Startup() {
    QUIB_CHECK_AS(m_pSendPrivateMessageOperation == NULL, "m_pSendPrivateMessageOperation == NULL",
                  "Operation should have been cancelled");
    if (CurrentSession() != nullptr) {
        if (!m_bModuleStarted) {
            if (PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete()) peers->AddObserver(this);
            // Kept, so that Shutdown leaves the same link even when another was installed since.
            m_pLobbyLink = GetGameLobbyLink();
            // A refused registration clears the link, so Shutdown does not remove an observer that
            // was never added.
            if (!m_pLobbyLink->AddMessageObserver(kPlusMsg, this)) m_pLobbyLink = nullptr;
        }
        // Made before the two checks below, because both ask for the local setup user: one for its
        // ready state, the other to learn whether it is the host.
        m_pLocalUser = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) GameSetupLocalUserConcrete(m_pMemory));
        m_bModuleStarted = true;
        CheckAllPeersConnected();
        CheckOpponent();
    } else {
        LogPeerExit();
        if (!m_bAlertFired) {
            m_bAlertFired = true;
            FireLeaveGameAlert("QUIB_OM_GIF", 0);
        }
        m_bModuleStarted = false;
    }
    m_DebugClient.Print(1, "GameSetupConcrete::Startup m_bModuleStarted:%s", m_bModuleStarted ? "true" : "false");
    return m_bModuleStarted;
}

void GameSetupConcrete::Shutdown() {
    m_DebugClient.Print(1, "GameSetupConcrete::Shutdown");
    // A chat message cut short that the lobby already took reaches the
    // players all the same: its sender hears it was sent. One the lobby
    // never took failed, and its sender may send again.
    RefPtr<ChatSendRequest> chatRequest = m_pChatRequest;
    m_pChatRequest = nullptr;
    // Read before the cancel, while the request still shows how far it got. The answer decides at
    // the end whether the sender hears sent or failed.
    const bool chatWentOut = chatRequest != nullptr && chatRequest->HasGoneOut();
    if (chatRequest != nullptr && chatRequest->GetOperation() != nullptr) chatRequest->GetOperation()->Cancel();
    // Each operation is moved out of its member before it is cancelled, so a result that arrives
    // during the cancel finds the member already empty.
    for (RefPtr<Operation>* held : {&m_pKickUserOperation, &m_pLeaveOperation}) {
        RefPtr<Operation> operation = *held;
        *held = nullptr;
        if (operation != nullptr) operation->Cancel();
    }
    // The callback has to leave the member before CancelReadyRequest. A ready request that fails
    // on cancel reaches ChatSendFinished, which would take a set m_pCallback as the sign of a chat
    // result and tell the chat sender of a failure that was not its own.
    GameSetupChatCallback* chat = m_pCallback;
    m_pCallback = nullptr;
    CancelReadyRequest();
    if (m_bModuleStarted) {
        if (m_pLobbyLink != nullptr) m_pLobbyLink->RemoveMessageObserver(kPlusMsg, this);
        m_pLobbyLink = nullptr;
        if (PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete()) peers->RemoveObserver(this);
    }
    m_pLocalUser = nullptr;
    m_bCanStartGame = false;
    m_bOpponentSeen = false;
    m_bGameStarted = false;
    m_bAlertFired = false;
    m_bModuleStarted = false;
    // The chat sender is told last, when all state is reset. If it calls back into the module, it
    // finds it stopped and free for a new message.
    if (chat == nullptr) return;
    if (chatWentOut)
        chat->ChatMessageSent();
    else
        chat->ChatMessageFailed();
}

// Runs the handling of the manager's event by hand, for links that were settled before this object
// began to observe or before the session changed. Observers can therefore hear of it more than
// once.
void GameSetupConcrete::CheckAllPeersConnected() {
    if (AreAllPeersConnected()) PeerConnectAllPeersConnected();
}

// Only the host works this out. Every listed user must be in state 2: with states 2, 2, 1 the game
// cannot start, and once the last becomes 2 the flag flips and observers hear it once. An
// unchanged result is not announced.
void GameSetupConcrete::UpdateCanStartGame() {
    if (!IsLocalUserHost()) return;
    FillUserList(m_pUserList);
    List<GameSetupUser>* users = m_pUserList->GetList();
    bool canStart = true;
    for (uint32_t i = 0; i < users->GetNumberOfElements(); ++i)
        if (users->GetElementAt(i)->GetRTPState() != 2) canStart = false;
    if (canStart == m_bCanStartGame) return;
    m_bCanStartGame = canStart;
    Notify("GameSetupCanStartGameStateChanged", [](GameSetupObserver* o) { o->GameSetupCanStartGameStateChanged(); });
}

// Watches for a lost opponent in two-seat sessions with this flag, on the host only. The alert
// needs a second player to have been seen first: player counts of 1, 2, 1 give nothing, then set
// m_bOpponentSeen, then fire.
void GameSetupConcrete::CheckOpponent() {
    GameSessionConcrete* session = CurrentSession();
    if (session == nullptr || !session->HasSystemFlag3() || !IsLocalUserHost()) return;
    // In rebroadcaster mode one place is not counted as a player's seat, so a maximum of 3 there
    // still gives 2 seats, as a maximum of 2 does otherwise.
    const int32_t seats = session->GetMaxPlayers() - (IsRebroadcasterMode() ? 1 : 0);
    if (seats != 2) return;
    if (session->GetNumPlayers() == 2) {
        m_bOpponentSeen = true;
    } else if (m_bOpponentSeen && !m_bAlertFired) {
        // Set before the leave begins, so that a GameSessionLeft arriving for it does not raise a
        // second alert.
        m_bAlertFired = true;
        LogPeerExit();
        FireLeaveGameAlert("QUIB_OPP_LEFT", 0);
    }
}

// exitOnOk picks what the button tells the observers: GameSetupExit when the session is already
// gone, or GameSetupAlertAcknowledged when the leave is started here.
Alert* GameSetupConcrete::CreateAlert(const char* message, bool exitOnOk) {
    RefPtr<List<Action>> buttons = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) List<Action>(1, m_pMemory));
    RefPtr<AlertButton> ok = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) AlertButton(exitOnOk));
    buttons->AddElement(ok);
    return AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) AlertConcrete("", message, "", buttons, m_pMemory));
}

void GameSetupConcrete::FireLeaveGameAlert(const char* message, int32_t reason) {
    m_DebugClient.Print(1, "GameSetupConcrete::FireLeaveGameAlert strMessage:(%s) eReason:%d", message, reason);
    // The operation is held so that Shutdown can cancel it. With no current session nothing is
    // left and only the alert follows.
    if (GameSessionConcrete* session = CurrentSession()) m_pLeaveOperation = session->LeaveGame(&m_LeaveResult);
    // Reason 1 leaves the game silently. It can come only from PeerConnectGameDisconnected, which
    // passes its own reason on; the other callers pass 0.
    if (reason == 1) return;
    RefPtr<Alert> alert = CreateAlert(message, false);
    Notify("GameSetupAlertOccurred", [&](GameSetupObserver* o) { o->GameSetupAlertOccurred(alert); });
}

void GameSetupConcrete::GameSessionChanged(GameSessionSummary* summary) {
    m_DebugClient.Print(2, "GameSetupConcrete::GameSessionChanged pSession:%p", static_cast<void*>(summary));
    GameSessionConcrete* session = CurrentSession();
    if (!m_bModuleStarted || session == nullptr || summary == nullptr) return;
    GameSessionSummaryConcrete* mine = session->GetSummary();
    // The change may be reported on the session object, on its summary, or on another record with
    // the same id. All three count as the current game; anything else is ignored.
    if (summary != static_cast<GameSessionSummary*>(session) && summary != mine && summary->GetId() != session->GetId())
        return;
    CheckAllPeersConnected();
    Notify("GameSetupPeerListChanged", [](GameSetupObserver* o) { o->GameSetupPeerListChanged(); });
    UpdateCanStartGame();
    CheckOpponent();
}

void GameSetupConcrete::GameSessionJoined(GameSession* session) {
    m_DebugClient.Print(2, "GameSetupConcrete::GameSessionJoined pSession:%p", static_cast<void*>(session));
    // The local user is made anew for the session just joined. Before Startup nothing is made,
    // since Startup makes it itself.
    if (m_bModuleStarted)
        m_pLocalUser = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) GameSetupLocalUserConcrete(m_pMemory));
}

void GameSetupConcrete::GameSessionLeft(GameSession* session, int32_t reason) {
    m_DebugClient.Print(2, "GameSetupConcrete::GameSessionLeft pSession:%p eReason:%d", static_cast<void*>(session),
                        reason);
    // Done even when the module is not started, because the streamed connections belong to the
    // session that has just ended.
    ClearStreamedPeerConnectionList();
    if (!m_bModuleStarted) return;
    // Reason 0 exits at once, with no alert to press away.
    if (reason == 0) {
        Notify("GameSetupExit", [](GameSetupObserver* o) { o->GameSetupExit(); });
        return;
    }
    if (reason == LEAVE_RECORD_REFUSED) {
        // Host or not, the player hears why the game went.
        if (m_bAlertFired) return;
        RefPtr<Alert> alert = CreateAlert("QUIB_GAME_RECORD_REFUSED", true);
        Notify("GameSetupAlertOccurred", [&](GameSetupObserver* o) { o->GameSetupAlertOccurred(alert); });
        m_bAlertFired = true;
        return;
    }
    // Only 1 and 2 go on from here; other reasons are ignored. A host exits directly, while a
    // guest sees one alert whose button exits, unless an earlier alert is already up for the same
    // loss.
    if (reason != 1 && reason != 2) return;
    // The session is no longer current: the host is the one it names.
    UserLocal* local = GetUserLocal();
    const bool host = session != nullptr && local != nullptr && local->IsSameName(session->GetHostName());
    if (host) {
        Notify("GameSetupExit", [](GameSetupObserver* o) { o->GameSetupExit(); });
        return;
    }
    if (m_bAlertFired) return;
    RefPtr<Alert> alert = CreateAlert(reason == 1 ? "QUIB_OPP_LEFT" : "QUIB_KICKED_MESSAGE", true);
    Notify("GameSetupAlertOccurred", [&](GameSetupObserver* o) { o->GameSetupAlertOccurred(alert); });
    m_bAlertFired = true;
}

void GameSetupConcrete::GameSessionStarted(GameSession* session) {
    m_DebugClient.Print(2, "GameSetupConcrete::GameSessionStarted pSession:%p", static_cast<void*>(session));
    GameSessionConcrete* current = CurrentSession();
    // Only a start of the very session that is current counts; a late report for another one must
    // not clear the streams or send the observers into the game.
    if (!m_bModuleStarted || session == nullptr || current == nullptr ||
        session != static_cast<GameSession*>(current))
        return;
    // The local user is busy from now on: every open game invitation is
    // answered so, and those the user sent are revoked.
    if (InvitationManagerConcrete* invitations = GetInvitationManager())
        invitations->DeclineAndRevokeAll(kInvitationTypeGame, true);
    m_bGameStarted = true;
    // The set-up's streams end with it: the match's stream of the same
    // identifier, made when the match loads, gets every message of the
    // match, also those that come before it is made (the host's side may
    // play, and leave, first).
    ClearStreamedPeerConnectionList();
    Notify("GameSetupGoToGame", [](GameSetupObserver* o) { o->GameSetupGoToGame(); });
}

void GameSetupConcrete::PeerConnectGameSuccess(PeerConnection* connection) {
    m_DebugClient.Print(1, "GameSetupConcrete::PeerConnectGameSuccess pPeerConnection:%p(%s)",
                        static_cast<void*>(connection), NameOf(connection));
    // The stream is made before the observers hear of the peer, so one that answers with a message
    // already has a stream to send it on.
    AddStreamedPeerConnection(connection);
    const char* name = NameOf(connection);
    Notify("GameSetupPeerConnected", [&](GameSetupObserver* o) { o->GameSetupPeerConnected(name); });
}

// A failed link ends the game only for a guest with no connection to the host. A guest who fails
// to reach another guest stays, as long as the host's name is among the connections.
void GameSetupConcrete::PeerConnectGameFailed() {
    if (IsLocalUserHost()) return;
    GameSessionConcrete* session = CurrentSession();
    PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
    bool connectedToHost = false;
    List<PeerConnection>* connections = peers != nullptr ? peers->GetPeerConnections() : nullptr;
    for (uint32_t i = 0; session != nullptr && connections != nullptr && i < connections->GetNumberOfElements(); ++i)
        if (Facade::IsSameUser(NameOf(connections->GetElementAt(i)), session->GetHostName())) connectedToHost = true;
    m_DebugClient.Print(1, "GameSetupConcrete::PeerConnectGameFailed bConnectedToHost:%s",
                        connectedToHost ? "true" : "false");
    if (!connectedToHost && !m_bAlertFired) {
        m_bAlertFired = true;
        FireLeaveGameAlert("QUIB_GAME_UNAVAILABLE", 0);
    }
}

// What a lost link means depends on the session. With the flag set, either side leaves, with an
// alert unless the reason is 1. Otherwise the host kicks the lost player, and a guest only drops
// the stream.
void GameSetupConcrete::PeerConnectGameDisconnected(PeerConnection* connection, int32_t reason) {
    m_DebugClient.Print(1, "GameSetupConcrete::PeerConnectGameDisconnected pPeerConnection:%p(%s) eReason:%d",
                        static_cast<void*>(connection), NameOf(connection), reason);
    RemoveStreamedPeerConnection(connection);
    GameSessionConcrete* session = CurrentSession();
    if (session != nullptr && session->HasSystemFlag3()) {
        if (!m_bAlertFired) {
            m_bAlertFired = true;
            LogPeerExit();
            FireLeaveGameAlert("QUIB_OPP_LEFT", reason);
        }
    } else if (IsLocalUserHost() && connection != nullptr && connection->GetGameUser() != nullptr) {
        m_pKickUserOperation = connection->GetGameUser()->Kick(&m_KickResult);
    }
}

void GameSetupConcrete::PeerConnectAllPeersConnected() {
    m_DebugClient.Print(1, "GameSetupConcrete::PeerConnectAllPeersConnected");
    // The streams are brought into line first, so that observers told below can send to every
    // peer.
    UpdateStreamedPeerConnectionList();
    Notify("GameSetupAllPeersConnected", [](GameSetupObserver* o) { o->GameSetupAllPeersConnected(); });
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsLocalUserAvailable()) return;
    GameSetupUser* local = LocalSetupUser();
    if (local == nullptr) return;
    // State 1 is what UpdateReadyState sends for a ready user whose links are not all up. Now that
    // they are, observers are asked to set ready again, so that the next update can send 2.
    if (local->GetRTPState() == 1) Notify("GameSetupSetRTPState", [](GameSetupObserver* o) { o->GameSetupSetRTPState(true); });
    UpdateCanStartGame();
}

void GameSetupConcrete::PeerConnectConnectionStarted() {
    m_DebugClient.Print(1, "GameSetupConcrete::PeerConnectConnectionStarted");
    GameSetupUser* local = LocalSetupUser();
    // The reverse of the step from 1 to 2: with a link opening again, a user in state 2 is asked
    // to set ready once more, and UpdateReadyState then sends 1 until all peers are connected.
    if (local != nullptr && local->GetRTPState() == 2)
        Notify("GameSetupSetRTPState", [](GameSetupObserver* o) { o->GameSetupSetRTPState(true); });
    // Withdrawn at once, without waiting for changed player states to come back through the
    // session. UpdateCanStartGame raises it again when every user is in state 2.
    if (IsLocalUserHost() && m_bCanStartGame) {
        m_bCanStartGame = false;
        Notify("GameSetupCanStartGameStateChanged", [](GameSetupObserver* o) { o->GameSetupCanStartGameStateChanged(); });
    }
}

// Matches by the connection object itself, not by the player's name. Gives -1 when the connection
// has no stream.
int32_t GameSetupConcrete::FindStreamed(PeerConnection* connection) {
    for (uint32_t i = 0; i < m_pStreamed->GetNumberOfElements(); ++i)
        if (m_pStreamed->GetElementAt(i)->GetPeerConnection() == connection) return int32_t(i);
    return -1;
}

void GameSetupConcrete::AddStreamedPeerConnection(PeerConnection* connection) {
    m_DebugClient.Print(2, "GameSetupConcrete::AddStreamedPeerConnection pPeerConnection:%p(%s)",
                        static_cast<void*>(connection), NameOf(connection));
    if (connection == nullptr) return;
    RefPtr<PeerConnectionStreamedConcrete> streamed = PeerConnectionStreamedConcrete::Create(connection, true, m_pMemory);
    if (streamed == nullptr) return;
    streamed->CreateStream(kStreamIdentifier, int32_t(kStreamSize), 0);
    streamed->AddObserver(this);
    if (m_pStreamed->GetNumberOfElements() >= MaximumPlayers()) {
        m_pStreamed->AddElement(streamed);  // reports the full list
        // The list did not keep this one, so neither the removal nor the clearing would ever reach
        // it to end the observer link.
        streamed->RemoveObserver(this);
        return;
    }
    m_pStreamed->AddElement(streamed);
    m_DebugClient.Print(2, "GameSetupConcrete::AddStreamedPeerConnection: added [%s] at index[%u]\n", NameOf(connection),
                        m_pStreamed->GetNumberOfElements());
}

void GameSetupConcrete::RemoveStreamedPeerConnection(PeerConnection* connection) {
    m_DebugClient.Print(2, "GameSetupConcrete::RemoveStreamedPeerConnection pPeerConnection:%p(%s)",
                        static_cast<void*>(connection), NameOf(connection));
    const int32_t index = FindStreamed(connection);
    if (index < 0) return;
    RefPtr<PeerConnectionStreamed> streamed = m_pStreamed->GetElementAt(uint32_t(index));
    if (streamed->HasStream(kStreamIdentifier)) streamed->DestroyStream(kStreamIdentifier);
    streamed->RemoveObserver(this);
    m_pStreamed->RemoveElementAt(uint32_t(index));
    m_DebugClient.Print(2, "GameSetupConcrete::RemoveStreamedPeerConnection: removed [%s] from index[%d]\n",
                        NameOf(connection), index);
}

void GameSetupConcrete::UpdateStreamedPeerConnectionList() {
    m_DebugClient.Print(2, "GameSetupConcrete::UpdateStreamedPeerConnectionList");
    if (CurrentSession() == nullptr) return;
    PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
    List<PeerConnection>* connections = peers != nullptr ? peers->GetPeerConnections() : nullptr;
    if (connections == nullptr) return;
    // Stale connections go first, which makes room under the player limit before new ones are
    // added. The walk runs backwards because a removal shifts later entries. With streams for A,
    // B, C and connections A, C, D, it removes B at index 1, and the second loop adds D.
    for (uint32_t i = m_pStreamed->GetNumberOfElements(); i-- > 0;) {
        PeerConnection* connection = m_pStreamed->GetElementAt(i)->GetPeerConnection();
        if (!connections->ContainsElement(connection)) RemoveStreamedPeerConnection(connection);
    }
    for (uint32_t i = 0; i < connections->GetNumberOfElements(); ++i)
        if (FindStreamed(connections->GetElementAt(i)) < 0) AddStreamedPeerConnection(connections->GetElementAt(i));
}

void GameSetupConcrete::ClearStreamedPeerConnectionList() {
    m_DebugClient.Print(2, "GameSetupConcrete::ClearStreamedPeerConnectionList");
    if (m_pStreamed == nullptr) return;
    for (uint32_t i = 0; i < m_pStreamed->GetNumberOfElements(); ++i) {
        PeerConnectionStreamed* streamed = m_pStreamed->GetElementAt(i);
        if (streamed->HasStream(kStreamIdentifier)) streamed->DestroyStream(kStreamIdentifier);
        streamed->RemoveObserver(this);
    }
    m_pStreamed->RemoveAllElements();
}

// Gives the length of the sender's name before the '|', or -1 if this is not a framed message.
// "Ann|hi" gives 3, and an empty name before the '|' gives 0, which is valid.
int32_t GameSetupConcrete::FramedSenderLength(const char* text, uint32_t length) {
    if (text == nullptr) return -1;
    // The sender's name as Frame writes it: printable, at most kMaxSenderName.
    for (uint32_t i = 0; i < length && i <= kMaxSenderName; ++i) {
        if (text[i] == '|') return int32_t(i);
        if (text[i] < 0x20 || text[i] > 0x7E) return -1;
    }
    return -1;
}

// Writes name, '|' and payload, and returns the total length, or 0 on failure. Login name "Ann"
// with 5 bytes of payload gives a header of 4 and a result of 9. The smallest valid frame is a
// lone '|', so 0 always means failure.
uint32_t GameSetupConcrete::Frame(const void* data, uint32_t size, char (&out)[kMaxFramedMessage]) {
    UserLocal* local = GetUserLocal();
    const int header = snprintf(out, sizeof(out), "%s%c", local != nullptr ? local->GetLoginName() : "", '|');
    const uint32_t headerSize = header > 0 ? uint32_t(header) : 0;
    // snprintf returns the length it wanted, even when it had to cut the text, so the first test
    // catches a name that did not fit. It must come first: the subtraction in the second is
    // unsigned and would wrap.
    if (headerSize >= kMaxFramedMessage || size >= kMaxFramedMessage - headerSize || (size > 0 && data == nullptr)) {
        QUIB_FAIL("false", "Message too long, must be less than %d", int(kMaxFramedMessage) - int(headerSize));
        return 0;
    }
    // The payload overwrites the terminator that snprintf left, so the frame is not a C string.
    // Readers must use the returned length, as the debug prints do.
    if (size > 0) memcpy(out + headerSize, data, size);
    return headerSize + size;
}

void GameSetupConcrete::SendMessage(int32_t type, const void* data, uint32_t size) {
    char framed[kMaxFramedMessage];
    const uint32_t length = Frame(data, size, framed);
    if (length == 0) return;
    RefPtr<List<PeerConnectionStreamed>> streamed = m_pStreamed;  // a send may change the list
    for (uint32_t i = 0; i < streamed->GetNumberOfElements(); ++i) {
        PeerConnectionStreamed* connection = streamed->GetElementAt(i);
        m_DebugClient.Print(2, "GameSetupConcrete::SendMessage: Sending to %s(%u) [%.*s]\n",
                            NameOf(connection->GetPeerConnection()), i, int(length), framed);
        connection->SendStreamMessage(kStreamIdentifier, type, framed, length);
    }
}

void GameSetupConcrete::SendMessageToPeer(const char* name, int32_t type, const void* data, uint32_t size) {
    // In this mode the name is not used and the message goes to every stream. The frame carries
    // the sender's name but not the addressee's.
    if (IsRebroadcasterMode()) {
        SendMessage(type, data, size);
        return;
    }
    char framed[kMaxFramedMessage];
    const uint32_t length = Frame(data, size, framed);
    if (length == 0) return;
    for (uint32_t i = 0; i < m_pStreamed->GetNumberOfElements(); ++i) {
        PeerConnectionStreamed* connection = m_pStreamed->GetElementAt(i);
        // Only the first stream with a matching name gets the message. If none matches, nothing is
        // sent and the caller is not told.
        if (!Facade::IsSameUser(NameOf(connection->GetPeerConnection()), name)) continue;
        m_DebugClient.Print(2, "GameSetupConcrete::SendMessageToPeer: Sending to %s(%u) [%.*s]\n", name, i,
                            int(length), framed);
        connection->SendStreamMessage(kStreamIdentifier, type, framed, length);
        return;
    }
}

void GameSetupConcrete::StreamMessageReceived(PeerConnectionStreamed* streamed, int32_t subChannel, uint32_t identifier,
                                              int32_t kind, const void* data, uint32_t length) {
    if (identifier != kStreamIdentifier) return;
    const char* text = static_cast<const char*>(data);
    const int32_t framed = FramedSenderLength(text, length);
    if (framed < 0) {
        // Not a set-up message: the peer's match, which started first, uses
        // the same stream; the match's own stream reads it once made.
        if (streamed != nullptr) streamed->KeepForALaterStream(identifier, subChannel, kind, data, length);
        return;
    }
    const uint32_t nameLength = uint32_t(framed);
    // Zero-filled and one longer than the longest name FramedSenderLength accepts, so the copied
    // name is always terminated.
    char sender[kMaxSenderName + 1] = {};
    memcpy(sender, text, nameLength);
    // Points into the received data, without a copy or a terminator. Observers must go by the
    // length. For "Ann|hi" of 6 bytes, the payload starts at offset 4 and is 2 long.
    const char* payload = text + nameLength + 1;
    const uint32_t payloadLength = length - nameLength - 1;
    Notify("GameSetupMessageReceived", [&](GameSetupObserver* o) {
        o->GameSetupMessageReceived(sender, kind, payload, payloadLength);
    });
}

Operation* GameSetupConcrete::SendChat(const char* text, GameSetupChatCallback* callback, uint32_t flags) {
    if (!QUIB_CHECK_AS(text != NULL, "pChatMessage != NULL", "pChatMessage is NULL.")) return nullptr;
    if (!QUIB_CHECK_AS(callback != NULL, "pCallback != NULL", "pCallback cannot be NULL.")) return nullptr;
    // A set m_pCallback marks a chat message under way. It is cleared by the result or by
    // Shutdown, and until then a second message is refused and its callback is not kept.
    if (!QUIB_CHECK_AS(m_pCallback == NULL, "m_pCallback == NULL", "Attempt to send 2 messages at the same time."))
        return nullptr;
    // Stored before the send starts, so that a failure reported from within Start already finds
    // the callback to tell.
    m_pCallback = callback;
    DictionaryConcrete request(1400, m_pMemory);
    request.SetFlags("ATTR", flags);
    request.SetString("TEXT", text);
    RefPtr<ChatSendRequest> send = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) ChatSendRequest(this));
    send->Start(request.GetData());
    // Without an operation it goes when this returns, and its reply with it.
    if (send->GetOperation() != nullptr) m_pChatRequest = send;
    return send->GetOperation();
}

// The two words differ only in 0x4000, which is set when flag is false: 0x88 against 0x4088.
Operation* GameSetupConcrete::SendChatMessage(const char* text, GameSetupChatCallback* callback, bool flag) {
    return SendChat(text, callback, flag ? 0x88u : 0x4088u);
}

// Again flag false adds 0x4000, but here 0x10000 replaces the 0x8 of SendChatMessage. No operation
// is returned, so the callback is the only way to learn the result.
void GameSetupConcrete::SendChatMessageEx(const char* text, GameSetupChatCallback* callback, bool flag) {
    SendChat(text, callback, flag ? 0x10080u : 0x14080u);
}

// Takes the results of two kinds of send: chat messages and the ready requests that go through
// SendMessage. A set m_pCallback means chat, so the two must not run at the same time.
void GameSetupConcrete::ChatSendFinished(bool success) {
    if (m_pCallback != nullptr) {
        QUIB_CHECK_AS(m_pSendPrivateMessageOperation == NULL, "m_pSendPrivateMessageOperation == NULL",
                      "No support for both chat messages and presence updates at the same time.");
        // Both members are cleared before the callback runs, so it can send the next chat message
        // from inside the call without being refused.
        GameSetupChatCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        m_pChatRequest = nullptr;
        if (success)
            callback->ChatMessageSent();
        else
            callback->ChatMessageFailed();
        return;
    }
    QUIB_CHECK_AS(m_pSendPrivateMessageOperation != NULL, "pObject != NULL", kNullObjectMessage);
    m_pSendPrivateMessageOperation = nullptr;
}

void GameSetupConcrete::UserMessageSent() { ChatSendFinished(true); }
void GameSetupConcrete::UserMessageFailed(int32_t) { ChatSendFinished(false); }

void GameSetupConcrete::CancelReadyRequest() {
    // Held while it is cancelled: its failure is the result that drops it.
    RefPtr<Operation> request = m_pSendPrivateMessageOperation;
    if (request != nullptr) request->Cancel();
    m_pSendPrivateMessageOperation = nullptr;
}

void GameSetupConcrete::SendReadyRequests() {
    FillUserList(m_pUserList);
    UserLocal* local = GetUserLocal();
    List<GameSetupUser>* users = m_pUserList->GetList();
    for (uint32_t i = 0; i < users->GetNumberOfElements(); ++i) {
        GameUser* player = users->GetElementAt(i)->GetGameUser();
        // The local user is left out by name, since the request is meant for the others. A player
        // without a User has no one to send to and is passed over.
        if (player == nullptr || (local != nullptr && local->IsSameName(player->GetName()))) continue;
        User* user = player->GetUser();
        if (user == nullptr) continue;
        CancelReadyRequest();
        m_pSendPrivateMessageOperation = user->SendMessage(kReadyRequest, "", this);
    }
}

void GameSetupConcrete::LobbyMessageReceived(uint32_t type, const char* text) {
    // Without a current session a request has no game to refer to, so it is dropped before any of
    // its text is read.
    if (type != kPlusMsg || CurrentSession() == nullptr || text == nullptr) return;
    if ((pellnet::ReadWireFlags(TagFieldFind(text, "F"), 0) & kIgnoredMessageFlag) != 0) return;
    GameSetupUser* local = LocalSetupUser();
    // A user in state 0 has no ready state to give up, so the request changes nothing. In state 1
    // or 2 the observers are asked to take it back.
    if (local == nullptr || local->GetRTPState() == 0) return;
    char body[1029] = {};
    // The T field holds tag-field text of its own, so it is copied out first and then searched for
    // TYPE.
    TagFieldGetString(TagFieldFind(text, "T"), body, sizeof(body), "");
    if (pellnet::ReadWireValue(TagFieldFind(body, "TYPE"), 0) != kReadyRequest) return;
    Notify("GameSetupSetRTPState", [](GameSetupObserver* o) { o->GameSetupSetRTPState(false); });
}

Operation* GameSetupConcrete::UpdateGameParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) {
    // The requests go out ahead of the update, so that the other players are asked to give up
    // their ready state, which was given for the old parameters.
    SendReadyRequests();
    GameSessionConcrete* session = CurrentSession();
    return session != nullptr ? session->UpdateParameters(parameters, callback) : nullptr;
}

Operation* GameSetupConcrete::UpdateReadyState(GameSessionUpdateCallback* callback) {
    GameSessionConcrete* session = CurrentSession();
    GameSetupUser* local = LocalSetupUser();
    GameUser* player = local != nullptr ? local->GetGameUser() : nullptr;
    // A player found here also proves that m_pLocalUser is set, which the lines below use without
    // a further check.
    if (session == nullptr || player == nullptr) return nullptr;
    Dictionary* current = player->GetPlayerParameters();
    const uint32_t size = (current != nullptr ? current->GetSize() : 0) + 300;
    RefPtr<DictionaryConcrete> parameters =
        AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) DictionaryConcrete(size, m_pMemory));
    const bool oneOnOne = session->HasSystemFlag3();
    if (!oneOnOne) m_pLocalUser->ClearCachedParameters();
    // Not ready gives 0, ready with links still open gives 1, and ready with all peers connected
    // gives 2. UpdateCanStartGame accepts only 2.
    const int32_t ready = !m_pLocalUser->IsReady() ? 0 : (AreAllPeersConnected() ? 2 : 1);
    parameters->SetInteger("O_RTP", ready);
    parameters->SetInteger("O_PRESENCE", m_pLocalUser->GetPresenceWord());
    // In these sessions a pending request goes out together with the ready state. The flag is
    // cleared straight after, so the next update does not send it again.
    if (oneOnOne && m_pLocalUser->IsRequestPending()) {
        SendReadyRequests();
        m_pLocalUser->SetRequestPending(false);
    }
    return session->UpdateUserParameters(parameters, callback);
}

// The operation goes to the caller and is not kept in m_pKickUserOperation, so Shutdown does not
// cancel it. Without a player nothing is sent and the callback hears nothing.
Operation* GameSetupConcrete::KickPeer(GameSetupUser* user, GameUserKickCallback* callback) {
    GameUser* player = user != nullptr ? user->GetGameUser() : nullptr;
    m_DebugClient.Print(1, "GameSetupConcrete::KickPeer pGameSetupUser:%p(%s)", static_cast<void*>(user),
                        player != nullptr ? player->GetName() : "NULL");
    return player != nullptr ? player->Kick(callback) : nullptr;
}

// Unlike the leave in FireLeaveGameAlert, this one raises no alert and is not held for Shutdown;
// its result goes to the caller's callback.
Operation* GameSetupConcrete::LeaveGame(GameSessionLeaveCallback* callback) {
    m_DebugClient.Print(1, "GameSetupConcrete::LeaveGame");
    GameSessionConcrete* session = CurrentSession();
    return session != nullptr ? session->LeaveGame(callback) : nullptr;
}

// Only asks the session to start. The move into the game happens in GameSessionStarted, when the
// start is reported. Null means there was no session and the callback will not be called.
Operation* GameSetupConcrete::StartGame(GameSessionStartCallback* callback) {
    GameSessionConcrete* session = CurrentSession();
    return session != nullptr ? session->StartGame(callback) : nullptr;
}

}  // namespace Quib
