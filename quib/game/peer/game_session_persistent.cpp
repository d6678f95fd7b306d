// The persistent game session of a match.
#include "quib/game/peer/game_session_persistent.h"

#include <cstdio>
#include <cstring>

#include "pellnet/lobbyapi.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/online_tracker.h"
#include "quib/users/user_local.h"

namespace Quib {

namespace {

constexpr uint32_t kChat = MakeFourCharId('c', 'h', 'a', 't');
constexpr uint32_t kPlay = MakeFourCharId('p', 'l', 'a', 'y');
constexpr uint32_t kChatPrivateFlag = 0x8;

char Printable(uint32_t code, int shift) {
    const char c = char((code >> shift) & 0xFF);
    return c >= 32 && c <= 122 ? c : '?';
}

PeerConnectionManagerConcrete* PeerManager() {
    Facade* facade = Facade::GetInstance();
    Module* module = facade != nullptr ? facade->GetPeerConnectionManager() : nullptr;
    return module != nullptr ? static_cast<PeerConnectionManagerConcrete*>(static_cast<PeerConnectionManager*>(module))
                             : nullptr;
}

}  // namespace

GameSessionPersistentConcrete::GameSessionPersistentConcrete(GameSessionConcrete& session, const LobbyApiPlayT& record,
                                                             MemoryStrategy* memory)
    : m_Record(record), m_Parameters(GameSessionConcrete::PARAMETER_SIZE, session.GetParameters()->GetData(), memory) {
    List<GameUser>* users = session.GetUserList();
    const uint32_t count = users != nullptr ? users->GetNumberOfElements() : 0;
    m_pUsers = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<GameUser>(count, memory));
    UserLocal* local = GetUserLocal();
    for (uint32_t i = 0; i < count; ++i) {
        RefPtr<GameUserConcrete> copy = AutoRelease(new (__FILE__, __LINE__, 0, memory)
                                                        GameUserConcrete(*static_cast<GameUserConcrete*>(users->GetElementAt(i)), memory));
        m_pUsers->AddElement(copy);
        if (Facade::IsSameUser(copy->GetName(), m_Record.strHost)) m_pHostUser = copy.Get();
        if (local != nullptr && local->IsSameName(copy->GetName())) m_pLocalUser = copy.Get();
    }
    QUIB_CHECK_AS(m_pLocalUser != nullptr, "m_pLocalUser != NULL", "Couldn't find the local user?");
    QUIB_CHECK_AS(m_pHostUser != nullptr, "m_pHostUser != NULL", "Couldn't find the host user?");
    if (LobbyApiRefT* lobby = GetLobbyHandle()) {
        // In this library the lobby's chat arrives with the lobby's own kind.
        m_iLobbyCallback = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_LOBBY, &OnLobbyMessage, this);
        m_iResultCallback = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_RESULT, &OnLobbyMessage, this);
    }
    ConnApiRefT* connApi = GetGameConnApi();
    m_bRebroadcaster = connApi != nullptr && ConnApiStatus(connApi, MakeFourCharId('g', 's', 'm', 'd'), nullptr, 0) == 1;
}

GameSessionPersistentConcrete::~GameSessionPersistentConcrete() {
    if (LobbyApiRefT* lobby = GetLobbyHandle()) {
        if (m_iLobbyCallback > 0) LobbyApiClearCallback(lobby, m_iLobbyCallback);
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
        const uint32_t flags = TagFieldGetFlags(TagFieldFind(text, "F"), 0);
        if ((flags & kChatPrivateFlag) == 0) return;
        char chat[257] = {};
        TagFieldGetString(TagFieldFind(text, "T"), chat, sizeof(chat), "");
        PeerConnectionManagerConcrete* peers = PeerManager();
        PeerConnection* connection = peers != nullptr ? peers->GetPeerConnection(sender) : nullptr;
        if (connection != nullptr) static_cast<PeerConnectionConcrete*>(connection)->ReceiveChatMessage(chat);
    } else if (message->uKind == kPlay) {
        // Once only: the record stays as the match began.
        LobbyApiPlayT record;
        LobbyApiExtractPlayRecord(&record, text);
        self->m_Record.uWhen = record.uWhen;
        memcpy(self->m_Record.strAuth, record.strAuth, sizeof(record.strAuth));
        if (self->m_iResultCallback > 0) LobbyApiClearCallback(lobby, self->m_iResultCallback);
        self->m_iResultCallback = 0;
    }
}

