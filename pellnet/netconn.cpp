// The network connection module. On this platform "the network" is the
// loopback interface, always present, so connecting only changes the state
// that callers poll; the real work is pumping the lobby links on idle.
#include "pellnet/netconn.h"

#include <cstdio>
#include <unistd.h>

#include "pellnet/netconn_idle.h"

namespace {

bool g_bStarted = false;
uint32_t g_uState = NETCONN_OFFLINE;
bool g_bConnectPending = false;

pellnet::IdleHook* g_pHooks = nullptr;
pellnet::IdleHook* g_pCursor = nullptr;  // next hook of the running walk
bool g_bWalking = false;

}  // namespace

namespace pellnet {

void IdleHookAdd(IdleHook* pHook) {
    if (pHook->bLinked) return;
    pHook->pPrev = nullptr;
    pHook->pNext = g_pHooks;
    if (g_pHooks) g_pHooks->pPrev = pHook;
    g_pHooks = pHook;
    pHook->bLinked = true;
}

void IdleHookRemove(IdleHook* pHook) {
    if (!pHook->bLinked) return;
    if (g_pCursor == pHook) g_pCursor = pHook->pNext;
    if (pHook->pPrev) pHook->pPrev->pNext = pHook->pNext;
    else g_pHooks = pHook->pNext;
    if (pHook->pNext) pHook->pNext->pPrev = pHook->pPrev;
    pHook->pNext = pHook->pPrev = nullptr;
    pHook->bLinked = false;
}

}  // namespace pellnet

extern "C" int32_t NetConnStartup(const char*) {
    if (!g_bStarted) {
        g_bStarted = true;
        g_uState = NETCONN_DISCONNECTED;
    }
    return 0;
}

extern "C" int32_t NetConnConnect(const void*, int32_t) {
    if (!g_bStarted) return -1;
    if (g_uState != NETCONN_ONLINE) {
        g_uState = NETCONN_CONNECTING;
        g_bConnectPending = true;
    }
    return 0;
}

extern "C" int32_t NetConnDisconnect(void) {
    if (g_bStarted) g_uState = NETCONN_DISCONNECTED;
    g_bConnectPending = false;
    return 0;
}

extern "C" int32_t NetConnShutdown(uint32_t) {
    g_bStarted = false;
    g_bConnectPending = false;
    g_uState = NETCONN_OFFLINE;
    return 0;
}

extern "C" void NetConnIdle(void) {
    if (g_bConnectPending) {
        g_bConnectPending = false;
        g_uState = NETCONN_ONLINE;
    }
    if (g_bWalking) return;  // a callback called idle again: the outer walk goes on
    g_bWalking = true;
    for (pellnet::IdleHook* hook = g_pHooks; hook; hook = g_pCursor) {
        g_pCursor = hook->pNext;
        hook->pFunction(hook->pContext);
    }
    g_pCursor = nullptr;
    g_bWalking = false;
}

extern "C" int32_t NetConnStatus(uint32_t uSelector, int32_t, void*, int32_t) {
    switch (uSelector) {
    case PELL_FOURCC('c', 'o', 'n', 'n'): return int32_t(g_uState);
    case PELL_FOURCC('o', 'n', 'l', 'n'): return g_uState == NETCONN_ONLINE ? 1 : 0;
    case PELL_FOURCC('o', 'p', 'e', 'n'): return g_bStarted ? 1 : 0;
    default: return -1;
    }
}

extern "C" const char* NetConnMAC(void) {
    static char s_mac[16];
    if (!s_mac[0]) {
        const long host = gethostid();
        snprintf(s_mac, sizeof(s_mac), "$%012lx", static_cast<unsigned long>(host) & 0xFFFFFFFFFFFFul);
    }
    return s_mac;
}
