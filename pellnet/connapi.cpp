// The connection manager over one nonblocking UDP socket on the loopback
// interface. NetConnIdle pumps it: it reads every waiting datagram, then
// resends hellos, keeps links alive and times out silent clients. Status
// changes are queued while they happen and delivered at the end of the pump,
// so a callback always sees a consistent client list.
#include "pellnet/connapi.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

#include "pellnet/connapi_internal.h"
#include "pellnet/connpacket.h"
#include "pellnet/gamelink_channel.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/memgroup.h"
#include "pellnet/netconn_idle.h"
#include "pellnet/netgamedist_internal.h"
#include "pellnet/nettick.h"
#include "pellnet/voip.h"

namespace {

constexpr uint32_t kHelloIntervalMs = 100;
constexpr uint32_t kPingIntervalMs = 500;
constexpr int32_t kDefaultTimeoutMs = 10000;
// How long a player the lobby says left keeps its game link (at most the
// link's own silence bound): its last word, sent as it notices its own lobby
// link going, comes a moment after the lobby told us.
constexpr uint32_t kLeavingGraceMs = 2000;
constexpr int kMaxHandles = 16;
constexpr int kMaxQueued = 4 * CONNAPI_MAX_CLIENTS;
// The rebroadcaster's name as pelld sends it (pellnet/server/rebroadcaster_service.h).
constexpr char kServerClientName[] = "Rebroadcaster";

}  // namespace

struct ConnApiRefT {
    int iSocket = -1;
    int32_t iBoundPort = 0;
    ConnApiCallbackT* pCallback = nullptr;
    void* pUserData = nullptr;
    char strPersona[16] = {};
    uint32_t uType = 0;
    int32_t iTimeoutMs = kDefaultTimeoutMs;
    int32_t iGamePortSetting = 0;
    int32_t iVoicePortSetting = 0;
    int32_t aKept[8] = {};  // values of the controls that only need keeping
    ConnApiClientListT List{};
    ConnApiCbInfoT aQueued[kMaxQueued] = {};
    int32_t iQueued = 0;
    bool bDelivering = false;
    bool bServerMode = false;  // the game's rebroadcaster is the only client
    // Datagrams refused: from no client's address and port, or naming
    // another client than the one they came from.
    int32_t iDropped = 0;
    pellnet::IdleHook Hook;
    NetGameLinkRefT aLinks[CONNAPI_MAX_CLIENTS];  // by persona; see pellnet/netgamedist.h
    // By client index, beside List.Clients: the lobby said the player left
    // while its link was up; the link stays until its goodbye or the grace.
    struct Leaving {
        bool bLeaving = false;
        uint32_t uSince = 0;
    } aLeaving[CONNAPI_MAX_CLIENTS];
};