void GameSessionPersistentConcrete::SubmitReport(Dictionary* report) {
    if (report == nullptr) {
        m_bEnded = true;
        return;
    }
    report->SetString("REPT", m_pLocalUser != nullptr ? m_pLocalUser->GetName() : "");
    report->SetEpoch("WHEN", m_Record.uWhen);
    report->SetString("AUTH", m_Record.strAuth);
    GetGameLobbyLink()->NotifyGameSessionReporting(report);
    LogTelemetryEvent(MakeFourCharId('P', 'E', 'E', 'R'), MakeFourCharId('T', 'E', 'R', 'M'), "Terminate");
    m_bEnded = true;
    OnlineTracker* tracker = OnlineTracker::Get();
    if (tracker->IsLevelEnabled(3, 0, 0)) tracker->Printf("Reporting status after end of connection\n");
    tracker->OnlineGameEnded();
}

void GameSessionPersistentConcrete::SendChatMessage(const char* text, GameUser* user) {
    char request[510] = {};
    TagFieldSetString(request, sizeof(request), "PRIV", user != nullptr ? user->GetName() : "");
    TagFieldSetFlags(request, sizeof(request), "ATTR", 0x4028);
    TagFieldSetString(request, sizeof(request), "TEXT", text != nullptr ? text : "");
    LobbyApiRefT* lobby = GetLobbyHandle();
    const int32_t sent = lobby != nullptr ? LobbyApiRequestCB(lobby, MakeFourCharId('m', 'e', 's', 'g'), request, nullptr, nullptr) : -1;
    QUIB_CHECK_AS(sent >= 0, "iResult >= 0", "Error sending chat message.");
}

void GameSessionPersistentConcrete::OnStatusReply(LobbyApiRefT*, const LobbyMsgT* reply, void*) {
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
    const int32_t sent =
        lobby != nullptr ? LobbyApiRequestCB(lobby, MakeFourCharId('g', 's', 't', 'a'), request, &OnStatusReply, nullptr) : -1;
    QUIB_CHECK_AS(sent >= 0, "iResult >= 0", "Error sending message.");
}

void GameSessionPersistentConcrete::SendSet(uint32_t flags) {
    char request[256] = {};
    TagFieldSetString(request, sizeof(request), "NAME", m_Record.strName);
    TagFieldSetFlags(request, sizeof(request), "SYSFLAGS", flags);
    if ((m_Record.uSysflags & 0x80000) != 0) TagFieldSetNumber(request, sizeof(request), "FORCE", 1);
    LobbyApiRefT* lobby = GetLobbyHandle();
    const int32_t sent =
        lobby != nullptr ? LobbyApiRequestCB(lobby, MakeFourCharId('g', 's', 'e', 't'), request, &OnStatusReply, nullptr) : -1;
    QUIB_CHECK_AS(sent >= 0, "iResult >= 0", "Error sending message.");
}

void GameSessionPersistentConcrete::Lock() {
    if (!IsLocked()) SendSet(m_Record.uSysflags | LOBBYAPI_GAME_FL_LOCKED);
}

void GameSessionPersistentConcrete::Unlock() {
    if (IsLocked()) SendSet(m_Record.uSysflags & ~uint32_t(LOBBYAPI_GAME_FL_LOCKED));
}

}  // namespace Quib
