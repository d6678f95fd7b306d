// One peer connection: its client is found again by name on every use.
#include "quib/game/peer/peer_connection.h"

#include <cstring>

#include "pellnet/netgamedist.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/netlib/network_library.h"
#include "quib/game/peer/peer_connection_manager.h"

namespace Quib {

// Wraps one client of the connection API as a PeerConnection, looked up afresh by the user's name
// or, in rebroadcaster mode, by the server code. Its game util, link and distribution handles are
// reached through that lookup. The distribution handle is made on first use, cached in m_pDist and
// given up through Cleanup, which the destructor also runs. Messages a stream could not use wait
// in a byte store of packed records until a later stream takes them. Chat goes out through the
// persistent session and comes in through ReceiveChatMessage.
PeerConnectionConcrete::PeerConnectionConcrete(ConnApiRefT* connApi, GameUser* user, MemoryStrategy* memory)
    : PeerConnection(memory), m_pConnApi(connApi), m_pGameUser(user) {
    PrintText("PeerConnectionConcrete::PeerConnectionConcrete this:%p pGameUser:%p(%s)", static_cast<void*>(this),
              static_cast<void*>(user), user != nullptr ? user->GetName() : "NULL");
}

PeerConnectionConcrete::~PeerConnectionConcrete() {
    PrintText("PeerConnectionConcrete::~PeerConnectionConcrete this:%p", static_cast<void*>(this));
    Cleanup();
}

namespace {

constexpr uint32_t kServerClientCode = PELL_FOURCC('g', 's', 'r', 'v');

// A null API or any status other than 1 counts as ordinary mode, where clients are looked up in
// the list.
bool ServesThroughRebroadcaster(ConnApiRefT* connApi) {
    return connApi != nullptr && ConnApiStatus(connApi, PELL_FOURCC('g', 's', 'm', 'd'), nullptr, 0) == 1;
}

}  // namespace

// The result needs a range check before it is used as an index: without a list it is
// CONNAPI_MAX_CLIENTS, without a matching name the list's iMaxClients. With clients A and B in the
// list, a connection whose user is B gets 1.
uint32_t PeerConnectionConcrete::GetConnApiClientId() {
    if (ServesThroughRebroadcaster(m_pConnApi)) return kServerClientCode;
    const ConnApiClientListT* list = ConnApiGetClientList(m_pConnApi);
    if (!QUIB_CHECK_AS(list != NULL, "pObject != NULL", kNullObjectMessage)) return CONNAPI_MAX_CLIENTS;
    const char* name = m_pGameUser != nullptr ? m_pGameUser->GetName() : "";
    for (int32_t i = 0; i < list->iNumClients; ++i)
        if (Facade::IsSameUser(list->Clients[i].strName, name)) return uint32_t(i);
    QUIB_WARN("false",
              "We didn't find the user in the list.  This is only ok if Cleanup is trying to clean up a disconnected user.");
    return uint32_t(list->iMaxClients);
}

const ConnApiClientT* PeerConnectionConcrete::GetConnApiClient() {
    if (m_pConnApi == nullptr) return nullptr;
    if (ServesThroughRebroadcaster(m_pConnApi)) {
        // The record is copied into a member so that the returned pointer stays valid after this
        // call; the next call overwrites what it points to.
        if (ConnApiStatus(m_pConnApi, kServerClientCode, &m_ServerClient, int32_t(sizeof(m_ServerClient))) != 0)
            return nullptr;
        return &m_ServerClient;
    }
    const ConnApiClientListT* list = ConnApiGetClientList(m_pConnApi);
    const uint32_t id = GetConnApiClientId();
    // This turns the not-found results of GetConnApiClientId into null: iMaxClients fails the
    // first bound.
    if (list == nullptr || id >= uint32_t(list->iMaxClients) || id >= uint32_t(list->iNumClients)) return nullptr;
    return &list->Clients[id];
}

NetGameUtilRefT* PeerConnectionConcrete::GetNetGameUtil() {
    const ConnApiClientT* client = GetConnApiClient();
    return client != nullptr ? client->pGameUtilRef : nullptr;
}

NetGameLinkRefT* PeerConnectionConcrete::GetNetGameLink() {
    const ConnApiClientT* client = GetConnApiClient();
    return client != nullptr ? client->pGameLinkRef : nullptr;
}

NetGameDistRefT* PeerConnectionConcrete::GetNetGameDist() {
    // Made on first use over the client's link and handed to the client;
    // the connection owns it until DestroyNetGameDist.
    if (m_pDist != nullptr) return m_pDist;
    const ConnApiClientT* client = GetConnApiClient();
    if (client == nullptr || client->pGameLinkRef == nullptr) return nullptr;
    const CoreGameParameters* parameters = GetCoreGameParameters();
    // Must live as long as `sizes`, which refers to it when the global parameters are absent.
    const CoreGameParametersServer defaults;
    const CoreGameParametersServer& sizes = parameters != nullptr ? parameters->m_Server : defaults;
    {
        NetworkMemoryGroup group(kNetMemGroupPersistent);
        m_pDist = NetGameDistCreate(client->pGameLinkRef, &NetGameLinkStatus, &NetGameLinkSend, &NetGameLinkRecv,
                                    int32_t(sizes.m_uGameParametersNetGameDistBufferSizeIn),
                                    int32_t(sizes.m_uGameParametersNetGameDistBufferSizeOut));
    }
    // A failed creation is tried again at the next use.
    if (!QUIB_CHECK_AS(m_pDist != NULL, "m_pDist != NULL", "Unable to create GameDist")) return nullptr;
    ConnApiControl(m_pConnApi, PELL_FOURCC('d', 'i', 's', 't'), int32_t(GetConnApiClientId()), 0, m_pDist);
    return m_pDist;
}

void PeerConnectionConcrete::DestroyNetGameDist() {
    if (m_pDist == nullptr) return;
    const ConnApiClientT* client = GetConnApiClient();
    // Only a client that still holds this very handle is cleared, and before the handle is
    // destroyed, so that it is not left pointing at freed memory.
    if (client != nullptr && client->pGameDistRef == m_pDist)
        ConnApiControl(m_pConnApi, PELL_FOURCC('d', 'i', 's', 't'), int32_t(GetConnApiClientId()), 0, nullptr);
    NetGameDistDestroy(m_pDist);
    m_pDist = nullptr;
}

void PeerConnectionConcrete::Cleanup() {
    if (m_pDist != nullptr) DestroyNetGameDist();
}

void PeerConnectionConcrete::NotifyDisconnect() {
    // What the peer sent before its link closed (its word of leaving, in
    // the same datagrams as its goodbye) reaches the streams before its
    // departure does.
    // Heard by nobody yet (the match is not made): the handle takes it in
    // while the client is there, for the streams made later.
    if (m_pDist == nullptr && !m_Observers.HasObservers()) GetNetGameDist();
    if (m_pDist != nullptr) NetGameDistUpdate(m_pDist);
    Observable::TraceEvent("PeerConnectionObserver", "PeerDisconnected");
    m_Observers.Notify([&](PeerConnectionObserver* o) { o->PeerDisconnected(this); });
}

namespace {

constexpr uint32_t kEarlyHeadWords = 5;
constexpr uint32_t kEarlyHead = kEarlyHeadWords * 4;

}  // namespace

void PeerConnectionConcrete::KeepEarlyMessage(uint32_t keptBy, uint32_t identifier, int32_t subChannel, int32_t kind,
                                              const void* data, uint32_t size) {
    // A message over 1004 bytes (1024 less the 20 of the head) is dropped, as it would not fit
    // even an empty store. This also lets the loop below end: at worst it empties the store.
    if (size > EARLY_MESSAGE_BYTES - kEarlyHead || (size > 0 && data == nullptr)) return;
    const uint32_t record = kEarlyHead + size;
    // The oldest give way: the last words of a peer (its leaving) count most.
    while (m_uEarlyUsed + record > EARLY_MESSAGE_BYTES) {
        uint32_t oldest = 0;
        memcpy(&oldest, m_EarlyMessages, 4);
        const uint32_t gone = kEarlyHead + oldest;
        // Records lie end to end, so the rest moves to the front. With 1000 bytes used and a
        // message of 100, the record needs 120, and the oldest go until at most 904 bytes remain.
        memmove(m_EarlyMessages, m_EarlyMessages + gone, m_uEarlyUsed - gone);
        m_uEarlyUsed -= gone;
    }
    const uint32_t head[kEarlyHeadWords] = {size, keptBy, identifier, uint32_t(subChannel), uint32_t(kind)};
    memcpy(m_EarlyMessages + m_uEarlyUsed, head, kEarlyHead);
    if (size > 0) memcpy(m_EarlyMessages + m_uEarlyUsed + kEarlyHead, data, size);
    m_uEarlyUsed += record;
}

bool PeerConnectionConcrete::TakeEarlyMessage(uint32_t madeAt, uint32_t identifier, int32_t* subChannel, int32_t* kind,
                                              uint8_t* data, uint32_t* size) {
    for (uint32_t at = 0; at + kEarlyHead <= m_uEarlyUsed;) {
        uint32_t head[kEarlyHeadWords];
        memcpy(head, m_EarlyMessages + at, kEarlyHead);
        const uint32_t record = kEarlyHead + head[0];
        // The comparison is strict, so a stream never gets back what it kept itself: a record kept
        // by number 1 goes to number 2, not to number 1.
        if (head[1] < madeAt && head[2] == identifier) {
            *subChannel = int32_t(head[3]);
            *kind = int32_t(head[4]);
            *size = head[0];
            if (head[0] > 0) memcpy(data, m_EarlyMessages + at + kEarlyHead, head[0]);
            // Closing the gap keeps the remaining records in order, oldest first, as both loops
            // over the store expect.
            memmove(m_EarlyMessages + at, m_EarlyMessages + at + record, m_uEarlyUsed - at - record);
            m_uEarlyUsed -= record;
            return true;
        }
        at += record;
    }
    return false;
}

void PeerConnectionConcrete::SendChatMessage(const char* text) {
    PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
    GameSessionPersistentConcrete* session = peers != nullptr ? peers->GetPersistentSession() : nullptr;
    // Before the persistent session exists the text is dropped, not queued.
    if (!QUIB_CHECK(session != NULL, "Game session not available yet")) return;
    session->SendChatMessage(text, m_pGameUser);
}

void PeerConnectionConcrete::ReceiveChatMessage(const char* text) {
    const char* source = text != nullptr ? text : "";
    // One more than the limit is enough to tell that a text is too long without reading all of it.
    // A text of 300 characters gives 257 here, fails the check, and is cut to 256 with its
    // terminator in the last byte of m_strChat.
    const size_t length = strnlen(source, CHAT_SIZE + 1);
    QUIB_CHECK(length <= CHAT_SIZE, "String is too long");
    const size_t kept = length > CHAT_SIZE ? CHAT_SIZE : length;
    memcpy(m_strChat, source, kept);
    m_strChat[kept] = '\0';
    Observable::TraceEvent("PeerConnectionObserver", "ChatMessageReceived");
    // Observers get the member buffer itself, so a text they want to keep must be copied before
    // the next message arrives.
    m_Observers.Notify([&](PeerConnectionObserver* o) { o->ChatMessageReceived(this, m_strChat); });
}

}  // namespace Quib
