// The peer connection manager. Its connection API lives from the first
// time the SDK reaches Suspended until the manager goes; game connections
// follow the current game, voice connections are on from the start.
#include "quib/game/peer/peer_connection_manager.h"

#include <cstdio>
#include <cstring>

#include "pellnet/lobbyapi.h"
#include "pellnet/memgroup.h"
#include "pellnet/voip.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/online_tracker.h"
#include "quib/game/session/peer_idle.h"

namespace Quib {

// Creates the connection API, turns its events into peer connections and voice users, and tells
// the session observers what changed. Crossing into SDK state 5 starts the API, crossing into 6
// begins the watch on game sessions, and a joined or changed current session switches on the game
// type bit. From then on OnConnApiEvent routes events to HandleGame and HandleVoice, which add to
// and remove from the lists. Lost peers pass through UnregisterConnection into a second list, kept
// for a match about to start, and Disconnect empties everything. The lists exist only once
// StartConnApi has succeeded, hence the null tests.
RecentPeers PeerConnectionManagerConcrete::s_RecentPeers;

namespace {

constexpr uint32_t kType = MakeFourCharId('t', 'y', 'p', 'e');
constexpr int32_t kDefaultPeerTimeout = 10000;
constexpr int32_t kVoicePort = 6000;

const CoreGameParametersServer* ServerParameters() {
    CoreGameParameters* parameters = GetCoreGameParameters();
    return parameters != nullptr ? &parameters->m_Server : nullptr;
}

// A maximum of zero counts as unset and gives 2. The result sizes the API and the three lists, and
// caps how many departed connections are kept.
uint32_t MaximumPlayers() {
    const CoreGameParametersServer* server = ServerParameters();
    return server != nullptr && server->m_uGameParametersMaxPlayers > 0 ? server->m_uGameParametersMaxPlayers : 2;
}

// Never returns null, so callers can pass the result straight to a name comparison or to the API.
const char* LocalPersona() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    const char* persona = facade != nullptr ? facade->GetPersona() : nullptr;
    return persona != nullptr ? persona : "";
}

bool IsLocalPersona(const char* name) { return Facade::IsSameUser(name, LocalPersona()); }

}  // namespace

PeerConnectionManagerConcrete* GetPeerConnectionManagerConcrete() {
    Facade* facade = Facade::GetInstance();
    Module* module = facade != nullptr ? facade->GetPeerConnectionManager() : nullptr;
    // Checked: a group may hold another module in its place (a stand-in).
    return dynamic_cast<PeerConnectionManagerConcrete*>(module);
}

namespace {

// The hook is a plain function without a context, so the manager is found through the facade at
// the moment of the call. If there is none, the session is not handed over.
void HandOver(GameSessionConcrete* session) {
    if (PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete()) peers->CreatePersistentGameSession(session);
}

}  // namespace

PeerConnectionManagerConcrete::PeerConnectionManagerConcrete(MemoryStrategy* memory)
    : PeerConnectionManager(memory), m_pMemory(memory) {
    // The destructor takes back both this registration and the hand-over hook, so neither leads to
    // a manager that is gone.
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
    SetPersistentSessionHandOver(&HandOver);
}

// Copies the session for the match and then points every connection at the copy's users, matched
// by name, because the lobby's own user objects do not last through the match.
void PeerConnectionManagerConcrete::CreatePersistentGameSession(GameSessionConcrete* session) {
    if (session == nullptr) return;
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    // Assigned before the loops, since FindPersistentUser searches the user list of m_pPersistent.
    m_pPersistent = AutoRelease(new (__FILE__, __LINE__, 0, persistent)
                                    GameSessionPersistentConcrete(*session, session->GetMatchRecord(), persistent));
    for (uint32_t c = 0; m_PeerConnections != nullptr && c < m_PeerConnections->GetNumberOfElements(); ++c) {
        auto* connection = static_cast<PeerConnectionConcrete*>(m_PeerConnections->GetElementAt(c));
        GameUser* match = FindPersistentUser(connection);
        // A connection that matches no player, such as one to the rebroadcaster, whose user
        // carries only the server's name, is given the host's user instead.
        if (match == nullptr && m_pPersistent->GetHostUser() != nullptr) {
            match = m_pPersistent->GetHostUser();
            PrintText("PeerConnectionManagerConcrete::CreatePersistentGameSession updating m_pGameUser to %s", match->GetName());
        }
        if (match == nullptr) QUIB_WARN("false", "Couldn't find the user in the persistent game session???");
        // Set even when nothing was found: a null user is preferred to one that belongs to the
        // lobby session.
        connection->SetGameUser(match);
    }
    // A peer of the match that went a moment before it started is named by
    // its user in the match's session; one that is no player of it is no
    // departure from it.
    for (uint32_t c = m_DepartedConnections != nullptr ? m_DepartedConnections->GetNumberOfElements() : 0; c-- > 0;) {
        auto* connection = static_cast<PeerConnectionConcrete*>(m_DepartedConnections->GetElementAt(c));
        if (GameUser* match = FindPersistentUser(connection)) {
            connection->SetGameUser(match);
            continue;
        }
        // Frees the distribution handle at once, even if someone else still holds a reference to
        // the connection.
        connection->Cleanup();
        // The loop counts down because a removal shifts the later entries: with three entries,
        // removing index 2 leaves 1 and 0 in place for the next passes.
        m_DepartedConnections->RemoveElementAt(c);
    }
}