namespace {

ConnApiRefT* g_aHandles[kMaxHandles] = {};

bool SamePersona(const char* a, const char* b) { return a[0] && LobbyNameCmp(a, b) == 0; }

int32_t FindClient(const ConnApiRefT* pConnApi, const char* pName) {
    for (int32_t i = 0; i < pConnApi->List.iNumClients; ++i)
        if (LobbyNameCmp(pConnApi->List.Clients[i].strName, pName) == 0) return i;
    return -1;
}

bool IsLocal(const ConnApiRefT* pConnApi, const ConnApiClientT& client) {
    return LobbyNameCmp(client.strName, pConnApi->strPersona) == 0;
}

// The link slot of a persona: its own, else one whose peer is gone.
NetGameLinkRefT* FindLink(ConnApiRefT* pConnApi, const char* pName) {
    NetGameLinkRefT* free = nullptr;
    for (NetGameLinkRefT& link : pConnApi->aLinks) {
        if (link.strName[0] && LobbyNameCmp(link.strName, pName) == 0) return &link;
        if (!free && (!link.strName[0] || FindClient(pConnApi, link.strName) < 0)) free = &link;
    }
    if (!free) return nullptr;
    if (!free->pChannel) {
        void* memory = PellMemAlloc(sizeof(pellnet::GameLinkChannel));
        if (!memory) return nullptr;
        free->pChannel = new (memory) pellnet::GameLinkChannel;
    }
    free->pChannel->Reset();
    free->pConnApi = pConnApi;
    memset(free->strName, 0, sizeof(free->strName));
    strncpy(free->strName, pName, sizeof(free->strName) - 1);
    return free;
}

void Queue(ConnApiRefT* pConnApi, int32_t iIndex, int32_t eType, int32_t eOld, int32_t eNew) {
    if (pConnApi->iQueued >= kMaxQueued) return;
    pConnApi->aQueued[pConnApi->iQueued++] = ConnApiCbInfoT{iIndex, eType, eOld, eNew};
}

void SetGameStatus(ConnApiRefT* pConnApi, int32_t iIndex, uint16_t uStatus) {
    ConnApiClientT& client = pConnApi->List.Clients[iIndex];
    if (client.uGameStatus == uStatus) return;
    const int32_t old = client.uGameStatus;
    client.uGameStatus = uStatus;
    Queue(pConnApi, iIndex, CONNAPI_CBTYPE_GAMEEVENT, old, uStatus);
}

void SetVoipStatus(ConnApiRefT* pConnApi, int32_t iIndex, uint16_t uStatus) {
    ConnApiClientT& client = pConnApi->List.Clients[iIndex];
    if (client.uVoipStatus == uStatus) return;
    const int32_t old = client.uVoipStatus;
    client.uVoipStatus = uStatus;
    // The voice handle hears the client's channel while its voice is up.
    VoipControl(VoipGetRef(), PELL_FOURCC('r', 'm', 't', 'e'), client.iVoipChannel, uStatus == CONNAPI_STATUS_ACTV);
    Queue(pConnApi, iIndex, CONNAPI_CBTYPE_VOIPEVENT, old, uStatus);
}

void Send(ConnApiRefT* pConnApi, ConnApiClientT& client, uint8_t uKind, const void* pPayload = nullptr,
          size_t uSize = 0) {
    if (pConnApi->iSocket < 0 || client.iGamePort <= 0 || client.iGamePort > 65535) return;
    uint8_t packet[pellnet::kConnPacketMax];
    const size_t size = pellnet::ConnPacketBuild(packet, uKind, pConnApi->strPersona, pPayload, uSize);
    if (size == 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(client.iGamePort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // nothing ever leaves the loopback interface
    sendto(pConnApi->iSocket, packet, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    client.uLastSend = NetTick();
}

// The link to a client is up: game connected and, with voice on, voice too.
void LinkUp(ConnApiRefT* pConnApi, int32_t iIndex) {
    ConnApiClientT& client = pConnApi->List.Clients[iIndex];
    if (!client.pGameLinkRef) client.pGameLinkRef = FindLink(pConnApi, client.strName);
    // A new connection: what the link held belongs to the previous one.
    if (client.pGameLinkRef) client.pGameLinkRef->pChannel->Reset();
    client.uLastHeard = NetTick();
    SetGameStatus(pConnApi, iIndex, CONNAPI_STATUS_ACTV);
    if ((pConnApi->uType & CONNAPI_TYPE_VOIP) && (client.uFlags & CONNAPI_CLIENTFLAG_VOIP))
        SetVoipStatus(pConnApi, iIndex, CONNAPI_STATUS_ACTV);
}

void LinkDown(ConnApiRefT* pConnApi, int32_t iIndex, uint16_t uStatus) {
    SetGameStatus(pConnApi, iIndex, uStatus);
    const uint16_t voice = pConnApi->List.Clients[iIndex].uVoipStatus;
    if (voice == CONNAPI_STATUS_ACTV || voice == CONNAPI_STATUS_INIT) SetVoipStatus(pConnApi, iIndex, uStatus);
}

void StartConnecting(ConnApiRefT* pConnApi) {
    if (!(pConnApi->uType & CONNAPI_TYPE_GAME)) return;
    const uint32_t now = NetTick();
    for (int32_t i = 0; i < pConnApi->List.iNumClients; ++i) {
        ConnApiClientT& client = pConnApi->List.Clients[i];
        if (IsLocal(pConnApi, client) || client.uGameStatus != CONNAPI_STATUS_IDLE) continue;
        client.uStarted = now;
        client.uLastSend = now - kHelloIntervalMs;
        SetGameStatus(pConnApi, i, CONNAPI_STATUS_INIT);
    }
}

bool FromClient(const ConnApiClientT& client, const sockaddr_in& from, socklen_t fromSize) {
    return fromSize >= socklen_t(sizeof(from)) && from.sin_family == AF_INET &&
           from.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && client.iGamePort > 0 &&
           ntohs(from.sin_port) == uint16_t(client.iGamePort);
}

void Receive(ConnApiRefT* pConnApi) {
    uint8_t datagram[pellnet::kConnPacketMax + 1];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof(from);
        const ssize_t got = recvfrom(pConnApi->iSocket, datagram, sizeof(datagram), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return;
        pellnet::ConnPacket packet;
        if (!pellnet::ConnPacketParse(datagram, size_t(got), &packet)) continue;
        const int32_t index = FindClient(pConnApi, packet.strSender);
        if (index < 0) continue;  // only players of our game are heard
        ConnApiClientT& client = pConnApi->List.Clients[index];
        if (IsLocal(pConnApi, client)) continue;
        // The name in a packet is anybody's to write: it counts only from
        // the address and port the client's link sends to.
        if (!FromClient(client, from, fromSize)) {
            ++pConnApi->iDropped;
            continue;
        }
        client.uLastHeard = NetTick();
        switch (packet.uKind) {
        case pellnet::kPacketHello:
            Send(pConnApi, client, pellnet::kPacketAck);
            if (client.uGameStatus == CONNAPI_STATUS_INIT) LinkUp(pConnApi, index);
            break;
        case pellnet::kPacketAck:
            if (client.uGameStatus == CONNAPI_STATUS_INIT) LinkUp(pConnApi, index);
            break;
        case pellnet::kPacketBye:
            if (client.uGameStatus == CONNAPI_STATUS_ACTV) LinkDown(pConnApi, index, CONNAPI_STATUS_DISC);
            break;
        case pellnet::kPacketLink:
            if (client.uGameStatus == CONNAPI_STATUS_ACTV && client.pGameLinkRef)
                client.pGameLinkRef->pChannel->Arrive(packet.pPayload, packet.uPayloadSize, NetTick());
            break;
        default: break;
        }
    }
}

bool SendToConnected(ConnApiRefT* pConnApi, const char* pName, uint8_t uKind, const void* pPayload, size_t uSize) {
    const int32_t index = pConnApi && pName ? FindClient(pConnApi, pName) : -1;
    if (index < 0 || pConnApi->List.Clients[index].uGameStatus != CONNAPI_STATUS_ACTV) return false;
    if (uSize > pellnet::kConnPacketMax - pellnet::kConnPacketHeader) return false;
    Send(pConnApi, pConnApi->List.Clients[index], uKind, pPayload, uSize);
    return true;
}

struct LinkTarget {
    ConnApiRefT* pConnApi;
    ConnApiClientT* pClient;
};

void EmitLinkDatagram(void* pContext, const uint8_t* pData, size_t uSize) {
    auto* target = static_cast<LinkTarget*>(pContext);
    Send(target->pConnApi, *target->pClient, pellnet::kPacketLink, pData, uSize);
}

void Tick(ConnApiRefT* pConnApi) {
    const uint32_t now = NetTick();
    const uint32_t timeout = uint32_t(pConnApi->iTimeoutMs > 0 ? pConnApi->iTimeoutMs : kDefaultTimeoutMs);
    for (int32_t i = 0; i < pConnApi->List.iNumClients; ++i) {
        ConnApiClientT& client = pConnApi->List.Clients[i];
        if (client.uGameStatus == CONNAPI_STATUS_INIT) {
            if (now - client.uStarted >= timeout) {
                LinkDown(pConnApi, i, CONNAPI_STATUS_FAIL);
            } else if (now - client.uLastSend >= kHelloIntervalMs) {
                Send(pConnApi, client, pellnet::kPacketHello);
            }
        } else if (client.uGameStatus == CONNAPI_STATUS_ACTV) {
            const ConnApiRefT::Leaving& leaving = pConnApi->aLeaving[i];
            if (now - client.uLastHeard >= timeout ||
                (leaving.bLeaving && now - leaving.uSince >= std::min(kLeavingGraceMs, timeout))) {
                LinkDown(pConnApi, i, CONNAPI_STATUS_DISC);
            } else {
                if (client.pGameLinkRef) {
                    LinkTarget target{pConnApi, &client};
                    client.pGameLinkRef->pChannel->Service(now, EmitLinkDatagram, &target);
                }
                if (now - client.uLastSend >= kPingIntervalMs) Send(pConnApi, client, pellnet::kPacketPing);
            }
        }
    }
}

void Deliver(ConnApiRefT* pConnApi) {
    if (pConnApi->bDelivering) return;
    pConnApi->bDelivering = true;
    // A callback may change the list (and queue more); take events in order.
    for (int32_t next = 0; next < pConnApi->iQueued; ++next) {
        const ConnApiCbInfoT info = pConnApi->aQueued[next];
        if (pConnApi->pCallback) pConnApi->pCallback(pConnApi, &info, pConnApi->pUserData);
    }
    pConnApi->iQueued = 0;
    pConnApi->bDelivering = false;
}

// Clients that were reported lost are dropped once their events went out.
void DropGone(ConnApiRefT* pConnApi, const bool* pGone) {
    int32_t kept = 0;
    for (int32_t i = 0; i < pConnApi->List.iNumClients; ++i) {
        if (pGone[i]) continue;
        pConnApi->aLeaving[kept] = pConnApi->aLeaving[i];
        pConnApi->List.Clients[kept++] = pConnApi->List.Clients[i];
    }
    for (int32_t i = kept; i < pConnApi->List.iNumClients; ++i) {
        pConnApi->List.Clients[i] = ConnApiClientT{};
        pConnApi->aLeaving[i] = ConnApiRefT::Leaving{};
    }
    pConnApi->List.iNumClients = kept;
}

// Players who left the game go once their links are down (their goodbye
// came, or the grace ended) and that was told.
void DropLeft(ConnApiRefT* pConnApi) {
    bool gone[CONNAPI_MAX_CLIENTS] = {};
    bool any = false;
    for (int32_t i = 0; i < pConnApi->List.iNumClients; ++i) {
        gone[i] = pConnApi->aLeaving[i].bLeaving && pConnApi->List.Clients[i].uGameStatus != CONNAPI_STATUS_ACTV;
        any = any || gone[i];
    }
    if (any) DropGone(pConnApi, gone);
}

void Idle(void* pContext) {
    auto* connApi = static_cast<ConnApiRefT*>(pContext);
    if (connApi->bDelivering) return;
    Receive(connApi);
    Tick(connApi);
    Deliver(connApi);
    DropLeft(connApi);
}

ConnApiRefT* FindByPersona(const char* pPersona) {
    if (!pPersona) return nullptr;
    for (ConnApiRefT* handle : g_aHandles)
        if (handle && SamePersona(handle->strPersona, pPersona)) return handle;
    return nullptr;
}

int OpenSocket(int32_t iPort, int32_t* pBound) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(iPort > 0 && iPort <= 65535 ? iPort : 0));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        address.sin_port = 0;  // taken (another player on this machine): any free port
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            return -1;
        }
    }
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *pBound = ntohs(address.sin_port);
    return fd;
}

}  // namespace

