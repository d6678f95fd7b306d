// The persistent game session of a match.
#include "quib/game/peer/game_session_persistent.h"

#include <cstdio>
#include <cstring>

#include "pellnet/buddyapi.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/lobbyglue.h"
#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/netlib/network_library.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/online_tracker.h"
#include "quib/game/session/play_record_check.h"
#include "quib/users/buddy_api_link.h"
#include "quib/users/user_local.h"

namespace Quib {

namespace {

// Keeps its own copies of a match's play record, parameters and players, and uses them for the
// lobby traffic around that match: private chat, locking, status requests, rematch parameters and
// the final report. Two feeds can replace the record after construction: a 'play' message from the
// lobby, and the game manager's update events, which can also change who the host is. Both reach
// the object through raw pointers, so the destructor withdraws the lobby callbacks and the
// listener pointer.
constexpr uint32_t kChat = MakeFourCharId('c', 'h', 'a', 't');
constexpr uint32_t kPlay = MakeFourCharId('p', 'l', 'a', 'y');
constexpr uint32_t kChatPrivateFlag = 0x8;

char Printable(uint32_t code, int shift) {
    const char c = char((code >> shift) & 0xFF);
    // Shifts of 24, 16, 8 and 0 walk a code from its highest byte down, so 0x67736574 prints as
    // gset. A byte outside 32 to 122 becomes '?', which keeps zero and control bytes out of the
    // report.
    return c >= 32 && c <= 122 ? c : '?';
}

// The game manager's events reach the live persistent session through this
// one pointer, so an event after the session is gone finds nobody.
GameSessionPersistentConcrete* gGameManagerListener = nullptr;

// Set by the first buddy ticker score of the process.
bool gTickerScoreReported = false;

PeerConnectionManagerConcrete* PeerManager() {
    Facade* facade = Facade::GetInstance();
    Module* module = facade != nullptr ? facade->GetPeerConnectionManager() : nullptr;
    // The facade hands out the general module type, so the cast goes to the manager interface
    // first and from there to the concrete class. Callers must expect null.
    return module != nullptr ? static_cast<PeerConnectionManagerConcrete*>(static_cast<PeerConnectionManager*>(module))
                             : nullptr;
}

}  // namespace

GameSessionPersistentConcrete::GameSessionPersistentConcrete(GameSessionConcrete& session, const LobbyApiPlayT& record,
                                                             MemoryStrategy* memory)
    : m_Record(record), m_Parameters(GameSessionConcrete::PARAMETER_SIZE, session.GetParameters()->GetData(), memory) {
    // The players the match's start named, each as the lobby's list holds it
    // now where it still does (what the local players set since survives).
    List<GameUser>* users = session.GetMatchUserList();
    List<GameUser>* now = session.GetUserList();
    const uint32_t count = users != nullptr ? users->GetNumberOfElements() : 0;
    // Sized for the match's players; without a match list the count is 0, the list stays empty and
    // the two checks after the loop report it.
    m_pUsers = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<GameUser>(count, memory));
    UserLocal* local = GetUserLocal();
    for (uint32_t i = 0; i < count; ++i) {
        GameUser* user = users->GetElementAt(i);
        // The search runs on after a match, which does no harm because the replacement compares as
        // the same user. It is skipped when both lists are the same object.
        for (uint32_t n = 0; now != nullptr && now != users && n < now->GetNumberOfElements(); ++n)
            if (Facade::IsSameUser(now->GetElementAt(n)->GetName(), user->GetName())) user = now->GetElementAt(n);
        // The session keeps copies, so later changes to the lobby's list do not reach it. The host
        // and local user are pointed at these copies, not at the lobby's objects.
        RefPtr<GameUserConcrete> copy = AutoRelease(new (__FILE__, __LINE__, 0, memory)
                                                        GameUserConcrete(*static_cast<GameUserConcrete*>(user), memory));
        m_pUsers->AddElement(copy);
        if (Facade::IsSameUser(copy->GetName(), m_Record.strHost)) m_pHostUser = copy.Get();
        if (local != nullptr && local->IsSameName(copy->GetName())) m_pLocalUser = copy.Get();
    }
    QUIB_CHECK_AS(m_pLocalUser != nullptr, "m_pLocalUser != NULL", "Couldn't find the local user?");
    QUIB_CHECK_AS(m_pHostUser != nullptr, "m_pHostUser != NULL", "Couldn't find the host user?");
    // Must follow the loop, as it passes on the local user and the copied players' names.
    NoteMatch();
    if (LobbyApiRefT* lobby = GetLobbyHandle()) {
        // In this library the lobby's chat arrives with the lobby's own kind.
        m_iLobbyCallback = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_LOBBY, &OnLobbyMessage, this);
        // The result kind is watched for the match's 'play' record; OnLobbyMessage drops this
        // callback once it has accepted one.
        m_iResultCallback = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_RESULT, &OnLobbyMessage, this);
    }
    ConnApiRefT* connApi = GetGameConnApi();
    // Only a status of exactly 1 counts. The flag later takes one place off the rematch sizes and
    // decides whether the connection's start and end are logged.
    m_bRebroadcaster = connApi != nullptr && ConnApiStatus(connApi, MakeFourCharId('g', 's', 'm', 'd'), nullptr, 0) == 1;
    if (m_bRebroadcaster) LogServerConnection("Start");
    Facade* facade = Facade::GetInstance();
    GameManagerRefT* manager = facade != nullptr ? facade->GetGameManagerApi() : nullptr;
    if (manager != nullptr && GameManagerStatus(manager, MakeFourCharId('m', 'g', 'r', 't'), nullptr, 0) != 0) {
        // Set before the callback is registered, because the handler gets a null context and finds
        // the session through this pointer alone.
        gGameManagerListener = this;
        GameManagerSetCallback(manager, &OnGameManagerEvent, nullptr);
    }
}