// Compares by name, as the connection's user and the copy's user are different objects. The search
// does not stop at a match, so of two equal names the last one wins. Without a persistent session
// the result is null.
GameUser* PeerConnectionManagerConcrete::FindPersistentUser(PeerConnection* connection) {
    List<GameUser>* users = m_pPersistent != nullptr ? m_pPersistent->GetUserList() : nullptr;
    const char* name = connection->GetGameUser() != nullptr ? connection->GetGameUser()->GetName() : "";
    GameUser* match = nullptr;
    for (uint32_t u = 0; users != nullptr && u < users->GetNumberOfElements(); ++u)
        if (Facade::IsSameUser(users->GetElementAt(u)->GetName(), name)) match = users->GetElementAt(u);
    return match;
}

PeerConnectionManagerConcrete::~PeerConnectionManagerConcrete() {
    // The registrations go first, so that no state or session event reaches a manager that is
    // being taken down.
    if (Facade* facade = Facade::GetInstance()) facade->RemoveStateObserver(this);
    SetPersistentSessionHandOver(nullptr);
    if (m_bObservingSessions) {
        if (GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete()) sessions->RemoveObserver(this);
    }
    // Runs while the API still exists, because it releases the distribution handles on the
    // clients' links and clears the type bits through the API.
    Disconnect(0);
    if (m_pConnApi != nullptr) {
        // The shared handle is cleared only if it is still this manager's, so a handle set by
        // another owner stays.
        if (GetGameConnApi() == m_pConnApi) SetGameConnApi(nullptr);
        ConnApiDestroy(m_pConnApi);
        m_pConnApi = nullptr;
    }
}

// Acts on crossings, not on exact states, so a jump over several states still counts: going from 3
// to 6 starts the API here, and StateChanged then begins the observation. Going from 6 to 4 ends
// the observation but leaves the API alive.
void PeerConnectionManagerConcrete::StateChanging(int32_t oldState, int32_t newState) {
    if (newState < 6 && oldState > 5 && m_bObservingSessions) {
        if (GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete()) sessions->RemoveObserver(this);
        m_bObservingSessions = false;
    }
    if (newState > 4 && oldState < 5) StartConnApi();
}

// Observation begins only after the change. If no session manager is found the flag stays false,
// and the next crossing into 6 tries again.
void PeerConnectionManagerConcrete::StateChanged(int32_t oldState, int32_t newState) {
    if (newState >= 6 && oldState <= 5 && !m_bObservingSessions) {
        if (GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete()) {
            sessions->AddObserver(this);
            m_bObservingSessions = true;
        }
        // The copy belonged to the last match; from here on users are looked up in the lobby's
        // current session again.
        m_pPersistent = nullptr;
    }
}

// Creation happens once, but going online and the settings below run at each crossing into state
// 5, with the persona and lobby data of that moment.
void PeerConnectionManagerConcrete::StartConnApi() {
    const CoreGameParametersServer* server = ServerParameters();
    const int32_t gamePort = server != nullptr ? int32_t(server->m_uGameParametersGamePort) : 0;
    if (m_pConnApi == nullptr) {
        PellMemGroupEnter(uint32_t(MakeFourCharId('m', 'p', 'e', 'r')));
        m_pConnApi = ConnApiCreate(gamePort, int32_t(MaximumPlayers()), &OnConnApiEvent, this);
        // Left before the result is tested, so that the memory group is closed on failure too.
        PellMemGroupLeave();
        // After a failure the pointer and the lists stay null, and the next crossing into state 5
        // tries again.
        if (m_pConnApi == nullptr) return;
        // The lists live and die with the API pointer, so a first creation must find them unset.
        QUIB_CHECK(m_PeerConnections == NULL, "PeerConnection list should not have been created yet");
        QUIB_CHECK(m_VoiceUsers == NULL, "VoiceUser list should not have been created yet");
        m_PeerConnections = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory)
                                            List<PeerConnection>(MaximumPlayers(), m_pMemory));
        m_DepartedConnections = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory)
                                                List<PeerConnection>(MaximumPlayers(), m_pMemory));
        m_VoiceUsers = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) List<VoiceUser>(MaximumPlayers(), m_pMemory));
        // Published last, when the lists that the event handlers fill are in place.
        SetGameConnApi(m_pConnApi);
    }
    char part[36] = {};
    // Both start zeroed, so ConnApiOnline reads defined bytes even when there is no lobby handle.
    LobbyUserT self{};
    if (LobbyApiRefT* lobby = GetLobbyHandle()) {
        LobbyApiStatus(lobby, MakeFourCharId('p', 'a', 'r', 't'), part, sizeof(part));
        LobbyApiStatus(lobby, MakeFourCharId('s', 'e', 'l', 'f'), &self, sizeof(self));
    }
    ConnApiOnline(m_pConnApi, part, LocalPersona(), self.aMachineAddr);
    ConnApiControl(m_pConnApi, MakeFourCharId('v', 'o', 'i', 'p'), MakeFourCharId('m', 'i', 'c', 'r'), 1, nullptr);
    // Written outright and not through SetType, so that only the voice bit is on at the start; the
    // game bit follows with a session.
    ConnApiControl(m_pConnApi, kType, CONNAPI_TYPE_VOIP, 0, nullptr);
    ConnApiControl(m_pConnApi, MakeFourCharId('r', 'c', 'b', 'k'), 1, 0, nullptr);
    ConnApiControl(m_pConnApi, MakeFourCharId('l', 'b', 'u', 'f'),
                   server != nullptr ? int32_t(server->m_uGameParametersPeerConnectionBufferSize) : 4096, 0, nullptr);
    // The default holds when the facade or its dictionary is missing; otherwise PEERTIMEOUT from
    // the configuration replaces it, if given.
    int32_t timeout = kDefaultPeerTimeout;
    if (Facade* facade = Facade::GetInstance())
        if (Dictionary* configuration = facade->GetDictionaryCollection())
            timeout = configuration->GetInteger("PEERTIMEOUT", kDefaultPeerTimeout);
    ConnApiControl(m_pConnApi, MakeFourCharId('t', 'i', 'm', 'e'), timeout, 0, nullptr);
    CoreGameParameters* parameters = GetCoreGameParameters();
    ConnApiControl(m_pConnApi, MakeFourCharId('p', 'e', 'e', 'r'),
                   parameters != nullptr ? parameters->m_Client.m_eGameSetupPeerConnectionMethod : 0, 0, nullptr);
}