namespace pellnet {

// A game of the rebroadcaster: the server is the one client, whoever plays.
void ServerGameUpdate(ConnApiRefT* pConnApi, const LobbyApiPlayT* pRecord) {
    if (!pConnApi->bServerMode) {
        ConnApiDisconnect(pConnApi);
        pConnApi->bServerMode = true;
    }
    if (pConnApi->List.iNumClients == 0) {
        ConnApiClientT& client = pConnApi->List.Clients[0];
        client = ConnApiClientT{};
        memcpy(client.strName, kServerClientName, sizeof(kServerClientName));
        client.uAddress = 0x7F000001u;
        client.uGameStatus = CONNAPI_STATUS_IDLE;
        client.uVoipStatus = CONNAPI_STATUS_IDLE;
        client.uFlags = CONNAPI_CLIENTFLAG_GAME;
        pConnApi->List.iNumClients = 1;
    }
    pConnApi->List.Clients[0].iGamePort = pRecord->iServerPort;
    StartConnecting(pConnApi);
}

void ConnApiGameUpdate(const char* pPersona, const LobbyApiPlayT* pRecord) {
    ConnApiRefT* connApi = FindByPersona(pPersona);
    if (!connApi || !pRecord) return;
    if (pRecord->iServerPort > 0) {
        ServerGameUpdate(connApi, pRecord);
        return;
    }
    if (connApi->bServerMode) {
        ConnApiDisconnect(connApi);
        connApi->bServerMode = false;
    }
    bool gone[CONNAPI_MAX_CLIENTS] = {};
    // What arrived before the lobby said a player left is taken into the
    // player's link before the link goes down.
    Receive(connApi);
    // Players who left go at once without a link; a link that is up stays
    // until its goodbye, its silence or the grace (the pump drops it then),
    // so what the player says as it goes is still heard.
    const uint32_t now = NetTick();
    for (int32_t i = 0; i < connApi->List.iNumClients; ++i) {
        bool present = false;
        for (int32_t p = 0; p < pRecord->iCount && p < LOBBYAPI_MAX_PLAYERS; ++p)
            if (LobbyNameCmp(pRecord->Players[p].strPers, connApi->List.Clients[i].strName) == 0) present = true;
        ConnApiRefT::Leaving& leaving = connApi->aLeaving[i];
        if (present) {
            leaving = ConnApiRefT::Leaving{};
        } else if (connApi->List.Clients[i].uGameStatus == CONNAPI_STATUS_ACTV) {
            if (!leaving.bLeaving) leaving = ConnApiRefT::Leaving{true, now};
        } else {
            gone[i] = true;
        }
    }
    if (connApi->iQueued > 0) {
        Deliver(connApi);
        // The callbacks may have disconnected everything.
        if (connApi->List.iNumClients == 0) return;
    }
    DropGone(connApi, gone);
    for (int32_t p = 0; p < pRecord->iCount && p < LOBBYAPI_MAX_PLAYERS; ++p) {
        const LobbyApiPlayerT& player = pRecord->Players[p];
        if (!player.strPers[0]) continue;
        const int32_t index = FindClient(connApi, player.strPers);
        if (index >= 0) {
            connApi->List.Clients[index].iGamePort = player.iGamePort;
            continue;
        }
        if (connApi->List.iNumClients >= connApi->List.iMaxClients) break;
        ConnApiClientT& client = connApi->List.Clients[connApi->List.iNumClients];
        client = ConnApiClientT{};
        memcpy(client.strName, player.strPers, sizeof(client.strName) - 1);
        client.uAddress = player.uAddress;
        client.iGamePort = player.iGamePort;
        client.uGameStatus = CONNAPI_STATUS_IDLE;
        client.uVoipStatus = CONNAPI_STATUS_IDLE;
        client.iVoipChannel = int16_t(connApi->List.iNumClients);
        client.uFlags = CONNAPI_CLIENTFLAG_GAME | CONNAPI_CLIENTFLAG_VOIP;
        connApi->aLeaving[connApi->List.iNumClients] = ConnApiRefT::Leaving{};
        ++connApi->List.iNumClients;
    }
    StartConnecting(connApi);
}

void ConnApiGameEnd(const char* pPersona) {
    if (ConnApiRefT* connApi = FindByPersona(pPersona)) ConnApiDisconnect(connApi);
}

bool ConnApiSendLink(ConnApiRefT* pConnApi, const char* pName, const void* pPayload, size_t uSize) {
    return SendToConnected(pConnApi, pName, kPacketLink, pPayload, uSize);
}

bool ConnApiIsConnected(ConnApiRefT* pConnApi, const char* pName) {
    const int32_t index = pConnApi && pName ? FindClient(pConnApi, pName) : -1;
    return index >= 0 && pConnApi->List.Clients[index].uGameStatus == CONNAPI_STATUS_ACTV;
}

int32_t ConnApiGamePort(const char* pPersona) {
    const ConnApiRefT* connApi = FindByPersona(pPersona);
    return connApi ? connApi->iBoundPort : 0;
}

}  // namespace pellnet