GameSessionPersistentConcrete::~GameSessionPersistentConcrete() {
    // A newer session may have taken the pointer over, and then it has to keep receiving the
    // events.
    if (gGameManagerListener == this) gGameManagerListener = nullptr;
    if (LobbyApiRefT* lobby = GetLobbyHandle()) {
        if (m_iLobbyCallback > 0) LobbyApiClearCallback(lobby, m_iLobbyCallback);
        // The id is 0 once OnLobbyMessage has dropped the callback, so it is not cleared a second
        // time.
        if (m_iResultCallback > 0) LobbyApiClearCallback(lobby, m_iResultCallback);
    }
}

void GameSessionPersistentConcrete::OnLobbyMessage(LobbyApiRefT* lobby, int32_t, const LobbyMsgT* message,
                                                   void* context) {
    auto* self = static_cast<GameSessionPersistentConcrete*>(context);
    if (!QUIB_CHECK_AS(self != nullptr, "pUserData != NULL", "Invalid context") || message == nullptr) return;
    const char* text = message->pData != nullptr ? message->pData : "";
    if (message->uKind == kChat) {
        char sender[25] = {};
        TagFieldGetString(TagFieldFind(text, "N"), sender, sizeof(sender), "");
        const uint32_t flags = pellnet::ReadWireFlags(TagFieldFind(text, "F"), 0);
        // Chat without the private bit ends here, since what follows is handed to the peer
        // connection with the sender.
        if ((flags & kChatPrivateFlag) == 0) return;
        char chat[257] = {};
        TagFieldGetString(TagFieldFind(text, "T"), chat, sizeof(chat), "");
        PeerConnectionManagerConcrete* peers = PeerManager();
        PeerConnection* connection = peers != nullptr ? peers->GetPeerConnection(sender) : nullptr;
        // A sender without a peer connection has no receiver, and the message is dropped.
        if (connection != nullptr) static_cast<PeerConnectionConcrete*>(connection)->ReceiveChatMessage(chat);
    } else if (message->uKind == kPlay) {
        // Once only: the record stays as the match began. A 'play' of
        // another game (an offline report's) is not this match's record.
        LobbyApiPlayT record;
        LobbyApiExtractPlayRecord(&record, text);
        if (record.iIdent != self->m_Record.iIdent) return;
        // One that disagrees with itself leaves the match's record as it began.
        if (!PlayRecordAgrees(record, text, "GameSessionPersistent")) return;
        self->m_Record = record;
        // A record refused above does not get this far, so the callback stays in place for a later
        // one.
        if (self->m_iResultCallback > 0) LobbyApiClearCallback(lobby, self->m_iResultCallback);
        self->m_iResultCallback = 0;
        // The new record can carry another time and authentication text, so the match is noted
        // again, but not once SubmitReport has ended it.
        if (!self->m_bEnded) self->NoteMatch();
    }
}