// The API's type bits are the one record of whether the game part is on: StartGameConnections sets
// the bit, Disconnect clears it, and the departure and voice code reads it here.
bool PeerConnectionManagerConcrete::IsGameConnectionActive() {
    return m_pConnApi != nullptr && (ConnApiStatus(m_pConnApi, kType, nullptr, 0) & CONNAPI_TYPE_GAME) != 0;
}

bool PeerConnectionManagerConcrete::IsIdle() {
    return m_pConnApi != nullptr && ConnApiStatus(m_pConnApi, MakeFourCharId('i', 'd', 'l', 'e'), nullptr, 0) != 0;
}

void PeerConnectionManagerConcrete::SetType(uint32_t bits, bool on) {
    if (m_pConnApi == nullptr) return;
    const int32_t type = ConnApiStatus(m_pConnApi, kType, nullptr, 0);
    // A negative status counts as no bits, so that an error code is never written back as a set of
    // types.
    const uint32_t current = type < 0 ? 0 : uint32_t(type);
    // Changes only the given bits. With current 0b10 and bits 0b01, switching on writes 0b11;
    // switching off again writes 0b10.
    ConnApiControl(m_pConnApi, kType, int32_t(on ? current | bits : current & ~bits), 0, nullptr);
}

void PeerConnectionManagerConcrete::StartGameConnections(GameSession* session) {
    if (!QUIB_CHECK(session != NULL, "Game session is NULL")) return;
    // Makes repeated calls harmless: a join and each later change of the session both come here,
    // and only the first does the work.
    if (IsGameConnectionActive()) return;
    if (VoipRefT* voip = VoipGetRef()) {
        // The conversion of -1 gives a mask with all 32 bits set; Disconnect sets both masks back
        // to 0.
        VoipMicrophone(voip, uint32_t(-1));
        VoipSpeaker(voip, uint32_t(-1));
    }
    SetType(CONNAPI_TYPE_GAME, true);
}

// Reports each player other than the local one to telemetry, then starts the game connections. A
// null session reports nobody and is refused in StartGameConnections.
void PeerConnectionManagerConcrete::GameSessionJoined(GameSession* session) {
    List<GameUser>* users = session != nullptr ? session->GetUserList() : nullptr;
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i) {
        const char* name = users->GetElementAt(i)->GetName();
        if (IsLocalPersona(name)) continue;
        char cut[16] = {};
        // Keeps the first 15 characters and always terminates, so a name of 20 characters is
        // logged without its last 5.
        snprintf(cut, sizeof cut, "%s", name);
        LogTelemetryEvent(MakeFourCharId('P', 'E', 'E', 'R'), MakeFourCharId('S', 'U', 'C', 'C'), cut);
    }
    if (VoipRefT* voip = VoipGetRef())
        if (VoipStatus(voip, MakeFourCharId('h', 's', 'e', 't'), 0) > 0)
            LogTelemetryEvent(MakeFourCharId('H', 'D', 'W', 'R'), MakeFourCharId('V', 'O', 'I', 'P'), "Enabled");
    StartGameConnections(session);
}

void PeerConnectionManagerConcrete::GameSessionChanged(GameSessionSummary* summary) {
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    // Changes of other sessions in the lobby are ignored; for the current one this starts the
    // connections if the join did not.
    if (sessions != nullptr && sessions->IsCurrentGameSession(summary))
        StartGameConnections(sessions->GetCurrentGameSession());
}