extern "C" ConnApiRefT* ConnApiCreate(int32_t iGamePort, int32_t iMaxClients, ConnApiCallbackT* pCallback,
                                      void* pUserData) {
    int slot = 0;
    while (slot < kMaxHandles && g_aHandles[slot]) ++slot;
    if (slot == kMaxHandles) return nullptr;
    void* memory = PellMemAlloc(sizeof(ConnApiRefT));
    if (!memory) return nullptr;
    auto* connApi = new (memory) ConnApiRefT;
    connApi->iSocket = OpenSocket(iGamePort, &connApi->iBoundPort);
    if (connApi->iSocket < 0) {
        connApi->~ConnApiRefT();
        PellMemFree(connApi);
        return nullptr;
    }
    connApi->pCallback = pCallback;
    connApi->pUserData = pUserData;
    connApi->iGamePortSetting = iGamePort;
    connApi->List.iMaxClients = iMaxClients < 1 ? 1 : (iMaxClients > CONNAPI_MAX_CLIENTS ? CONNAPI_MAX_CLIENTS : iMaxClients);
    connApi->Hook.pFunction = Idle;
    connApi->Hook.pContext = connApi;
    pellnet::IdleHookAdd(&connApi->Hook);
    g_aHandles[slot] = connApi;
    return connApi;
}