void GameSessionPersistentConcrete::NoteMatch() {
    const uint32_t count = m_pUsers != nullptr ? m_pUsers->GetNumberOfElements() : 0;
    // Absent players go in as empty names: a list of one gives its first name and an empty second.
    // Players beyond the second are not passed on.
    GetGameLobbyLink()->NoteMatchPlayers(m_pLocalUser != nullptr ? m_pLocalUser->GetName() : "",
                                         count > 0 ? m_pUsers->GetElementAt(0)->GetName() : "",
                                         count > 1 ? m_pUsers->GetElementAt(1)->GetName() : "", m_Record.uWhen,
                                         m_Record.strAuth);
}

void GameSessionPersistentConcrete::LogServerConnection(const char* phase) {
    LobbyUserT self{};
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (lobby == nullptr || LobbyApiStatus(lobby, MakeFourCharId('s', 'e', 'l', 'f'), &self, sizeof(self)) < 0) return;
    char text[32];
    // The precision from strnlen keeps the print inside the latency field even if it has no
    // terminator. "Start" with a latency text of "abc" gives "Start.abc", and anything past 31
    // characters is cut.
    snprintf(text, sizeof(text), "%s.%.*s", phase, int(strnlen(self.strLatency, sizeof(self.strLatency))),
             self.strLatency);
    LogTelemetryEvent(MakeFourCharId('S', 'E', 'R', 'V'), MakeFourCharId('C', 'O', 'N', 'N'), text);
}

void GameSessionPersistentConcrete::OnGameManagerEvent(GameManagerRefT* manager, const GameManagerEventT* event, void*) {
    GameSessionPersistentConcrete* self = gGameManagerListener;
    if (self == nullptr || event == nullptr || event->iKind != GAMEMANAGER_EVENT_UPDATE) return;
    LobbyApiPlayT record;
    if (GameManagerStatus(manager, MakeFourCharId('g', 'n', 'f', 'o'), &record, int32_t(sizeof(record))) < 0) return;
    // A record that disagrees with the event's text changes neither the stored record nor the
    // host.
    if (!PlayRecordAgrees(record, event->pText, "GameSessionPersistent")) return;
    self->m_Record = record;
    List<GameUser>* users = self->m_pUsers;
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i) {
        // The host may have changed with the record, so its name is looked up among the copied
        // players. If none matches, the previous host user stays.
        if (!Facade::IsSameUser(users->GetElementAt(i)->GetName(), self->m_Record.strHost)) continue;
        self->m_pHostUser = users->GetElementAt(i);
        break;
    }
}

const char* GameSessionPersistentConcrete::GetOverlayTarget(LoginSlot* slot) {
    const char* persona = slot != nullptr ? slot->GetLoginName() : "";
    // Only with two players is the opponent unambiguous: for A and B with the slot logged in as A,
    // the target is B. Otherwise the local user is shown, or the slot's own name when there is no
    // local user.
    if (m_pUsers != nullptr && m_pUsers->GetNumberOfElements() == 2) {
        for (uint32_t i = 0; i < 2; ++i)
            if (!Facade::IsSameUser(m_pUsers->GetElementAt(i)->GetName(), persona)) return m_pUsers->GetElementAt(i)->GetName();
    }
    return m_pLocalUser != nullptr ? m_pLocalUser->GetName() : persona;
}

// The texts are the game's words for the overlay; the HUD opens its own.
void GameSessionPersistentConcrete::ShowOpponentOverlay(const char*, const char*) {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr) return;
    Hud* hud = facade->GetHud();
    LoginSlot* slot = facade->GetLobbyLoginSlot();
    if (hud != nullptr) hud->ShowUserOverlay(slot, GetOverlayTarget(slot));
}