void PeerConnectionManagerConcrete::GameSessionDeleted(GameSessionSummary* summary) {
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    // Ends the connections when the current session is deleted. If GameSessionLeft follows, it
    // finds the game bit cleared and returns at once.
    if (sessions != nullptr && sessions->IsCurrentGameSession(summary) && IsGameConnectionActive()) Disconnect(0);
}

void PeerConnectionManagerConcrete::GameSessionLeft(GameSession*, int32_t reason) {
    if (!IsGameConnectionActive()) return;
    LogTelemetryEvent(MakeFourCharId('P', 'E', 'E', 'R'), MakeFourCharId('T', 'E', 'R', 'M'), "UsrExit");
    // The reason is turned round: leaving with 0 disconnects with 1, and leaving with anything
    // else disconnects with 0.
    Disconnect(reason == 0 ? 1 : 0);
    OnlineTracker* tracker = OnlineTracker::Get();
    tracker->OnlineGameEnded();
    if (tracker->IsLevelEnabled(3, 0, 0)) tracker->Printf("\n::: OnlineGame Ended :::\n");
}

void PeerConnectionManagerConcrete::GameSessionStarted(GameSession*) {
    // Pairs the start with its end: Disconnect announces PeerConnectGameSessionEnded only while
    // this flag is set.
    m_bGameSessionStarted = true;
    Notify("PeerConnectGameSessionStarted", [](PeerConnectSessionObserver* o) { o->PeerConnectGameSessionStarted(); });
}

void PeerConnectionManagerConcrete::OnConnApiEvent(ConnApiRefT*, const ConnApiCbInfoT* info, void* context) {
    auto* self = static_cast<PeerConnectionManagerConcrete*>(context);
    if (self == nullptr || info == nullptr) return;
    // An observer may let go of the last other reference during a notification; this one keeps the
    // manager alive until the callback returns.
    RefPtr<PeerConnectionManagerConcrete> hold = self;
    switch (info->eType) {
    case CONNAPI_CBTYPE_GAMEEVENT: self->HandleGame(*info); break;
    case CONNAPI_CBTYPE_VOIPEVENT: self->HandleVoice(*info); break;
    case CONNAPI_CBTYPE_OTHER: break;
    default: QUIB_FAIL("false", "Unknown event type."); break;
    }
    // Asked after every event, whatever its type, so observers can hear it more than once while
    // all peers stay connected and must bear the repetition.
    if (self->AreAllPeersInState(CONNAPI_STATUS_ACTV, true))
        self->Notify("PeerConnectAllPeersConnected", [](PeerConnectSessionObserver* o) { o->PeerConnectAllPeersConnected(); });
}

void PeerConnectionManagerConcrete::HandleGame(const ConnApiCbInfoT& info) {
    PrintText("PeerConnectionManagerConcrete::HandleConnApiGameCallback eOldStatus:%d eNewStatus:%d", info.eOldStatus,
              info.eNewStatus);
    if (info.eNewStatus == CONNAPI_STATUS_INIT) {
        Notify("PeerConnectConnectionStarted", [](PeerConnectSessionObserver* o) { o->PeerConnectConnectionStarted(); });
        return;
    }
    const ConnApiClientListT* list = ConnApiGetClientList(m_pConnApi);
    // The index comes with the event, and the list may no longer reach that far.
    if (list == nullptr || info.iClientIndex < 0 || info.iClientIndex >= list->iNumClients) return;
    char name[sizeof(list->Clients[0].strName)] = {};
    // A copy, as the list entry can change while observers run. The last byte stays zero, which
    // ends a name that fills the whole field.
    memcpy(name, list->Clients[info.iClientIndex].strName, sizeof(name) - 1);
    // In rebroadcaster mode the name is not looked at and the single connection, if there is one,
    // is returned. The reference keeps it alive through the removal below.
    RefPtr<PeerConnection> existing = GetPeerConnection(name);
    if (info.eNewStatus == CONNAPI_STATUS_ACTV && info.eOldStatus != CONNAPI_STATUS_ACTV) {
        // A peer that is already registered keeps its connection; a second one would split its
        // streams and observers.
        if (existing != nullptr) return;
        PrintText("PeerConnectionManagerConcrete::HandleConnApiGameCallback: Connection from: %s", name);
        // The link starts anew: what the peer's last connection left is not this one's.
        ForgetDepartedConnections(name);
        // The rebroadcaster is no player of the session: a user that carries only its name.
        RefPtr<GameUser> serverUser;
        if (IsRebroadcasterMode()) {
            char shortName[16] = {};
            snprintf(shortName, sizeof shortName, "%.15s", name);
            MemoryStrategy* state = GetStateMemoryStrategy();
            serverUser = AutoRelease(new (__FILE__, __LINE__, 0, state) GameUserConcrete(shortName, state));
        }
        // In ordinary mode the user comes from the session by the client's name and may be null if
        // no player matches. The connection is made all the same, but GetPeerConnection cannot
        // find it by name until it has a user.
        GameUser* user = serverUser != nullptr ? serverUser.Get()
                                               : GetGameUserFromClientList(uint32_t(info.iClientIndex));
        // The connection object comes from the persistent strategy, as it lives on into the match,
        // where CreatePersistentGameSession gives it a new user. Its observer list uses the
        // manager's strategy.
        RefPtr<PeerConnectionConcrete> connection = AutoRelease(
            new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy()) PeerConnectionConcrete(m_pConnApi, user, m_pMemory));
        // Registered before the notification, so that an observer can already find the connection
        // by name.
        RegisterConnection(connection);
        if (user != nullptr) {
            // The cast is unchecked: every user that gets here has to be a GameUserConcrete.
            auto* concrete = static_cast<GameUserConcrete*>(user);
            s_RecentPeers.Record(user->GetName(), concrete->GetEntryText());
        }
        PeerConnection* made = connection;
        Notify("PeerConnectGameSuccess", [&](PeerConnectSessionObserver* o) { o->PeerConnectGameSuccess(made); });
        return;
    }
    // Only the step into a status counts. An event from FAIL to FAIL is neither failed nor lost
    // and ends at the return below.
    const bool failed = info.eNewStatus == CONNAPI_STATUS_FAIL && info.eOldStatus != CONNAPI_STATUS_FAIL;
    const bool lost = info.eNewStatus == CONNAPI_STATUS_DISC && info.eOldStatus != CONNAPI_STATUS_DISC;
    if (!failed && !lost) return;
    // A failed status of the rebroadcaster keeps its single connection.
    const bool keep = failed && IsRebroadcasterMode() && m_PeerConnections != nullptr &&
                      m_PeerConnections->GetNumberOfElements() == 1;
    // A connection that failed before it was ever active has no entry here, so nothing is removed
    // and no departure is announced for it.
    if (existing != nullptr && !keep) UnregisterConnection(existing, 0);
    // Announced only when no game peer is in another state: with one peer failed and a second one
    // active, observers hear nothing here.
    if (AreAllPeersInState(CONNAPI_STATUS_FAIL, false))
        Notify("PeerConnectGameFailed", [](PeerConnectSessionObserver* o) { o->PeerConnectGameFailed(); });
}