extern "C" void ConnApiDestroy(ConnApiRefT* pConnApi) {
    if (!pConnApi) return;
    ConnApiDisconnect(pConnApi);
    pellnet::IdleHookRemove(&pConnApi->Hook);
    for (ConnApiRefT*& handle : g_aHandles)
        if (handle == pConnApi) handle = nullptr;
    close(pConnApi->iSocket);
    for (NetGameLinkRefT& link : pConnApi->aLinks)
        if (link.pChannel) {
            link.pChannel->~GameLinkChannel();
            PellMemFree(link.pChannel);
        }
    pConnApi->~ConnApiRefT();
    PellMemFree(pConnApi);
}

extern "C" void ConnApiOnline(ConnApiRefT* pConnApi, const void*, const char* pPersona, const void*) {
    if (!pConnApi) return;
    memset(pConnApi->strPersona, 0, sizeof(pConnApi->strPersona));
    if (pPersona) strncpy(pConnApi->strPersona, pPersona, sizeof(pConnApi->strPersona) - 1);
}

extern "C" void ConnApiDisconnect(ConnApiRefT* pConnApi) {
    if (!pConnApi) return;
    pConnApi->bServerMode = false;
    // What the peers sent before the close is taken into their links first.
    if (pConnApi->iSocket >= 0) Receive(pConnApi);
    for (int32_t i = 0; i < pConnApi->List.iNumClients; ++i) {
        ConnApiClientT& client = pConnApi->List.Clients[i];
        // A link's last reliable packets go before its goodbye: a word the
        // peer has not acknowledged yet (a player's leaving) is sent again,
        // ahead of the goodbye on the same path.
        if (client.uGameStatus == CONNAPI_STATUS_ACTV && client.pGameLinkRef) {
            LinkTarget target{pConnApi, &client};
            client.pGameLinkRef->pChannel->ResendUnacknowledged(NetTick(), EmitLinkDatagram, &target);
        }
        if (client.uGameStatus == CONNAPI_STATUS_ACTV || client.uGameStatus == CONNAPI_STATUS_INIT)
            Send(pConnApi, client, pellnet::kPacketBye);
        if (client.uVoipStatus == CONNAPI_STATUS_ACTV)
            VoipControl(VoipGetRef(), PELL_FOURCC('r', 'm', 't', 'e'), client.iVoipChannel, 0);
        client = ConnApiClientT{};
        pConnApi->aLeaving[i] = ConnApiRefT::Leaving{};
    }
    pConnApi->List.iNumClients = 0;
    pConnApi->iQueued = 0;
}