void GameSessionPersistentConcrete::SendPresence(const char* text) {
    HLBApiRefT* buddies = GetBuddyApi();
    if (!QUIB_CHECK_AS(buddies != NULL, "pHLBud != NULL", "pHLBud == NULL")) return;
    HLBApiPresenceSend(buddies, 5, -1, text != nullptr ? text : "");
}

void GameSessionPersistentConcrete::SetBuddyTickerScore(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                                        int32_t f) {
    const int32_t result = LobbyGlueSetBuddyTickerScore(GetBuddyApi(), a, b, c, d, e, f);
    if (result == 0) return;
    // The flag is shared by all sessions of the process. The first error is reported as a failure
    // and later ones as warnings, so repeated score updates do not repeat the louder report.
    const bool first = !gTickerScoreReported;
    gTickerScoreReported = true;
    const char* format =
        "LobbyGlueSetBuddyTickerScore: Error [%d] returned by LobbyGlueSetBuddyTickerScore.  Operation Not Supported on Xenon?";
    if (first)
        QUIB_FAIL("false", format, result);
    else
        QUIB_WARN("false", format, result);
}

Operation* GameSessionPersistentConcrete::StartLatencyCheck(uint32_t timeoutMs, LatencyObserver* observer) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr) return nullptr;
    // The object lives until the function returns, so the latency operation is started while the
    // persistent group is in place.
    NetworkMemoryGroup group(kNetMemGroupPersistent);
    return facade->StartLatencyOperation(timeoutMs, observer);
}

void GameSessionPersistentConcrete::CreateRematchParameters(int32_t index) {
    MemoryStrategy* memory = GetPersistentMemoryStrategy();
    const char* text = m_Parameters.GetData();
    // The dictionary starts from the match's parameters, with 32 bytes to spare for the two GS
    // entries added below.
    RefPtr<DictionaryConcrete> parameters = AutoRelease(new (__FILE__, __LINE__, 0, memory) DictionaryConcrete(
        uint32_t(strlen(text != nullptr ? text : "")) + 32, text != nullptr ? text : "", memory));
    char key[16];
    // Two neighbouring keys get the same ident: an index of 0 writes GS0 and GS1, an index of 2
    // writes GS2 and GS3.
    snprintf(key, sizeof(key), "GS%d", int(index));
    parameters->SetInteger(key, m_Record.iIdent);
    snprintf(key, sizeof(key), "GS%d", int(index) + 1);
    parameters->SetInteger(key, m_Record.iIdent);
    GameRematchParameters rematch;
    rematch.pParameters = parameters;
    rematch.iRankedFilter = HasSystemFlag18() ? 0 : 1;
    // With a game server, one of the record's places is not a player's. A record sized 3 to 3 then
    // asks for a rematch of 2 to 2.
    const uint32_t less = m_bRebroadcaster ? 1 : 0;
    rematch.uMinimumUsers = uint32_t(m_Record.iMinsize) - less;
    rematch.uMaximumUsers = uint32_t(m_Record.iMaxsize) - less;
    // The private slots are the places still free in this match: a maximum of 4 with a count of 3
    // leaves 1.
    rematch.uPrivateSlots = uint32_t(m_Record.iMaxsize - m_Record.iCount);
    rematch.bGameServer = m_bRebroadcaster;
    rematch.iRoomId = m_Record.iRoom;
    GetGameLobbyLink()->SetRematchParameters(rematch);
}

void GameSessionPersistentConcrete::SubmitReport(Dictionary* report) {
    // Without a report the session is only marked as ended; nothing is sent, logged or passed to
    // the tracker.
    if (report == nullptr) {
        m_bEnded = true;
        return;
    }
    // These fields name the reporter and the match, and must be in the report before the lobby
    // link is notified with it. They come from the session's own record.
    report->SetString("REPT", m_pLocalUser != nullptr ? m_pLocalUser->GetName() : "");
    report->SetEpoch("WHEN", m_Record.uWhen);
    report->SetString("AUTH", m_Record.strAuth);
    GetGameLobbyLink()->NotifyGameSessionReporting(report);
    if (m_bRebroadcaster) LogServerConnection("End");
    LogTelemetryEvent(MakeFourCharId('P', 'E', 'E', 'R'), MakeFourCharId('T', 'E', 'R', 'M'), "Terminate");
    // From here on a late 'play' message can still replace the record, but no longer notes the
    // match.
    m_bEnded = true;
    OnlineTracker* tracker = OnlineTracker::Get();
    if (tracker->IsLevelEnabled(3, 0, 0)) tracker->Printf("Reporting status after end of connection\n");
    tracker->OnlineGameEnded();
}