void PeerConnectionManagerConcrete::HandleVoice(const ConnApiCbInfoT& info) {
    PrintText("PeerConnectionManagerConcrete::HandleConnApiVoiceCallback eOldStatus:%d eNewStatus:%d", info.eOldStatus,
              info.eNewStatus);
    if (info.eNewStatus == CONNAPI_STATUS_INIT) {
        Notify("PeerConnectConnectionStarted", [](PeerConnectSessionObserver* o) { o->PeerConnectConnectionStarted(); });
        return;
    }
    const ConnApiClientListT* list = ConnApiGetClientList(m_pConnApi);
    if (list == nullptr || m_VoiceUsers == nullptr || info.iClientIndex < 0 || info.iClientIndex >= list->iNumClients)
        return;
    const ConnApiClientT& client = list->Clients[info.iClientIndex];
    if (info.eNewStatus == CONNAPI_STATUS_ACTV && info.eOldStatus != CONNAPI_STATUS_ACTV) {
        char name[sizeof(client.strName)] = {};
        memcpy(name, client.strName, sizeof(name) - 1);
        // A client that already has a voice user is not added twice, and no second success is
        // announced.
        if (GetVoiceUser(name) != nullptr) return;
        RefPtr<VoiceUserConcrete> user =
            AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) VoiceUserConcrete(name, client.iVoipChannel));
        // The local user goes in ahead of the first remote one, so the list reads local, first
        // peer, second peer and so on, and is never filled while nobody else is there.
        if (m_VoiceUsers->GetNumberOfElements() == 0) {
            RefPtr<VoiceUserConcrete> local = AutoRelease(
                new (__FILE__, __LINE__, 0, m_pMemory) VoiceUserConcrete(LocalPersona(), VOICE_CHANNEL_LOCAL));
            m_VoiceUsers->AddElement(local);
        }
        if (!m_VoiceUsers->ContainsElement(user)) m_VoiceUsers->AddElement(user);
        Notify("PeerConnectVoiceSuccess", [](PeerConnectSessionObserver* o) { o->PeerConnectVoiceSuccess(); });
        return;
    }
    if (info.eNewStatus == CONNAPI_STATUS_FAIL && info.eOldStatus != CONNAPI_STATUS_FAIL) {
        // Held by reference, because the removal below may drop the list's reference, and the
        // pointer is tested once more after it.
        RefPtr<VoiceUser> user = GetVoiceUserFromClientList(uint32_t(info.iClientIndex));
        // During a game only this peer's voice is lost and the game connections go on. Without a
        // game, voice was all there was, so everything is ended.
        if (IsGameConnectionActive()) RemoveVoiceUser(user);
        else Disconnect(0);
        // Without a voice user the connection never came up, which is a failure; with one, it was
        // a working connection that ended, and RemoveVoiceUser reports that if no game is active.
        if (user == nullptr)
            Notify("PeerConnectVoiceFailed", [](PeerConnectSessionObserver* o) { o->PeerConnectVoiceFailed(); });
        return;
    }
    // A peer that left (said goodbye, fell silent or left the game) is no
    // longer in the voice chat: its voice user goes as its connection does.
    if (info.eNewStatus == CONNAPI_STATUS_DISC && info.eOldStatus != CONNAPI_STATUS_DISC) {
        RefPtr<VoiceUser> user = GetVoiceUserFromClientList(uint32_t(info.iClientIndex));
        // RemoveVoiceUser accepts null, so a peer that never reached the voice chat passes through
        // without effect.
        RemoveVoiceUser(user);
    }
}