extern "C" const ConnApiClientListT* ConnApiGetClientList(ConnApiRefT* pConnApi) {
    return pConnApi ? &pConnApi->List : nullptr;
}

extern "C" int32_t ConnApiControl(ConnApiRefT* pConnApi, uint32_t uSelector, int32_t iValue, int32_t, void* pValue) {
    if (!pConnApi) return -1;
    switch (uSelector) {
    case PELL_FOURCC('t', 'y', 'p', 'e'):
        pConnApi->uType = uint32_t(iValue) & (CONNAPI_TYPE_GAME | CONNAPI_TYPE_VOIP);
        StartConnecting(pConnApi);
        return 0;
    case PELL_FOURCC('t', 'i', 'm', 'e'): pConnApi->iTimeoutMs = iValue; return 0;
    case PELL_FOURCC('g', 'p', 'r', 't'): pConnApi->iGamePortSetting = iValue; return 0;
    case PELL_FOURCC('v', 'p', 'r', 't'): pConnApi->iVoicePortSetting = iValue; return 0;
    case PELL_FOURCC('d', 'i', 's', 't'):
        // 'gsrv' names the server client of the rebroadcaster mode.
        if (pConnApi->bServerMode && uint32_t(iValue) == PELL_FOURCC('g', 's', 'r', 'v')) iValue = 0;
        if (iValue < 0 || iValue >= pConnApi->List.iNumClients) return -1;
        pConnApi->List.Clients[iValue].pGameDistRef = static_cast<NetGameDistRefT*>(pValue);
        return 0;
    case PELL_FOURCC('v', 'o', 'i', 'p'): pConnApi->aKept[0] = iValue; return 0;
    case PELL_FOURCC('r', 'c', 'b', 'k'): pConnApi->aKept[1] = iValue; return 0;
    case PELL_FOURCC('l', 'b', 'u', 'f'): pConnApi->aKept[2] = iValue; return 0;
    case PELL_FOURCC('p', 'e', 'e', 'r'): pConnApi->aKept[3] = iValue; return 0;
    case PELL_FOURCC('s', 'l', 'o', 't'): pConnApi->aKept[4] = iValue; return 0;
    default: return -1;
    }
}