void GameSessionPersistentConcrete::SendChatMessage(const char* text, GameUser* user) {
    char request[510] = {};
    // A null user leaves PRIV with an empty name, and a null text is sent as an empty one.
    TagFieldSetString(request, sizeof(request), "PRIV", user != nullptr ? user->GetName() : "");
    TagFieldSetFlags(request, sizeof(request), "ATTR", 0x4028);
    TagFieldSetString(request, sizeof(request), "TEXT", text != nullptr ? text : "");
    LobbyApiRefT* lobby = GetLobbyHandle();
    // No reply callback is given, so the check below sees only whether the request went out, not
    // whether the server took it. A missing lobby counts as -1 and is reported the same way.
    const int32_t sent = lobby != nullptr ? LobbyApiRequestCB(lobby, MakeFourCharId('m', 'e', 's', 'g'), request, nullptr, nullptr) : -1;
    QUIB_CHECK_AS(sent >= 0, "iResult >= 0", "Error sending chat message.");
}

void GameSessionPersistentConcrete::OnStatusReply(LobbyApiRefT*, const LobbyMsgT* reply, void*) {
    // A code of 0 is success and needs no report. Only the reply itself is read, so this works
    // without a session as context.
    if (reply == nullptr || reply->iCode == 0) return;
    const uint32_t command = reply->uKind;
    const uint32_t code = uint32_t(reply->iCode);
    QUIB_FAIL("false", "Tolmo command [%c%c%c%c] failed with %c%c%c%c", Printable(command, 24), Printable(command, 16),
              Printable(command, 8), Printable(command, 0), Printable(code, 24), Printable(code, 16), Printable(code, 8),
              Printable(code, 0));
}

void GameSessionPersistentConcrete::RequestGameStatus() {
    char request[64] = {};
    TagFieldSetString(request, sizeof(request), "NAME", m_Record.strName);
    LobbyApiRefT* lobby = GetLobbyHandle();
    // The null context lets the reply arrive after the session is gone. Its content is not stored;
    // only an error code in it is reported.
    const int32_t sent =
        lobby != nullptr ? LobbyApiRequestCB(lobby, MakeFourCharId('g', 's', 't', 'a'), request, &OnStatusReply, nullptr) : -1;
    QUIB_CHECK_AS(sent >= 0, "iResult >= 0", "Error sending message.");
}

void GameSessionPersistentConcrete::SendSet(uint32_t flags) {
    char request[256] = {};
    TagFieldSetString(request, sizeof(request), "NAME", m_Record.strName);
    // The request carries the whole flag word, not a change to it, so callers build it from the
    // record's flags to keep the other bits. The record itself is not altered here; new flags
    // arrive with a later record.
    TagFieldSetFlags(request, sizeof(request), "SYSFLAGS", flags);
    if ((m_Record.uSysflags & 0x80000) != 0) TagFieldSetNumber(request, sizeof(request), "FORCE", 1);
    LobbyApiRefT* lobby = GetLobbyHandle();
    const int32_t sent =
        lobby != nullptr ? LobbyApiRequestCB(lobby, MakeFourCharId('g', 's', 'e', 't'), request, &OnStatusReply, nullptr) : -1;
    QUIB_CHECK_AS(sent >= 0, "iResult >= 0", "Error sending message.");
}

void GameSessionPersistentConcrete::Lock() {
    // Nothing is sent when the game is already locked; otherwise the lock bit is added to the
    // record's flags.
    if (!IsLocked()) SendSet(m_Record.uSysflags | LOBBYAPI_GAME_FL_LOCKED);
}

void GameSessionPersistentConcrete::Unlock() {
    // The mask takes away just the lock bit and leaves the other system flags as the record has
    // them.
    if (IsLocked()) SendSet(m_Record.uSysflags & ~uint32_t(LOBBYAPI_GAME_FL_LOCKED));
}

}  // namespace Quib