// The same test that the peer connections make for themselves, so manager and connections switch
// to the server client together.
bool PeerConnectionManagerConcrete::IsRebroadcasterMode() {
    return m_pConnApi != nullptr && ConnApiStatus(m_pConnApi, MakeFourCharId('g', 's', 'm', 'd'), nullptr, 0) == 1;
}

// One client in another state is enough for false. With the local player, A active and B still
// connecting, the question for CONNAPI_STATUS_ACTV fails at B. Clients without the game flag are
// passed over, and withVoice adds the voice status to the test.
bool PeerConnectionManagerConcrete::AreAllPeersInState(int32_t state, bool withVoice) {
    if (m_pConnApi == nullptr) return false;
    if (IsRebroadcasterMode()) {
        // Only the server client counts; voice is not looked at.
        ConnApiClientT server{};
        if (ConnApiStatus(m_pConnApi, MakeFourCharId('g', 's', 'r', 'v'), &server, sizeof(server)) != 0) return false;
        const bool game = (ConnApiStatus(m_pConnApi, MakeFourCharId('t', 'y', 'p', 'e'), nullptr, 0) &
                           CONNAPI_TYPE_GAME) != 0;
        PrintText("PeerConnectionManagerConcrete::AreAllPeersInState[%s%s%s]: uGameStatus(%d) uVoipStatus(%d)",
                  server.strName, game ? "(Game)" : "", "", server.uGameStatus, server.uVoipStatus);
        return game && server.uGameStatus == state;
    }
    const ConnApiClientListT* list = ConnApiGetClientList(m_pConnApi);
    if (list == nullptr) return false;
    // A list with one entry holds no peer to speak of, so it gives false instead of being true for
    // want of a counterexample.
    bool result = list->iNumClients > 1;
    for (int32_t i = 0; i < list->iNumClients; ++i) {
        const ConnApiClientT& client = list->Clients[i];
        if (IsLocalPersona(client.strName)) continue;
        const bool game = (client.uFlags & CONNAPI_CLIENTFLAG_GAME) != 0;
        // Voice that has failed is left out, so a peer without working voice does not hold back
        // the all-connected notification.
        const bool voice = withVoice && game && (client.uFlags & CONNAPI_CLIENTFLAG_VOIP) != 0 &&
                           client.uVoipStatus != CONNAPI_STATUS_FAIL;
        PrintText("PeerConnectionManagerConcrete::AreAllPeersInState[%s(%d)%s%s]: uGameStatus(%d) uVoipStatus(%d)",
                  client.strName, i, game ? "(Game)" : "", voice ? "(Voip)" : "", client.uGameStatus, client.uVoipStatus);
        if ((game && client.uGameStatus != state) || (voice && client.uVoipStatus != state)) return false;
    }
    return result;
}

// Takes everything down in a fixed order: peers, kept departures, voice users, then the API and
// the audio masks, and last the end of the session. It may run when nothing is connected; the
// loops then do nothing.
void PeerConnectionManagerConcrete::Disconnect(int32_t reason) {
    PrintText("PeerConnectionManagerConcrete::Disconnect eReason:%d", reason);
    // UnregisterConnection takes the entry out before it notifies, so each pass shortens the list
    // even if an observer calls back in. While the game bit is set it also stores the connection
    // among the departed, which is why that list is emptied after this loop.
    while (m_PeerConnections != nullptr && m_PeerConnections->GetNumberOfElements() > 0)
        UnregisterConnection(m_PeerConnections->GetElementAt(m_PeerConnections->GetNumberOfElements() - 1), reason);
    // This side ends the game's connections: no match is left to hear them.
    ForgetDepartedConnections(nullptr);
    // After a game the game bit is still set here, so RemoveVoiceUser stays silent; with voice
    // alone, each removal is announced.
    while (m_VoiceUsers != nullptr && m_VoiceUsers->GetNumberOfElements() > 0)
        RemoveVoiceUser(m_VoiceUsers->GetElementAt(m_VoiceUsers->GetNumberOfElements() - 1));
    if (m_pConnApi != nullptr) {
        ConnApiDisconnect(m_pConnApi);
        // Cleared only now, because KeepDepartedConnection and RemoveVoiceUser read the bit in the
        // steps above. The voice bit is untouched, so voice connections stay enabled for the next
        // session.
        SetType(CONNAPI_TYPE_GAME, false);
        const CoreGameParametersServer* server = ServerParameters();
        ConnApiControl(m_pConnApi, MakeFourCharId('g', 'p', 'r', 't'),
                       server != nullptr ? int32_t(server->m_uGameParametersGamePort) : 0, 0, nullptr);
        ConnApiControl(m_pConnApi, MakeFourCharId('v', 'p', 'r', 't'), kVoicePort, 0, nullptr);
    }
    if (VoipRefT* voip = VoipGetRef()) {
        VoipMicrophone(voip, 0);
        VoipSpeaker(voip, 0);
    }
    if (m_bGameSessionStarted) {
        // Reset before the notification, so that an observer that calls Disconnect again does not
        // cause a second end.
        m_bGameSessionStarted = false;
        Notify("PeerConnectGameSessionEnded", [](PeerConnectSessionObserver* o) { o->PeerConnectGameSessionEnded(); });
    }
}