extern "C" int32_t ConnApiStatus(ConnApiRefT* pConnApi, uint32_t uSelector, void* pBuffer, int32_t iBufSize) {
    if (!pConnApi) return -1;
    switch (uSelector) {
    case PELL_FOURCC('t', 'y', 'p', 'e'): return int32_t(pConnApi->uType);
    case PELL_FOURCC('i', 'd', 'l', 'e'):
        for (int32_t i = 0; i < pConnApi->List.iNumClients; ++i)
            if (pConnApi->List.Clients[i].uGameStatus == CONNAPI_STATUS_INIT) return 0;
        return 1;
    case PELL_FOURCC('g', 's', 'm', 'd'): return pConnApi->bServerMode ? 1 : 0;
    case PELL_FOURCC('g', 's', 'r', 'v'):
        if (!pConnApi->bServerMode || pConnApi->List.iNumClients == 0 || !pBuffer ||
            iBufSize < int32_t(sizeof(ConnApiClientT)))
            return -1;
        memcpy(pBuffer, &pConnApi->List.Clients[0], sizeof(ConnApiClientT));
        return 0;
    case PELL_FOURCC('b', 'p', 'r', 't'): return pConnApi->iBoundPort;
    case PELL_FOURCC('d', 'r', 'o', 'p'): return pConnApi->iDropped;
    case PELL_FOURCC('t', 'i', 'm', 'e'): return pConnApi->iTimeoutMs;
    default: return -1;
    }
}