// Adding the same connection again has no effect, and without the lists, before StartConnApi has
// succeeded, nothing is stored.
void PeerConnectionManagerConcrete::RegisterConnection(PeerConnection* connection) {
    if (m_PeerConnections != nullptr && !m_PeerConnections->ContainsElement(connection))
        m_PeerConnections->AddElement(connection);
}

void PeerConnectionManagerConcrete::UnregisterConnection(PeerConnection* connection, int32_t reason) {
    if (connection == nullptr) return;
    // The list may hold the last reference, and the connection is still needed for the
    // notifications and the hand-over below.
    RefPtr<PeerConnection> hold = connection;
    // Removed first, so that an observer who looks the peer up during the notifications no longer
    // finds it.
    if (m_PeerConnections != nullptr) m_PeerConnections->RemoveElement(connection);
    auto* concrete = static_cast<PeerConnectionConcrete*>(connection);
    // The connection's own observers hear of the departure before the manager's do, after the last
    // received data has been taken in.
    concrete->NotifyDisconnect();
    Notify("PeerConnectGameDisconnected",
           [&](PeerConnectSessionObserver* o) { o->PeerConnectGameDisconnected(connection, reason); });
    // Comes after the observers, since one of them may end the game, and then the connection is
    // cleaned up instead of kept.
    KeepDepartedConnection(connection);
}

void PeerConnectionManagerConcrete::KeepDepartedConnection(PeerConnection* connection) {
    // A match that starts a moment later still hears the peer's word of
    // leaving, kept for its stream in the connection's distribution handle.
    // An observer of the departure may have ended the game's connections:
    // then no match is left to hear it.
    if (m_DepartedConnections == nullptr || !IsGameConnectionActive()) {
        static_cast<PeerConnectionConcrete*>(connection)->Cleanup();
        return;
    }
    // When full, the oldest goes: with a maximum of 2 and A and B kept, the departure of C cleans
    // up and removes A. Connections that are already kept thus never exceed the player maximum.
    if (m_DepartedConnections->GetNumberOfElements() >= MaximumPlayers()) {
        static_cast<PeerConnectionConcrete*>(m_DepartedConnections->GetElementAt(0))->Cleanup();
        m_DepartedConnections->RemoveElementAt(0);
    }
    m_DepartedConnections->AddElement(connection);
}

// A null name forgets all of them. With a name, only that peer's entries go, and a connection
// without a user is kept, as it cannot be matched. The loop counts down because removals shift the
// later entries.
void PeerConnectionManagerConcrete::ForgetDepartedConnections(const char* name) {
    for (uint32_t i = m_DepartedConnections != nullptr ? m_DepartedConnections->GetNumberOfElements() : 0; i-- > 0;) {
        auto* connection = static_cast<PeerConnectionConcrete*>(m_DepartedConnections->GetElementAt(i));
        GameUser* user = connection->GetGameUser();
        if (name != nullptr && (user == nullptr || !Facade::IsSameUser(user->GetName(), name))) continue;
        connection->Cleanup();
        m_DepartedConnections->RemoveElementAt(i);
    }
}

// Hands out departures oldest first, one for each call, and null when none are left. The
// distribution handle is still open, so the caller can read what the peer sent last; it is
// released at the latest with the connection.
RefPtr<PeerConnection> PeerConnectionManagerConcrete::TakeDepartedConnection() {
    if (m_DepartedConnections == nullptr || m_DepartedConnections->GetNumberOfElements() == 0) return nullptr;
    // The reference is taken before the removal, which could otherwise destroy the connection.
    RefPtr<PeerConnection> taken = m_DepartedConnections->GetElementAt(0);
    m_DepartedConnections->RemoveElementAt(0);
    return taken;
}

void PeerConnectionManagerConcrete::RemoveVoiceUser(VoiceUser* user) {
    if (user == nullptr || m_VoiceUsers == nullptr) return;
    m_VoiceUsers->RemoveElement(user);
    // While a game is active, a lost voice user is not announced here; the peer's departure from
    // the game has its own notification.
    if (!IsGameConnectionActive())
        Notify("PeerConnectVoiceDisconnected", [](PeerConnectSessionObserver* o) { o->PeerConnectVoiceDisconnected(); });
}

// Returns a borrowed pointer, valid while the connection stays registered; a caller that goes on
// to remove it must hold a reference, as HandleGame does.
PeerConnection* PeerConnectionManagerConcrete::GetPeerConnection(const char* name) {
    if (IsRebroadcasterMode()) {
        const uint32_t count = m_PeerConnections != nullptr ? m_PeerConnections->GetNumberOfElements() : 0;
        QUIB_CHECK_AS(count <= 1, "false", "How did we end up with %d peer connections in rebroadcaster mode?", int(count));
        return count > 0 ? m_PeerConnections->GetElementAt(0) : nullptr;
    }
    PeerConnection* found = nullptr;
    for (uint32_t i = 0; m_PeerConnections != nullptr && i < m_PeerConnections->GetNumberOfElements(); ++i) {
        PeerConnection* connection = m_PeerConnections->GetElementAt(i);
        GameUser* user = connection->GetGameUser();
        // Connections without a user are skipped, since they have no name to compare.
        if (user != nullptr && Facade::IsSameUser(user->GetName(), name)) {
            found = connection;
            break;
        }
    }
    return found;
}

VoiceUser* PeerConnectionManagerConcrete::GetVoiceUser(const char* name) {
    // A null name is refused here, before it can reach the comparison.
    if (!QUIB_CHECK(name != NULL, "Gamertag is NULL")) return nullptr;
    for (uint32_t i = 0; m_VoiceUsers != nullptr && i < m_VoiceUsers->GetNumberOfElements(); ++i)
        if (Facade::IsSameUser(m_VoiceUsers->GetElementAt(i)->GetName(), name)) return m_VoiceUsers->GetElementAt(i);
    return nullptr;
}

// Finds the player behind a client by name. While a session manager exists, its current session
// alone is asked; only without one, as during a match, does the persistent copy serve. A manager
// without a current session gives null and does not fall back to the copy.
GameUser* PeerConnectionManagerConcrete::GetGameUserFromClientList(uint32_t index) {
    const ConnApiClientListT* list = ConnApiGetClientList(m_pConnApi);
    if (!QUIB_CHECK(list != nullptr && index < uint32_t(list->iNumClients), "Invalid client index")) return nullptr;
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    List<GameUser>* users = nullptr;
    if (sessions != nullptr) {
        GameSession* session = sessions->GetCurrentGameSession();
        if (!QUIB_CHECK(session != NULL,
                        "GetGameUserFromClientList should not be getting called if the local user not in a game session!"))
            return nullptr;
        users = session->GetUserList();
    } else if (m_pPersistent != nullptr) {
        users = m_pPersistent->GetUserList();
    }
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i)
        if (Facade::IsSameUser(users->GetElementAt(i)->GetName(), list->Clients[index].strName))
            return users->GetElementAt(i);
    return nullptr;
}

VoiceUser* PeerConnectionManagerConcrete::GetVoiceUserFromClientList(uint32_t index) {
    const ConnApiClientListT* list = ConnApiGetClientList(m_pConnApi);
    if (!QUIB_CHECK(list != nullptr && index < uint32_t(list->iNumClients), "Invalid client index")) return nullptr;
    char name[sizeof(list->Clients[0].strName)] = {};
    // Copies all but the last byte of the field, so the name is terminated even if it fills it.
    memcpy(name, list->Clients[index].strName, sizeof(name) - 1);
    return GetVoiceUser(name);
}

void PeerConnectionManagerConcrete::EnableVoiceConnections() {
    // Returns without a control call when the bit is already on, so the API is not told of a
    // change that is none.
    if (m_pConnApi == nullptr || (ConnApiStatus(m_pConnApi, kType, nullptr, 0) & CONNAPI_TYPE_VOIP) != 0) return;
    SetType(CONNAPI_TYPE_VOIP, true);
    PrintText("PeerConnectionManagerConcrete::EnableVoiceConnections");
}

void PeerConnectionManagerConcrete::DisableVoiceConnections() {
    if (m_pConnApi == nullptr || (ConnApiStatus(m_pConnApi, kType, nullptr, 0) & CONNAPI_TYPE_VOIP) == 0) return;
    // Only the voice bit is cleared; running game connections go on.
    SetType(CONNAPI_TYPE_VOIP, false);
    PrintText("PeerConnectionManagerConcrete::DisableVoiceConnections");
}

namespace {

Module* CreatePeerConnectionManager(MemoryStrategy* strategy, uint32_t) {
    auto* manager = new (__FILE__, __LINE__, 0, strategy) PeerConnectionManagerConcrete(strategy);
    // The step through PeerConnectionManager matters because the manager is also a state and
    // session observer. DisconnectPeers goes back by the same path, so both sides agree on the
    // address.
    return manager != nullptr ? AutoRelease(static_cast<PeerConnectionManager*>(manager)) : nullptr;
}

// The cast is unchecked, so this may be called only with a module that CreatePeerConnectionManager
// made.
void DisconnectPeers(Module* module, int32_t cause) {
    static_cast<PeerConnectionManagerConcrete*>(static_cast<PeerConnectionManager*>(module))->Disconnect(cause);
}

}  // namespace

// Only registers the two functions; no manager exists until the create function is called with a
// memory strategy.
void InstallPeerConnectionModules() {
    GroupModuleFactory factory;
    factory.create = &CreatePeerConnectionManager;
    factory.disconnectPeers = &DisconnectPeers;
    SetGroupModuleFactory(GroupModuleId::PeerConnectionManager, factory);
}

}  // namespace Quib
